#pragma once
// The plot of the curve editors: a grid behind the curve's axes, the
// curve and its control points painted by the dialog, and the mouse handed
// on in plot pixels. Mouse tracking is on, so moves arrive without a button.
#include <QPointF>
#include <QWidget>
#include <functional>

class QLabel;
class QPainter;

class CurvePlot : public QWidget {
  Q_OBJECT

 public:
  explicit CurvePlot(QWidget* parent = nullptr);
  // Draws axes, curve and marks over the grid.
  std::function<void(QPainter&)> paintCurve;

 signals:
  void pressed(QPointF pos, Qt::MouseButton button);
  void moved(QPointF pos);
  void released();
  void entered();
  void left();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

// The parts both curve editors paint the same way.
namespace curveplot {
// Grid lines every 8 pixels from the axes' origin, stronger every 8 lines
// across and every 4 lines up.
void PaintGrid(QPainter& p, const QWidget& plot);
// The x axis from (2, 271) to (536, 271) and the y axis from (16, 8) to (16, 284).
void PaintAxes(QPainter& p);
}  // namespace curveplot
