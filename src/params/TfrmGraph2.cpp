#include "params/TfrmGraph2.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>

TfrmGraph2::TfrmGraph2(QWidget* owner) : CurveEditor(owner, QStringLiteral("PointTips")) {
  setObjectName(QStringLiteral("TfrmGraph2"));
  scbSelect = new QComboBox(GroupBox1);
  scbSelect->setObjectName(QStringLiteral("scbSelect"));
  scbSelect->setGeometry(180 - GroupBox1->x(), 340 - GroupBox1->y(), 100, 22);
  PlotGrid1->paintCurve = [this](QPainter& p) { PlotGrid1Paint(p); };
  connect(scbSelect, &QComboBox::currentIndexChanged, this, &TfrmGraph2::scbSelectChange);
}

void TfrmGraph2::showEvent(QShowEvent* event) {
  FormShow();
  CurveEditor::showEvent(event);
}

void TfrmGraph2::FormShow() {
  // Filling the list must not choose a preset: that would flatten the curve.
  const QSignalBlocker quiet(scbSelect);
  scbSelect->clear();
  scbSelect->addItems(Curve.presetsFor(yLabel[0]->text()));
  scbSelect->setCurrentIndex(-1);
}

void TfrmGraph2::PlotGrid1Paint(QPainter& p) {
  paintAxesAndLine(p);
  // Drawn as dots a little larger than the curve's stroke so they show.
  p.setPen(QPen(QColor::fromRgba(0xFF996700u), 2));
  for (int k = 0; k < Curve.PointCount; ++k) {
    const QPointF c = Curve.plotPoint(Curve.CurvePoints[static_cast<size_t>(k)]);
    p.drawEllipse(c, 2, 2);
  }
}

void TfrmGraph2::scbSelectChange(int index) {
  Curve.choosePreset(index);
  PlotGrid1->update();
}
