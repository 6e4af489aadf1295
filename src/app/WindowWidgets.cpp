/*
 * Three widgets that size or paint themselves. FillPanel stretches each child widget over its
 * whole rectangle, both when the child is added and on every resize. CalloutPanel draws a rounded
 * box, with a pointer in a left margin when its callout length is positive. PlotGrid paints white
 * with a light fine grid and a darker coarse grid over it.
 */
#include "app/WindowWidgets.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>

bool FillPanel::event(QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    // ChildAdded arrives as soon as the parent is set, so a new page is sized before any resize
    // happens.
    if (child->isWidgetType()) static_cast<QWidget*>(child)->setGeometry(rect());
  }
  return QWidget::event(event);
}

void FillPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitChildren();
}

void FillPanel::fitChildren() {
  for (QObject* child : children())
    if (child->isWidgetType()) static_cast<QWidget*>(child)->setGeometry(rect());
}

CalloutPanel::CalloutPanel(QWidget* parent) : QFrame(parent) {
  setAttribute(Qt::WA_StyledBackground, false);
}

void CalloutPanel::setCallout(int offset, int length, int width) {
  offset_ = offset;
  length_ = length;
  width_ = width;
  update();
}

void CalloutPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The box's left edge moves right by the callout length to make room for the tip. The half-pixel
  // insets put the 1-pixel pen on pixel centres.
  const QRectF box = QRectF(rect()).adjusted(length_ + 0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, 6, 6);
  if (length_ > 0) {
    QPainterPath tip;
    // The tip is centred on offset + width/2 and kept 8 px from the top and bottom. For example,
    // offset 30 and width 10 give y 35, with the base running from 30 to 40.
    const qreal y = qBound<qreal>(8, offset_ + width_ / 2.0, height() - 8);
    // The tip starts 1 px inside the box so the union merges the two shapes with no edge line
    // between them.
    tip.moveTo(box.left() + 1, y - width_ / 2.0);
    tip.lineTo(0.5, y);
    tip.lineTo(box.left() + 1, y + width_ / 2.0);
    tip.closeSubpath();
    path = path.united(tip);
  }
  p.setPen(QPen(QColor(0x9A, 0xB4, 0xCF), 1));
  p.setBrush(QColor(0xF7, 0xFA, 0xFD));
  p.drawPath(path);
}

void PlotGrid::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // The step is at least 2, so a zero or negative field cannot give a step of 0 and stall the
  // loops below.
  const int step = qMax(2, frequency);
  p.setPen(QColor(0xE6, 0xE6, 0xE6));
  for (int x = 0; x < width(); x += step) p.drawLine(x, 0, x, height());
  for (int y = 0; y < height(); y += step) p.drawLine(0, y, width(), y);
  const int mark = qMax(2, marks);
  p.setPen(QColor(0xB0, 0xB0, 0xB0));
  for (int x = 0; x < width(); x += mark) p.drawLine(x, 0, x, height());
  for (int y = 0; y < height(); y += mark) p.drawLine(0, y, width(), y);
}
