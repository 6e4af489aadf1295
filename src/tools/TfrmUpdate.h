#pragma once
// The modal dialog of the two update checks: a notice, or an offer with
// release notes whose download button fetches the offered files. Program
// mode fetches a set-up program and starts it; database mode fetches
// database packages and installs their files. Every file is checked
// against its detached signature and against the digest the signed
// version file gave for its address, so only the files of this offer are
// taken (an older signed package served in their place is not); nothing
// reaches the data folder until all addresses have arrived.
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace update {
class UpdateHttp;
}

class TfrmUpdate : public QDialog {
  Q_OBJECT

 public:
  // dataDir: the folder that receives installed files and the set-up program.
  TfrmUpdate(QWidget* owner, const QString& dataDir);
  ~TfrmUpdate() override;

  QLabel* Image1;
  QLabel* Label1;
  QPlainTextEdit* JvMemo1;
  QPlainTextEdit* mmoDetail;  // hidden
  QProgressBar* ProgressBar1;
  QPushButton* btnInstall;
  QPushButton* btnCancel;

  int ProgressBase = 0;
  QString UrlList;
  // Set by the check with UrlList, one per address: the SHA-256 (hex) the
  // signed version file names, and the size HEAD announced (-1: none).
  QStringList Digests;
  QList<qint64> Sizes;
  // Database mode: the version offered, which the package's version file
  // must carry.
  QString OfferedVersion;
  bool Cancelled = false;
  bool DatabaseMode = false;
  bool InstallClicked = false;
  bool DatabaseDownloaded = false;
  bool SetupStarted = false;
  // Shown in Label1 when a download fails (the check sets the language's
  // text); the reason goes below the notes.
  QString FailText = QStringLiteral("The download failed.");

  void btnCancelClick();
  void btnInstallClick();
  // The connection poll offers another attempt after a failure; ignored
  // while a download runs.
  void AllowRetry();
  // The reason of the last failed download ("" when none).
  QString FailureReason() const { return failure_; }

  // Starts a verified set-up program without a shell; tests replace it.
  // Returns false when the program could not be started.
  static bool StartSetup(const QString& program, const QString& workingDir);

 protected:
  void reject() override;

 private:
  QString downloadAll();
  void fail(const QString& reason);
  QString dataDir_;
  update::UpdateHttp* http_;
  bool downloading_ = false;
  QString failure_;
};
