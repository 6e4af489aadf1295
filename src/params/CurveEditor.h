#pragma once
// What both curve editors do alike: the plot hands its mouse to the curve
// model, the tip follows the model's text and place, and the reset button
// puts the model back to its initial curve. Each editor adds its drawing.
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "params/CurveDialogFrame.h"
#include "params/CurvePlot.h"

template <typename Model>
class CurveEditor : public CurveDialogFrame {
 public:
  CurveEditor(QWidget* owner, const QString& tipName) : CurveDialogFrame(owner, tipName) {
    connect(PlotGrid1, &CurvePlot::pressed, this, &CurveEditor::PlotGrid1MouseDown);
    connect(PlotGrid1, &CurvePlot::moved, this, &CurveEditor::PlotGrid1MouseMove);
    connect(PlotGrid1, &CurvePlot::released, this, &CurveEditor::PlotGrid1MouseUp);
    connect(PlotGrid1, &CurvePlot::entered, this, &CurveEditor::PlotGrid1MouseEnter);
    connect(PlotGrid1, &CurvePlot::left, this, &CurveEditor::PlotGrid1MouseLeave);
    connect(btnInit, &QPushButton::clicked, this, &CurveEditor::btnInitClick);
  }

  Model Curve;

  void PlotGrid1MouseDown(QPointF pos, Qt::MouseButton button) {
    if (button == Qt::LeftButton)
      Curve.leftPress(pos.x(), pos.y());
    else if (button == Qt::RightButton)
      Curve.rightPress(pos.x(), pos.y());
    else
      return;
    placeTip(Curve.tipText(), Curve.tipPos());
    PlotGrid1->update();
  }
  void PlotGrid1MouseMove(QPointF pos) {
    Curve.move(pos.x(), pos.y());
    placeTip(Curve.tipText(), Curve.tipPos());
    PlotGrid1->update();
  }
  void PlotGrid1MouseUp() { Curve.release(); }
  void PlotGrid1MouseEnter() {
    Curve.enter();
    Tip->show();
  }
  void PlotGrid1MouseLeave() {
    Curve.leave();
    Tip->hide();
  }
  void btnInitClick() {
    Curve.reset();
    PlotGrid1->update();
  }

 protected:
  // The axes and the curve as a red line; each editor marks its points on top.
  void paintAxesAndLine(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    curveplot::PaintAxes(p);
    const int last = Curve.CurvePoints[static_cast<size_t>(Curve.PointCount - 1)];
    QPolygonF line;
    for (int i = 0; i <= last; ++i) line << Curve.plotPoint(i);
    p.setPen(QPen(QColor::fromRgba(0xFFFF0000u), 2));
    p.drawPolyline(line);
  }
};
