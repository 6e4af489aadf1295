// Start-up, activation, closing and teardown of the main window.
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QShowEvent>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <exception>

#include "app/DataFolder.h"
#include "app/DialogPrompts.h"
#include "app/EscApplication.h"
#include "app/HelpBrowser.h"
#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "app/TfrmProgress.h"
#include "app/WindowTexts.h"
#include "app/WindowWidgets.h"
#include "device/OperationGuard.h"
#include "tools/GovernorPage.h"
#include "tools/UpdateFlow.h"
#include "tools/UpdateRules.h"
#include "tools/UpdateStaging.h"

namespace {
const QString kVersionFileName = QLatin1String(update::kVersionFile);

QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QString();
}
}  // namespace

namespace {
// Once a signal closes the window nothing may wait on the user: what an
// operation that was running has to say goes to the log, and a question
// it asks is answered as if the user had declined it.
class SignalClosePrompts final : public Prompts {
 public:
  explicit SignalClosePrompts(int signal) : signal_(signal) {}
  void message(QWidget*, const QString& title, const QString& text, Icon) override {
    log(title + QStringLiteral(": ") + text);
  }
  bool askYesNo(QWidget*, const QString& title, const QString& text) override {
    log(QStringLiteral("not asked, taken as no: ") + title + QStringLiteral(": ") + text);
    return false;
  }
  QString openFileName(QWidget*, const QString& title, const QString&, const QString&) override {
    log(QStringLiteral("no file chosen: ") + title);
    return QString();
  }
  QString saveFileName(QWidget*, const QString& title, const QString&, const QString&,
                       const QString&) override {
    log(QStringLiteral("no file chosen: ") + title);
    return QString();
  }
  int execDialog(QDialog* dialog) override {
    log(QStringLiteral("not shown: ") + dialog->windowTitle());
    dialog->setResult(QDialog::Rejected);
    return QDialog::Rejected;
  }
  bool openDocument(const QUrl& url) override {
    log(QStringLiteral("not opened: ") + url.toString());
    return false;
  }

 private:
  void log(const QString& what) const {
    qWarning().noquote() << "closing on signal" << signal_ << "-" << what;
  }
  int signal_;
};
}  // namespace

Prompts& TfrmInterface::Prompter() const {
  if (ClosingSignal) {
    if (!signalPrompts_) signalPrompts_ = std::make_unique<SignalClosePrompts>(ClosingSignal);
    return *signalPrompts_;
  }
  return Env.prompts ? *Env.prompts : DefaultPrompts();
}

void TfrmInterface::OpenLangIni() {
  // An update install a kill interrupted is finished, and what an unfinished
  // download left is removed, before lang.ini, the pictures and the
  // installed versions are read.
  update::RecoverInterruptedInstalls(Env.dataDir);
  LangIni = std::make_unique<IniFile>(QDir(Env.dataDir).filePath(QStringLiteral("lang.ini")));
  LangIni->setLookupLog(Env.langLookups);
  const QString logo = LangIni->readString(QStringLiteral("common"), QStringLiteral("aboutimage"), QString());
  if (!logo.isEmpty()) logoAhead_.start(QDir(Env.dataDir).filePath(logo));
}

void TfrmInterface::FormCreate() {
  Session.Upgrading = false;
  ReadLocalVersions();
  static_cast<HelpBrowser*>(web)->setRoot(HelpFolder());
  const QString helpStart = HelpFolder() + QStringLiteral("/help.html");
  if (QFileInfo::exists(helpStart))
    static_cast<HelpBrowser*>(web)->setStartPage(QUrl::fromLocalFile(helpStart));
  Panel2->setCallout(0, 0);
  Session.DeviceHead = 0xA5;
  Session.DeviceTail = 0x5A;
  UpgradeChoice = 0;
  Session.ReadAttempts = 0;
  MessageKey.clear();
  Session.DeviceIdentified = false;
  Session.Connecting = false;
  AutoUpdate = true;
  CaptureMode = false;
  Session.LinkOpen = true;
  Session.CloseSent = 0;
  ProgressForm = nullptr;
  Session.ControllerName.clear();
  Session.HardwareVersion.clear();
  Session.FirmwareVersion.clear();
  Session.DisplayVersion.clear();
  std::fill(std::begin(Session.StatusBlock), std::end(Session.StatusBlock), 0);
  std::fill(std::begin(Session.IdBlock), std::end(Session.IdBlock), 0);
  try {
    ApplyLanguage();
  } catch (...) {
    // What the pass applied before the failure stays; nothing is reported.
  }
  ListBox1->setItemIndex(0);
  ListBoxItemClick(ListBoxItem1);
  if (!LangIni->mayWriteBack()) ReportUnusableLangIni();
  // Told only now, in the language just settled.
  if (!VersionFault.why.isEmpty()) ReportVersionFileProblem();
}

