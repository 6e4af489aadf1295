// Start-up of the main window under the offscreen platform, each start a
// fresh process, interleaved, so fonts, style and plugins are loaded by each
// as on a real start. Four starts side by side:
//  - the reference: this same executable (so the same libraries) putting up
//    a main window with a Chinese menu bar and a Chinese label, the least a
//    window of this program draws; the goal is measured against it;
//  - a bare QMainWindow linking Qt Widgets only, for information: it draws
//    no text and never loads a font, so it is no yardstick for a window that
//    does;
//  - the main window on the shipped data;
//  - the main window with a generated lang.ini of about 5 MB shipped instead.
// The window's starts run the program's own steps from the top of main: the
// application object, the per-user data folder seeded from the shipped one,
// the HID backend and device watcher, then the window. The user folder is
// seeded once before the timed starts, as it is on every start but the first.
//
// Times per start: main to first paint, from the first line of main to the
// window's first paint event (the figure the goals use); launch to first
// paint, from the bench starting the process (adds the loader and the
// libraries' own start); construct to first paint, from before the window
// is made (what the window's own code adds). And the resident memory the
// window adds.
// Goals: the window within 1.5x the reference; the 5 MB file within 1.3x
// the shipped start and within twice its own size in added memory.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/DataFolder.h"
#include "app/EscApplication.h"
#include "app/Prompts.h"
#include "app/TfrmInterface.h"
#include "app/WindowTexts.h"
#include "device/HidapiBackend.h"
#include "device/UdevWatcher.h"
#include "startup_report.h"

namespace {

constexpr int kRuns = 15;

// Installed files are not seconds old, and the data folder hashes a shipped
// file again at every start while it is that fresh (it may still be being
// written): the bench's own copies are dated back an hour, or the first
// timed starts would measure hashing that no real start does.
void DateBack(const QString& path) {
  QFile file(path);
  if (file.open(QIODevice::ReadWrite))
    file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

// A copy of the shipped data folder, to stand for the folder beside the
// executable.
void CopyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (fi.isDir()) {
      CopyFolder(fi.filePath(), to + u'/' + fi.fileName());
    } else {
      QFile::copy(fi.filePath(), to + u'/' + fi.fileName());
      DateBack(to + u'/' + fi.fileName());
    }
  }
}

// The shipped lang.ini with generated profile sections until it is ~5 MB.
QByteArray BigLangIni(const QByteArray& shipped) {
  QByteArray out = shipped;
  int s = 0;
  while (out.size() < 5 * 1024 * 1024) {
    out += QStringLiteral("\r\n[GEN%1 HW%2 FW%3]\r\nname=GEN%1 电调\r\ndemo=0\r\ntab=4\r\nitem=40\r\n")
               .arg(s)
               .arg(s % 7)
               .arg(s % 11)
               .toUtf8();
    for (int i = 1; i <= 40; ++i)
      out += QStringLiteral(
                 "item%1_cname=参数项 %1\r\nitem%1_ename=Item %1\r\nitem%1_mode=0\r\n"
                 "item%1_cvalue=关|低|中|高\r\nitem%1_evalue=Off|Low|Middle|High\r\n"
                 "item%1_chelp=设置电机启动时的功率，数值越大启动越猛烈。\r\n"
                 "item%1_ehelp=Sets the power used while the motor starts.\r\n")
                 .arg(i)
                 .toUtf8();
    ++s;
  }
  return out;
}

class SilentPrompts : public Prompts {
 public:
  void message(QWidget*, const QString&, const QString&, Icon) override {}
  bool askYesNo(QWidget*, const QString&, const QString&) override { return false; }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString saveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return {};
  }
  int execDialog(QDialog*) override { return 0; }
  bool openDocument(const QUrl&) override { return false; }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Max(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}

struct Figures {
  std::vector<double> mainMs, launchMs, constructMs, bytes;
  std::vector<double> folderMs;  // the data-folder step (the window only)
};

bool Start(const QString& program, const QStringList& args, Figures& into) {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  const long long t0 = StartupReport::MonotonicNs();
  child.start(program, args);
  const bool finished = child.waitForFinished(60000);
  QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
  if (parts.size() == 5) into.folderMs.push_back(parts.takeFirst().toDouble());
  if (!finished || child.exitCode() != 0 || parts.size() != 4) {
    std::fprintf(stderr, "%s %s: %s\n", qPrintable(program), qPrintable(args.join(u' ')),
                 child.readAllStandardError().constData());
    return false;
  }
  into.mainMs.push_back(parts[0].toDouble());
  into.constructMs.push_back(parts[1].toDouble());
  into.launchMs.push_back(static_cast<double>(parts[2].toLongLong() - t0) / 1e6);
  into.bytes.push_back(parts[3].toDouble());
  return true;
}

// The program's start, as main has it, on a shipped and a user folder.
int StartWindow(long long mainStart, int argc, char** argv, const QString& shipped, const QString& user) {
  EscApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("escdesk"));
  QElapsedTimer folderTime;
  folderTime.start();
  const DataFolderResult folder = PrepareDataFolder(shipped, user);
  const double folderMs = static_cast<double>(folderTime.nsecsElapsed()) / 1e6;
  if (!folder.problems.empty()) {
    for (const DataFolderProblem& p : folder.problems)
      std::fprintf(stderr, "%s\n", qPrintable(DataFolderProblemText(p, PairTextOf(nullptr, false))));
    return 1;
  }
  SilentPrompts prompts;
  HidapiBackend hid;
  UdevWatcher udev;
  PollingWatcher polling(hid);
  return StartupReport::Run(
      mainStart,
      [&] {
        WindowEnv env;
        env.dataDir = folder.dataDir;
        env.hid = &hid;
        env.watcher =
            udev.start() ? static_cast<DeviceWatcher*>(&udev) : static_cast<DeviceWatcher*>(&polling);
        env.prompts = &prompts;
        return std::unique_ptr<QWidget>(std::make_unique<TfrmInterface>(env));
      },
      folderMs);
}

