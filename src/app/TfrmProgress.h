#pragma once
// The progress dialog of a running device operation. It has no logic of its
// own: the operation that opens it sets it up and the block transfer
// advances it.
#include <QDialog>

#include "device/BlockTransfer.h"

class QLabel;
class QProgressBar;

class TfrmProgress : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmProgress(QWidget* owner);
  // Shows text above an empty bar of maximum steps.
  void start(const QString& text, int maximum);
  // Moves the bar. The bar is drawn when events are next served, as the
  // operation waits for its device, not at once as QProgressBar does when
  // its value changes enough to be seen.
  void setPosition(int value);
  QLabel* Label1;
  QProgressBar* ProgressBar1;
};

// What a block transfer shows of its progress, on the dialog form points to
// while one is open: the window's transfer shows it so, and a benchmark that
// pays for the dialog what the program pays.
class ProgressDialogUi : public TransferUi {
 public:
  explicit ProgressDialogUi(TfrmProgress* const& form) : form_(form) {}
  bool progressOpen() const override;
  int progressValue() const override;
  int progressMaximum() const override;
  void setProgressValue(int value) override { form_->setPosition(value); }
  void raiseProgress() override;
  // The bar repaints itself when a new value changes what it shows; the
  // rest of the dialog shows nothing new, and a repaint of all of it on
  // every chunk cost more than the chunk's own work.
  void repaintProgress() override {}

 private:
  TfrmProgress* const& form_;
};
