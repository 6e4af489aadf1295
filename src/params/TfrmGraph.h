#pragma once
// The curve editor with 256 values (and its 64-point form for RPM curves).
// The dialog draws the model and hands it the mouse; the caller fills the
// model, the labels and the button texts, and reads the model after OK.
#include "params/CurveDialogFrame.h"
#include "params/CurveModel256.h"

class TfrmGraph : public CurveDialogFrame {
  Q_OBJECT

 public:
  explicit TfrmGraph(QWidget* owner);

  CurveModel256 Curve;

  void PlotGrid1MouseDown(QPointF pos, Qt::MouseButton button);
  void PlotGrid1MouseMove(QPointF pos);
  void PlotGrid1MouseUp();
  void PlotGrid1MouseEnter();
  void PlotGrid1MouseLeave();
  void PlotGrid1Paint(QPainter& p);
  void btnInitClick();
};
