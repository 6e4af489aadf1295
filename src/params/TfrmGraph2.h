#pragma once
// The curve editor with 64 values that may rise and fall, with its preset
// list. The scale label at the top of the plot ("16k" or "32k") chooses the
// presets and the value scale when the dialog is shown.
#include "params/CurveEditor.h"
#include "params/CurveModel64.h"

class QComboBox;

class TfrmGraph2 : public CurveEditor<CurveModel64> {
  Q_OBJECT

 public:
  explicit TfrmGraph2(QWidget* owner);

  QComboBox* scbSelect = nullptr;

  // Fills the preset list for the scale label; runs on every show.
  void FormShow();
  void PlotGrid1Paint(QPainter& p);
  void scbSelectChange(int index);

 protected:
  void showEvent(QShowEvent* event) override;
};
