/*
 * A widget that passes mouse events on as signals with positions in plot pixels. When it paints,
 * it draws the grid first and then the optional curve callback. The grid and the axes use the same
 * origin, (16, 271), as the models' plotPoint.
 */
#include "params/CurvePlot.h"

#include <QMouseEvent>
#include <QPainter>

CurvePlot::CurvePlot(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // An opaque paint is allowed because PaintGrid fills the whole rect white first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CurvePlot::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setClipRect(event->rect());
  // save and restore keep the callback's pen and other painter changes from leaking.
  p.save();
  curveplot::PaintGrid(p, *this);
  if (paintCurve) paintCurve(p);
  p.restore();
}

void CurvePlot::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->position(), event->button());
}
void CurvePlot::mouseMoveEvent(QMouseEvent* event) {
  emit moved(event->position());
}
void CurvePlot::mouseReleaseEvent(QMouseEvent*) {
  emit released();
}
void CurvePlot::enterEvent(QEnterEvent*) {
  emit entered();
}
void CurvePlot::leaveEvent(QEvent*) {
  emit left();
}

namespace curveplot {

void PaintGrid(QPainter& p, const QWidget& plot) {
  p.fillRect(plot.rect(), Qt::white);
  constexpr int kOriginX = 16, kOriginY = 271, kStep = 8;
  for (int i = 0;; ++i) {
    const int x = kOriginX + i * kStep;
    if (x >= plot.width()) break;
    // Vertical lines every 8 px. Every 8th one, which comes every 64 px, is darker.
    p.setPen(QPen(i % 8 == 0 ? QColor(0xB8, 0xB8, 0xB8) : QColor(0xEA, 0xEA, 0xEA), 1));
    p.drawLine(x, 0, x, plot.height());
  }
  for (int i = 0;; ++i) {
    const int y = kOriginY - i * kStep;
    if (y < 0) break;
    // Horizontal lines every 8 px upward. Every 4th one, which comes every 32 px, is darker.
    p.setPen(QPen(i % 4 == 0 ? QColor(0xB8, 0xB8, 0xB8) : QColor(0xEA, 0xEA, 0xEA), 1));
    p.drawLine(0, y, plot.width(), y);
  }
}

void PaintAxes(QPainter& p) {
  p.setPen(QPen(QColor::fromRgba(0xFF000000u), 2, Qt::SolidLine));
  p.drawLine(QPointF(2, 271), QPointF(536, 271));
  p.drawLine(QPointF(16, 8), QPointF(16, 284));
}

}  // namespace curveplot
