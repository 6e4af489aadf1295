#include "params/TfrmGraph2.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include "params/CurvePlot.h"

TfrmGraph2::TfrmGraph2(QWidget* owner) : CurveDialogFrame(owner, QStringLiteral("PointTips")) {
  setObjectName(QStringLiteral("TfrmGraph2"));
  scbSelect = new QComboBox(GroupBox1);
  scbSelect->setObjectName(QStringLiteral("scbSelect"));
  scbSelect->setGeometry(180 - GroupBox1->x(), 340 - GroupBox1->y(), 100, 22);
  PlotGrid1->paintCurve = [this](QPainter& p) { PlotGrid1Paint(p); };
  connect(PlotGrid1, &CurvePlot::pressed, this, &TfrmGraph2::PlotGrid1MouseDown);
  connect(PlotGrid1, &CurvePlot::moved, this, &TfrmGraph2::PlotGrid1MouseMove);
  connect(PlotGrid1, &CurvePlot::released, this, &TfrmGraph2::PlotGrid1MouseUp);
  connect(PlotGrid1, &CurvePlot::entered, this, &TfrmGraph2::PlotGrid1MouseEnter);
  connect(PlotGrid1, &CurvePlot::left, this, &TfrmGraph2::PlotGrid1MouseLeave);
  connect(btnInit, &QPushButton::clicked, this, &TfrmGraph2::btnInitClick);
  connect(scbSelect, &QComboBox::currentIndexChanged, this, &TfrmGraph2::scbSelectChange);
}

void TfrmGraph2::showEvent(QShowEvent* event) {
  FormShow();
  CurveDialogFrame::showEvent(event);
}

void TfrmGraph2::FormShow() {
  // Filling the list must not choose a preset: that would flatten the curve.
  const QSignalBlocker quiet(scbSelect);
  scbSelect->clear();
  scbSelect->addItems(Curve.presetsFor(yLabel[0]->text()));
  scbSelect->setCurrentIndex(-1);
}

void TfrmGraph2::PlotGrid1MouseDown(QPointF pos, Qt::MouseButton button) {
  if (button == Qt::LeftButton)
    Curve.leftPress(pos.x(), pos.y());
  else if (button == Qt::RightButton)
    Curve.rightPress(pos.x(), pos.y());
  else
    return;
  placeTip(Curve.tipText(), Curve.tipPos());
  PlotGrid1->update();
}

void TfrmGraph2::PlotGrid1MouseMove(QPointF pos) {
  Curve.move(pos.x(), pos.y());
  placeTip(Curve.tipText(), Curve.tipPos());
  PlotGrid1->update();
}

void TfrmGraph2::PlotGrid1MouseUp() {
  Curve.release();
}

void TfrmGraph2::PlotGrid1MouseEnter() {
  Curve.enter();
  Tip->show();
}

void TfrmGraph2::PlotGrid1MouseLeave() {
  Curve.leave();
  Tip->hide();
}

void TfrmGraph2::PlotGrid1Paint(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  curveplot::PaintAxes(p);
  const int last = Curve.CurvePoints[static_cast<size_t>(Curve.PointCount - 1)];
  QPolygonF line;
  for (int i = 0; i <= last; ++i) line << Curve.plotPoint(i);
  p.setPen(QPen(QColor::fromRgba(0xFFFF0000u), 2));
  p.drawPolyline(line);
  // Drawn as dots a little larger than the curve's stroke so they show.
  p.setPen(QPen(QColor::fromRgba(0xFF996700u), 2));
  for (int k = 0; k < Curve.PointCount; ++k) {
    const QPointF c = Curve.plotPoint(Curve.CurvePoints[static_cast<size_t>(k)]);
    p.drawEllipse(c, 2, 2);
  }
}

void TfrmGraph2::btnInitClick() {
  Curve.reset();
  PlotGrid1->update();
}

void TfrmGraph2::scbSelectChange(int index) {
  Curve.choosePreset(index);
  PlotGrid1->update();
}
