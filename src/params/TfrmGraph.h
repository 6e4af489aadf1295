#pragma once
// The curve editor with 256 values (and its 64-point form for RPM curves).
// The dialog draws the model and hands it the mouse; the caller fills the
// model, the labels and the button texts, and reads the model after OK.
#include "params/CurveEditor.h"
#include "params/CurveModel256.h"

class TfrmGraph : public CurveEditor<CurveModel256> {
  Q_OBJECT

 public:
  explicit TfrmGraph(QWidget* owner);

  void PlotGrid1Paint(QPainter& p);
};