// The reference: a main window of the same size with the same libraries
// loaded, a Chinese menu bar and a Chinese label, so it loads and draws a
// font for CJK text as the program's window does.
int StartReference(long long mainStart, int argc, char** argv) {
  QApplication app(argc, argv);
  return StartupReport::Run(mainStart, [] {
    auto w = std::make_unique<QMainWindow>();
    w->resize(762, 662);
    for (const char* title : {"文件", "设置", "固件升级", "工具", "语言", "帮助"})
      w->menuBar()->addMenu(QString::fromUtf8(title));
    w->setCentralWidget(new QLabel(QString::fromUtf8("处理中，请稍候...")));
    return std::unique_ptr<QWidget>(std::move(w));
  });
}

}  // namespace

int main(int argc, char** argv) {
  const long long mainStart = StartupReport::MonotonicNs();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 4 && std::strcmp(argv[1], "--window") == 0)
    return StartWindow(mainStart, argc, argv, QString::fromLocal8Bit(argv[2]),
                       QString::fromLocal8Bit(argv[3]));
  if (argc == 2 && std::strcmp(argv[1], "--reference") == 0) return StartReference(mainStart, argc, argv);

  QApplication app(argc, argv);
  QTemporaryDir shippedDir, bigDir, shippedUser, bigUser;
  CopyFolder(QStringLiteral(ESCDESK_DATA_DIR), shippedDir.path());
  CopyFolder(QStringLiteral(ESCDESK_DATA_DIR), bigDir.path());
  QFile shippedIni(shippedDir.filePath("lang.ini"));
  if (!shippedIni.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "no shipped lang.ini\n");
    return 1;
  }
  const QByteArray big = BigLangIni(shippedIni.readAll());
  QFile bigIni(bigDir.filePath("lang.ini"));
  if (!bigIni.open(QIODevice::WriteOnly) || bigIni.write(big) != big.size()) return 1;
  bigIni.close();
  DateBack(bigIni.fileName());

  const QString self = QCoreApplication::applicationFilePath();
  const QString bareProgram = QFileInfo(self).dir().filePath(QStringLiteral("bench_startup_bare"));
  Figures bare, reference, ours, large;
  const std::function<bool(Figures&)> starts[] = {
      [&](Figures& f) { return Start(bareProgram, {}, f); },
      [&](Figures& f) { return Start(self, {"--reference"}, f); },
      [&](Figures& f) {
        return Start(self, {"--window", shippedDir.path(), shippedUser.path()}, f);
      },
      [&](Figures& f) {
        return Start(self, {"--window", bigDir.path(), bigUser.path()}, f);
      },
  };
  Figures* into[] = {&bare, &reference, &ours, &large};
  constexpr int kKinds = 4;
  // One untimed round seeds the user folders and warms the caches.
  for (int k = 0; k < kKinds; ++k) {
    Figures ignored;
    if (!starts[k](ignored)) {
      std::fprintf(stderr, "a start failed\n");
      return 1;
    }
  }
  // The order turns with every run: a start right after one of the same
  // program finds more of it in the caches.
  for (int run = 0; run < kRuns; ++run)
    for (int k = 0; k < kKinds; ++k) {
      const int which = (run + k) % kKinds;
      if (!starts[which](*into[which])) {
        std::fprintf(stderr, "a start failed\n");
        return 1;
      }
    }
  const double mb = 1024.0 * 1024.0;
  std::printf("start-up, offscreen, a fresh process each, %d starts: median (max)\n", kRuns);
  std::printf("%-34s %18s %18s %18s %12s\n", "", "main to paint", "launch to paint", "construct to paint",
              "memory added");
  auto row = [&](const char* name, const Figures& f) {
    std::printf("%-34s %8.1fms (%6.1f) %8.1fms (%6.1f) %8.1fms (%6.1f) %10.1fMB\n", name, Median(f.mainMs),
                Max(f.mainMs), Median(f.launchMs), Max(f.launchMs), Median(f.constructMs), Max(f.constructMs),
                Median(f.bytes) / mb);
  };
  row("bare QMainWindow (information)", bare);
  row("reference: same libraries, text", reference);
  row("main window, shipped data", ours);
  row("main window, 5 MB lang.ini", large);
  std::printf(
      "of main to paint, the data-folder step: shipped data %.1fms (%.1f), 5 MB lang.ini %.1fms (%.1f)\n",
      Median(ours.folderMs), Max(ours.folderMs), Median(large.folderMs), Max(large.folderMs));
  std::printf("window / reference: main to paint %.2f (goal <= 1.5), launch to paint %.2f\n",
              Median(ours.mainMs) / Median(reference.mainMs),
              Median(ours.launchMs) / Median(reference.launchMs));
  std::printf("window / bare QMainWindow (information): main to paint %.2f, launch to paint %.2f\n",
              Median(ours.mainMs) / Median(bare.mainMs), Median(ours.launchMs) / Median(bare.launchMs));
  std::printf(
      "5 MB / shipped: main to paint %.2f (goal <= 1.3), construct to paint %.2f; "
      "extra memory %.1f MB for a %.1f MB file, %.2fx (goal <= 2x)\n",
      Median(large.mainMs) / Median(ours.mainMs), Median(large.constructMs) / Median(ours.constructMs),
      (Median(large.bytes) - Median(ours.bytes)) / mb, big.size() / mb,
      (Median(large.bytes) - Median(ours.bytes)) / big.size());
  return 0;
}
