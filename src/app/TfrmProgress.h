#pragma once
// The progress dialog of a running device operation. It has no logic of its
// own: the operation that opens it sets it up and the block transfer
// advances it.
#include <QDialog>

class QLabel;
class QProgressBar;

class TfrmProgress : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmProgress(QWidget* owner);
  // Moves the bar. The bar is drawn when events are next served, as the
  // operation waits for its device, not at once as QProgressBar does when
  // its value changes enough to be seen.
  void setPosition(int value);
  QLabel* Label1;
  QProgressBar* ProgressBar1;
};