void TfrmInterface::ReadLocalVersions() {
  VersionFault = {};
  try {
    Updates->readInstalled();
    DatabaseVersion = Updates->installed().database;
    return;
  } catch (const FileRefused& refused) {
    VersionFault.why = QString::fromUtf8(refused.what());
    VersionFault.whyFile = refused.problem();
  } catch (...) {
    VersionFault.why = describe(std::current_exception());
  }
  // Left as it is, the same box would come at every start: the shipped file
  // takes its place, and the user's is kept beside it.
  const QString path = QDir(Env.dataDir).filePath(kVersionFileName);
  const QString shipped =
      Env.shippedDir.isEmpty() ? QString() : QDir(Env.shippedDir).filePath(kVersionFileName);
  if (shipped.isEmpty() || QFileInfo(shipped).canonicalFilePath() == QFileInfo(path).canonicalFilePath()) {
    VersionFault.noShippedCopy = true;
    return;
  }
  QByteArray fresh, damaged;
  bool missing = false;
  if (!ReadWholeRegularFile(shipped, &fresh, &VersionFault.restoreFile)) {
    VersionFault.restoreRefused = shipped;
    return;
  }
  // What cannot be read cannot be kept either: it stays.
  if (!ReadWholeRegularFile(path, &damaged, &VersionFault.restoreFile, &missing)) return;
  if (!missing) {
    VersionFault.backup = KeepNumberedBackup(path, damaged, &VersionFault.restoreSave);
    if (VersionFault.backup.isEmpty()) return;
  }
  if (!SaveFileAtomically(path, fresh, &VersionFault.restoreSave)) return;
  try {
    Updates->readInstalled();
    DatabaseVersion = Updates->installed().database;
    VersionFault.restored = true;
  } catch (...) {
    // The shipped one does not read either: the user's comes back.
    VersionFault.restoreError = describe(std::current_exception());
    if (missing) {
      QFile::remove(path);
    } else if (SaveFileAtomically(path, damaged)) {
      QFile::remove(VersionFault.backup);
      VersionFault.backup.clear();
    }
  }
}

void TfrmInterface::ReportVersionFileProblem() {
  const QString path = QDir::toNativeSeparators(QDir(Env.dataDir).filePath(kVersionFileName));
  const QString backup = QDir::toNativeSeparators(VersionFault.backup);
  const bool chinese = Chinese1->isChecked();
  // A refused file is said in the window's language: its words take the
  // place of the English ones the log got.
  const PairText texts = PairTextOf(LangIni.get(), chinese);
  const QString why = VersionFault.whyFile.reason != FileRefusal::None
                          ? FileRefusalText(VersionFault.whyFile, texts)
                          : VersionFault.why;
  QString restoreError = VersionFault.restoreError;
  if (VersionFault.noShippedCopy) {
    restoreError = texts("version_no_shipped", "没有随程序提供的版本文件可用", "no shipped copy is at hand");
  } else if (VersionFault.restoreFile.reason != FileRefusal::None) {
    restoreError = FileRefusalText(VersionFault.restoreFile, texts);
    if (!VersionFault.restoreRefused.isEmpty())
      restoreError =
          QDir::toNativeSeparators(VersionFault.restoreRefused) + QStringLiteral(": ") + restoreError;
  } else if (VersionFault.restoreSave.kind != SaveProblem::Kind::None) {
    restoreError = SaveProblemText(VersionFault.restoreSave, texts);
  }
  QString text = chinese ? QString::fromUtf8("无法读取版本文件 %1：%2。").arg(path, why)
                         : QStringLiteral("Cannot read the version file %1: %2.").arg(path, why);
  if (VersionFault.restored && backup.isEmpty()) {
    text += chinese ? QString::fromUtf8("\n已换上随程序提供的版本文件。")
                    : QStringLiteral("\nThe version file shipped with escdesk has taken its place.");
  } else if (VersionFault.restored) {
    text += chinese ? QString::fromUtf8("\n已换上随程序提供的版本文件，原文件保存为 %1。").arg(backup)
                    : QStringLiteral(
                          "\nThe version file shipped with escdesk has taken its place; the "
                          "unreadable one is kept as %1.")
                          .arg(backup);
  } else {
    text += chinese ? QString::fromUtf8("\n无法换上随程序提供的版本文件：%1。").arg(restoreError)
                    : QStringLiteral("\nThe version file shipped with escdesk could not take its place: %1.")
                          .arg(restoreError);
  }
  qWarning().noquote() << text;
  Prompter().message(this, QCoreApplication::applicationName(), text,
                     VersionFault.restored ? Prompts::Icon::Warning : Prompts::Icon::Critical);
}

