#include "params/TfrmGraph.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "params/CurvePlot.h"

TfrmGraph::TfrmGraph(QWidget* owner) : CurveDialogFrame(owner, QStringLiteral("Label65")) {
  setObjectName(QStringLiteral("TfrmGraph"));
  PlotGrid1->paintCurve = [this](QPainter& p) { PlotGrid1Paint(p); };
  connect(PlotGrid1, &CurvePlot::pressed, this, &TfrmGraph::PlotGrid1MouseDown);
  connect(PlotGrid1, &CurvePlot::moved, this, &TfrmGraph::PlotGrid1MouseMove);
  connect(PlotGrid1, &CurvePlot::released, this, &TfrmGraph::PlotGrid1MouseUp);
  connect(PlotGrid1, &CurvePlot::entered, this, &TfrmGraph::PlotGrid1MouseEnter);
  connect(PlotGrid1, &CurvePlot::left, this, &TfrmGraph::PlotGrid1MouseLeave);
  connect(btnInit, &QPushButton::clicked, this, &TfrmGraph::btnInitClick);
}

void TfrmGraph::PlotGrid1MouseDown(QPointF pos, Qt::MouseButton button) {
  if (button == Qt::LeftButton)
    Curve.leftPress(pos.x(), pos.y());
  else if (button == Qt::RightButton)
    Curve.rightPress(pos.x(), pos.y());
  else
    return;
  placeTip(Curve.tipText(), Curve.tipPos());
  PlotGrid1->update();
}

void TfrmGraph::PlotGrid1MouseMove(QPointF pos) {
  Curve.move(pos.x(), pos.y());
  placeTip(Curve.tipText(), Curve.tipPos());
  PlotGrid1->update();
}

void TfrmGraph::PlotGrid1MouseUp() {
  Curve.release();
}

void TfrmGraph::PlotGrid1MouseEnter() {
  Curve.enter();
  Tip->show();
}

void TfrmGraph::PlotGrid1MouseLeave() {
  Curve.leave();
  Tip->hide();
}

void TfrmGraph::PlotGrid1Paint(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  curveplot::PaintAxes(p);
  const int last = Curve.CurvePoints[static_cast<size_t>(Curve.PointCount - 1)];
  QPolygonF line;
  for (int i = 0; i <= last; ++i) line << Curve.plotPoint(i);
  p.setPen(QPen(QColor::fromRgba(0xFFFF0000u), 2));
  p.drawPolyline(line);
  // The RPM curve marks its locked points in another colour.
  const bool rpm = yLabel[8]->text() != QLatin1String("0%");
  for (int k = 0; k < Curve.PointCount; ++k) {
    const bool locked = Curve.lockColoured(k, rpm);
    p.setPen(QPen(QColor::fromRgba(locked ? 0xFF996700u : 0xFF0000FFu), 2));
    const QPointF c = Curve.plotPoint(Curve.CurvePoints[static_cast<size_t>(k)]);
    p.drawEllipse(QRectF(c.x() - 1, c.y() - 1, 2, 2));
  }
}

void TfrmGraph::btnInitClick() {
  Curve.reset();
  PlotGrid1->update();
}
