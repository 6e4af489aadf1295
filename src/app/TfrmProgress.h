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
  QLabel* Label1;
  QProgressBar* ProgressBar1;
};
