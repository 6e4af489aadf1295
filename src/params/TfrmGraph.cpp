/*
 * Draws the 256-value curve: the base editor's axes and line first, then each point as a small
 * circle, in one colour when the model counts it as locked and in another otherwise.
 */
#include "params/TfrmGraph.h"

#include <QLabel>
#include <QPainter>

TfrmGraph::TfrmGraph(QWidget* owner) : CurveEditor(owner, QStringLiteral("Label65")) {
  setObjectName(QStringLiteral("TfrmGraph"));
  PlotGrid1->paintCurve = [this](QPainter& p) { PlotGrid1Paint(p); };
}

void TfrmGraph::PlotGrid1Paint(QPainter& p) {
  paintAxesAndLine(p);
  // The RPM curve marks its locked points in another colour.
  const bool rpm = yLabel[8]->text() != QLatin1String("0%");
  for (int k = 0; k < Curve.PointCount; ++k) {
    const bool locked = Curve.lockColoured(k, rpm);
    p.setPen(QPen(QColor::fromRgba(locked ? 0xFF996700u : 0xFF0000FFu), 2));
    const QPointF c = Curve.plotPoint(Curve.CurvePoints[static_cast<size_t>(k)]);
    p.drawEllipse(QRectF(c.x() - 1, c.y() - 1, 2, 2));
  }
}
