#pragma once
// The wave-table adjuster: one vertical slider per table entry in a
// horizontally scrolling strip, each with its number below and its value
// written upward above it. The sliders show the model; a slider the user
// moves hands its value to the model, which may move other sliders.
#include <QDialog>
#include <vector>

#include "params/WaveTableModel.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;

class TfrmAdjust : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAdjust(QWidget* owner);

  WaveTableModel Table;

  QWidget* ControlsScene = nullptr;
  QWidget* Panel1 = nullptr;
  QScrollArea* HorzListBox1 = nullptr;
  QLabel* Label1 = nullptr;   // maximum
  QLabel* Label2 = nullptr;   // minimum
  QLabel* Label65 = nullptr;  // value of the slider changed last
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  // Builds one slider per entry of the model's table (built by the caller)
  // and shows the model's values.
  void BuildTrackBars();
  QSlider* trackBar(int i) const { return bars_[static_cast<size_t>(i)]; }

  void TrackBarChange(int tag, int value);
  void CheckBox1Click(bool checked);

 private:
  // Every slider, hint and label as the model has them.
  void showModel();

  std::vector<QSlider*> bars_;
  std::vector<QLabel*> values_;
};
