#pragma once
// The modal dialog of the two update checks: shows an UpdateFlow's view, a
// notice or an offer with release notes, follows its download and hands the
// user's choices back to it.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class UpdateFlow;

class TfrmUpdate : public QDialog {
  Q_OBJECT

 public:
  TfrmUpdate(UpdateFlow& flow, QWidget* owner);
  ~TfrmUpdate() override;

  QLabel* Image1;
  QLabel* Label1;
  QPlainTextEdit* JvMemo1;
  QPlainTextEdit* mmoDetail;  // hidden
  QProgressBar* ProgressBar1;
  QPushButton* btnInstall;
  QPushButton* btnCancel;

  void btnCancelClick();
  void btnInstallClick();

 protected:
  void reject() override;

 private:
  void showFailure(const QString& reason);
  UpdateFlow& flow_;
};