void TfrmInterface::ReportUnusableLangIni() {
  const QString path = QDir::toNativeSeparators(LangIni->path());
  // No text of the file can be used, so this one is built in, in both
  // languages.
  const QString why = IniProblemText(LangIni->problem(), PairTextOf(nullptr, false));
  const QString chineseWhy = IniProblemText(LangIni->problem(), PairTextOf(nullptr, true));
  qWarning().noquote() << "not using" << path << "-" << why;
  Prompter().message(this, QCoreApplication::applicationName(),
                     QString::fromUtf8("无法使用 %1：%2。\n程序以内置文字运行，该文件保持原样，不会被改写。")
                             .arg(path, chineseWhy) +
                         QStringLiteral("\n\nCannot use %1: %2.\nescdesk runs with its built-in texts and "
                                        "leaves the file exactly as it is.")
                             .arg(path, why),
                     Prompts::Icon::Warning);
}

void TfrmInterface::SaveLangIni() {
  if (!LangIni->mayWriteBack()) {
    // The user was told at start-up; the file stays as it is.
    qInfo().noquote() << "not saving" << LangIni->path() << "- it was not read whole";
    return;
  }
  LangIni->writeBool(QStringLiteral("common"), QStringLiteral("lang"), Chinese1->isChecked());
  for (int n = 1; n <= 19; ++n)
    LangIni->writeString(QStringLiteral("common"), QStringLiteral("cacl%1").arg(n), CalcFieldValue(n));
  SaveProblem problem;
  // The save writes the file without a byte-order mark.
  if (LangIni->save(&problem)) return;
  qWarning().noquote() << "saving lang.ini failed:" << SaveProblemText(problem, PairTextOf(nullptr, false));
  // Closed by a signal, the reports below would only reach the log again
  // (Prompter()): the line above is all.
  if (ClosingSignal) return;
  if (LangIni->lastSaveFoundItRemoved()) {
    ReportLangIniRemoved();
    return;
  }
  const QString error = SaveProblemText(problem, PairTextOf(LangIni.get(), Chinese1->isChecked()));
  const QString text = Chinese1->isChecked()
                           ? QString::fromUtf8("无法保存语言和计算器设置：%1。原文件保持不变。").arg(error)
                           : QStringLiteral(
                                 "The language and calculator settings could not be saved: %1. "
                                 "The old file is unchanged.")
                                 .arg(error);
  Prompter().message(nullptr, QCoreApplication::applicationName(), text, Prompts::Icon::Warning);
}

void TfrmInterface::ReportLangIniRemoved() {
  // The texts read at start-up are still in memory.
  const QString common = QStringLiteral("common");
  QString text =
      LangIni->readString(common, LangKey(QStringLiteral("langini_removed")),
                          QStringLiteral("The language file was removed while escdesk was running, "
                                         "so the language and speed-calculator settings were not "
                                         "saved:")) +
      u'\n' + QDir::toNativeSeparators(LangIni->path());
  // Where the data folder is seeded from a shipped copy, the next start
  // puts that copy in its place.
  const QString shippedLang =
      Env.shippedDir.isEmpty() ? QString() : QDir(Env.shippedDir).filePath(QStringLiteral("lang.ini"));
  if (!shippedLang.isEmpty() && QFileInfo(shippedLang).isFile() &&
      QFileInfo(Env.shippedDir).canonicalFilePath() != QFileInfo(Env.dataDir).canonicalFilePath())
    text += u'\n' + LangIni->readString(common, LangKey(QStringLiteral("langini_restored")),
                                        QStringLiteral("At the next start escdesk puts the lang.ini it "
                                                       "ships with in its place."));
  Prompter().message(nullptr, QCoreApplication::applicationName(), text, Prompts::Icon::Warning);
}

