#pragma once
// One update check, program or parameter databases, from the version file
// to the installed files: fetches the signed version file, compares it with
// the installed versions, offers the newer one in a dialog the caller makes,
// downloads and verifies what the user accepts and installs it through the
// staging folder. The dialog shows the flow's view and hands the user's
// choices back (install(), cancel(), abortDownload()); the flow tells its
// owner what came of it through its signals. One check at a time.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Prompts;
class QDialog;

namespace update {
class UpdateHttp;
}

class UpdateFlow : public QObject {
  Q_OBJECT

 public:
  enum class Check { Program, Database };

  // What the flow runs against; every function is asked when needed.
  struct Env {
    QString dataDir;             // version file, installed files, set-up program
    Prompts* prompts = nullptr;  // shows the dialogs; not owned
    // lang.ini's [common] value of key, def when it has none.
    std::function<QString(const QString& key, const QString& def)> common;
    std::function<bool()> chinese;
    // True once the program is closing: transfers end, nothing is reported.
    std::function<bool()> closing;
    // The dialog that shows this flow's view() (a notice or an offer). A
    // shared pointer carries its own deleter, so the flow frees the dialog
    // without knowing the widget classes.
    std::function<std::shared_ptr<QDialog>(UpdateFlow&)> makeDialog;
  };

  // The versions version_control.xml of the data folder names.
  struct Installed {
    QString program, database;
  };

  // What the signed version file of the server lists for one check. A
  // version file without release notes leaves the addresses as they were.
  struct Latest {
    QString version, readme;
    QString downloads;  // "|" between addresses
    QString sha256;     // the digests given with downloads
  };

  // What the dialog shows when it opens.
  struct View {
    Check check = Check::Program;
    bool offer = false;  // false: the notice that the newest is installed
    QString title, label, notes, installText, cancelText;
    QString picture;    // lang.ini's picture name for the notice; "" keeps the built-in one
    QString downloads;  // the offered addresses, "|" between them
    bool installEnabled = true;
    QString unavailable;  // why the offer cannot be downloaded ("" when it can)
    int maximum = 100;    // of the progress bar: the sizes of all downloads
    QString failText;     // the label after a failed download
  };

  // What became of the last offer.
  struct Outcome {
    bool downloadTried = false;
    bool cancelled = false;  // the cancel button, not the close box
    bool databaseInstalled = false;
    bool setupStarted = false;
    QString failure;  // why the last download failed ("" when none)
  };

  explicit UpdateFlow(Env env, QObject* parent = nullptr);
  ~UpdateFlow() override;

  // Reads the installed versions; throws std::runtime_error when the file
  // cannot be read or lacks one (a program version read before the
  // database's is missing is kept).
  void readInstalled();
  const Installed& installed() const { return installed_; }

  // The check; silent (first activation) reports neither the newest being
  // installed nor a failure. A check asked for while one runs is dropped.
  void run(Check check, bool silent);

  const Latest& latest(Check check) const { return check == Check::Database ? database_ : program_; }
  const View& view() const { return view_; }
  const Outcome& outcome() const { return outcome_; }
  // The database check's dialog while it is shown, else nullptr.
  QDialog* databaseDialog() const { return databaseDialog_; }

  // From the dialog: the download button, the cancel button, and the close
  // box during a download.
  void install();
  void cancel() { outcome_.cancelled = true; }
  void abortDownload();
  // The connection poll offers another attempt after a failed database
  // download; ignored while a download runs and for an offer that cannot
  // be downloaded.
  void allowRetry();

 signals:
  // A text for the owner's message log; mode as the log takes it (0 the log
  // only, 2 also a box).
  void report(const QString& text, int mode);
  // The user started a database download (whatever came of it); said once
  // the dialog has closed.
  void databaseDownloadTried();
  // A database was installed; installedChanged follows once the new
  // versions are read.
  void databaseInstalled();
  void installedChanged();
  // A verified set-up program was started; it takes over.
  void setupStarted();

  // For the dialog.
  void downloadStarted();
  void progressChanged(int value);
  void downloadFailed(const QString& reason);
  void downloadDone();
  void retryAllowed();

 private:
  QString text(const char* key, const char* def) const;
  bool fetchVersionFile(update::UpdateHttp& http, Check check, const QByteArray& key, const QString& url);
  // A fresh view of check, a notice or an offer, with the texts both share.
  void startView(Check check, bool offer);
  void showUpToDate(Check check);
  void offerUpdate(update::UpdateHttp& http, Check check);
  void prepareOffer(update::UpdateHttp& http, Check check);
  void finishDatabaseUpdate();
  QString downloadAll();
  void setProgress(qint64 value);
  Latest& latestOf(Check check) { return check == Check::Database ? database_ : program_; }

  Env env_;
  Installed installed_;
  Latest program_, database_;
  View view_;
  Outcome outcome_;
  // The offer's downloads, one each per address: the size HEAD announced
  // (-1: none) and the digest the signed version file names.
  QList<qint64> sizes_;
  QStringList digests_;
  QString offeredVersion_;  // database offers: what the package's version file must carry
  std::unique_ptr<update::UpdateHttp> downloadHttp_;
  QDialog* databaseDialog_ = nullptr;
  int progress_ = 0;
  bool running_ = false;
  bool downloading_ = false;
};
