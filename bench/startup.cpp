// Start-up of the main window under the offscreen platform, side by side
// with a bare QMainWindow of the same size (a program that links Qt Widgets
// only), then the same with a generated lang.ini of about 5 MB in place of
// the shipped one. Each start is a fresh process, interleaved, so fonts,
// style and plugins are loaded by each as on a real start.
//
// Two times per start: launch to first paint, from the bench starting the
// process to the window's first paint event (what the user waits for), and
// construct to first paint, inside the process, from before the window is
// made to its first paint (what the program's own code adds). And the
// resident memory the window adds.
// Goals: the window within 1.5x the bare one; the 5 MB file within 1.3x the
// shipped start and within twice its own size in added memory.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/Prompts.h"
#include "app/TfrmInterface.h"
#include "startup_report.h"

namespace {

constexpr int kRuns = 15;

// A copy of the shipped data folder; the window saves lang.ini at teardown.
void CopyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (fi.isDir())
      CopyFolder(fi.filePath(), to + u'/' + fi.fileName());
    else
      QFile::copy(fi.filePath(), to + u'/' + fi.fileName());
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
  QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  int execDialog(QDialog*) override { return 0; }
  void openExternal(const QUrl&) override {}
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Max(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}

struct Figures {
  std::vector<double> launchMs, constructMs, bytes;
};

bool Start(const QString& program, const QStringList& args, Figures& into) {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  const long long t0 = StartupReport::MonotonicNs();
  child.start(program, args);
  if (!child.waitForFinished(60000) || child.exitCode() != 0) return false;
  const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
  if (parts.size() != 3) return false;
  into.constructMs.push_back(parts[0].toDouble());
  into.launchMs.push_back(static_cast<double>(parts[1].toLongLong() - t0) / 1e6);
  into.bytes.push_back(parts[2].toDouble());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == QLatin1String("--window")) {
    SilentPrompts prompts;
    const QString folder = args[2];
    return StartupReport::Run([&] {
      WindowEnv env;
      env.dataDir = folder;
      env.prompts = &prompts;
      return std::unique_ptr<QWidget>(std::make_unique<TfrmInterface>(env));
    });
  }

  QTemporaryDir shippedDir, bigDir;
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

  const QString self = QCoreApplication::applicationFilePath();
  const QString bareProgram = QFileInfo(self).dir().filePath(QStringLiteral("bench_startup_bare"));
  Figures bare, ours, large;
  // The order turns with every run: a start right after one of the same
  // program finds more of it in the caches.
  const std::function<bool()> starts[] = {
      [&] { return Start(bareProgram, {}, bare); },
      [&] { return Start(self, {"--window", shippedDir.path()}, ours); },
      [&] { return Start(self, {"--window", bigDir.path()}, large); },
  };
  for (int run = 0; run < kRuns; ++run)
    for (int k = 0; k < 3; ++k)
      if (!starts[(run + k) % 3]()) {
        std::fprintf(stderr, "a start failed\n");
        return 1;
      }
  const double mb = 1024.0 * 1024.0;
  std::printf("start-up, offscreen, a fresh process each, %d starts: median (max)\n", kRuns);
  std::printf("%-30s %20s %22s %14s\n", "", "launch to paint", "construct to paint", "memory added");
  auto row = [&](const char* name, const Figures& f) {
    std::printf("%-30s %9.1fms (%6.1f) %11.1fms (%6.1f) %12.1fMB\n", name, Median(f.launchMs), Max(f.launchMs),
                Median(f.constructMs), Max(f.constructMs), Median(f.bytes) / mb);
  };
  row("bare QMainWindow", bare);
  row("main window, shipped data", ours);
  row("main window, 5 MB lang.ini", large);
  std::printf("window / bare: launch to paint %.2f (goal <= 1.5), construct to paint %.2f, memory %.2f\n",
              Median(ours.launchMs) / Median(bare.launchMs), Median(ours.constructMs) / Median(bare.constructMs),
              Median(ours.bytes) / Median(bare.bytes));
  std::printf(
      "5 MB / shipped: launch to paint %.2f (goal <= 1.3), construct to paint %.2f; "
      "extra memory %.1f MB for a %.1f MB file, %.2fx (goal <= 2x)\n",
      Median(large.launchMs) / Median(ours.launchMs), Median(large.constructMs) / Median(ours.constructMs),
      (Median(large.bytes) - Median(ours.bytes)) / mb, big.size() / mb,
      (Median(large.bytes) - Median(ours.bytes)) / big.size());
  return 0;
}