void TfrmInterface::FormActivate() {
  if (AutoUpdate) {
    // Cleared first: the checks open dialogs, which activate the window again.
    AutoUpdate = false;
    Update1Click(this);
    // The software check closes the window once it has started a set-up
    // program; nothing more may start then.
    if (!isVisible() || ClosePending) return;
    DBUpdateClick(this);
    // A termination signal during the database check closes the window:
    // no adapter is searched for then.
    if (!isVisible() || ClosePending) return;
  }
  if (!DeviceList) {
    DeviceList = std::make_unique<std::vector<HidDeviceInfo>>();
    if (!NotifyRegistered) RegisterDevice();
    HidCtlDeviceArrival();
  }
}

void TfrmInterface::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activatedOnce_) {
    activatedOnce_ = true;
    // Run from the event loop, not inside the activation event: the checks
    // and the adapter search may wait and open dialogs.
    QTimer::singleShot(0, this, [this] {
      activatedOnce_ = false;
      // Before the first paint the first activation is still to come.
      if (!firstActivationPending_) FormActivate();
    });
  }
}

void TfrmInterface::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // The first-activation work (the update checks, the adapter search) runs
  // once the window has been drawn, so that the window is there at once. It
  // must not wait for an activation that a desktop without a window manager
  // (or one that does not activate new windows) never sends, nor for a
  // paint that a window started minimised does not get: FormActivate runs
  // its parts once either way.
  firstActivationPending_ = true;
  if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
  QTimer::singleShot(kFirstActivationLatestMs, this, [this] { RunFirstActivation(); });
}

bool TfrmInterface::eventFilter(QObject* watched, QEvent* event) {
  // The window's widgets are drawn while its first expose is handled: what
  // is posted now runs after the first paint.
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
    watched->removeEventFilter(this);
    if (firstActivationPending_) QTimer::singleShot(0, this, [this] { RunFirstActivation(); });
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmInterface::RunFirstActivation() {
  if (!firstActivationPending_) return;
  firstActivationPending_ = false;
  FormActivate();
}

void TfrmInterface::Exit1Click() {
  close();
}

bool TfrmInterface::OperationRunning() const {
  // A nested event loop beyond the program's own means a wait or a modal
  // dialog is on the stack below us.
  const int loops = QThread::currentThread()->loopLevel();
  return Session.Busy || Session.Connecting || Session.Upgrading || Session.InitialRead || loops > 1;
}

void TfrmInterface::closeEvent(QCloseEvent* event) {
  if (OperationRunning()) {
    // Closing now would free what the running operation uses: cancel it and
    // close once it has returned.
    event->ignore();
    ClosePending = true;
    InterruptDeviceOperation();
    Timer1->stop();
    closeRetry_->start();
    return;
  }
  closeRetry_->stop();
  ClosePending = false;
  event->accept();
}

void TfrmInterface::FinishDeferredClose() {
  if (!ClosePending || OperationRunning()) return;
  closeRetry_->stop();
  ClosePending = false;
  close();
}

void TfrmInterface::FormDestroy() {
  Timer1->stop();
  closeRetry_->stop();
  WaitForProfileThread();
  if (tabLayout11 && !tabLayout11->isHidden()) {
    ListBox1->setItemIndex(0);
    ListBoxItemClick(ListBoxItem1);
  }
  if (LangIni) {
    SaveLangIni();
    LangIni.reset();
  }
  Session.DeviceHandle.reset();
  DeviceList.reset();
  ASuffixVersions.clear();
}

TfrmInterface::~TfrmInterface() {
  if (!destroyDone_) {
    destroyDone_ = true;
    try {
      FormDestroy();
    } catch (...) {
      // Shown as the application shows an escaped exception (closed by a
      // signal, the prompts log it); destruction goes on.
      try {
        Prompter().message(nullptr, QCoreApplication::applicationName(), describe(std::current_exception()),
                           Prompts::Icon::Critical);
      } catch (...) {
      }
    }
  }
  delete ProgressForm;
  ProgressForm = nullptr;
  if (frmInterface == this) frmInterface = nullptr;
  // The window's language ends with it: what shows after it (a box about a
  // failed start) speaks Qt's own English.
  EscApplication::UseQtLanguage(false);
}
