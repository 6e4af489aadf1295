// Start-up of the main window under the offscreen platform: the time from
// the start of main() to the window's first paint, and the memory the
// window adds over the bare application, side by side with a bare
// QMainWindow of the same size; then the same with a generated lang.ini of
// about 5 MB in place of the shipped one. Each start is a fresh process of
// this same program (a start in a process that has shown a window before
// would find fonts, style and plugins already loaded).
// Goals: the window within 1.5x the bare one; the 5 MB file within 1.3x the
// shipped start and within twice its own size in added memory.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

#include "app/Prompts.h"
#include "app/TfrmInterface.h"

namespace {

constexpr int kRuns = 7;

// Resident memory of the process, in bytes.
double ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Waits for the first paint event of w or of one of its children.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QWidget* w) : w_(w) { qApp->installEventFilter(this); }
  ~FirstPaint() override { qApp->removeEventFilter(this); }
  bool painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(o);
      if (widget == w_ || w_->isAncestorOf(widget)) painted = true;
    }
    return false;
  }

 private:
  QWidget* w_;
};

QElapsedTimer& SinceMain() {
  static QElapsedTimer t;
  return t;
}

// Shows the window, waits for its first paint and prints "ms addedBytes".
int RunChild(const std::function<std::unique_ptr<QWidget>()>& make, double appBytes) {
  std::unique_ptr<QWidget> w = make();
  FirstPaint paint(w.get());
  w->show();
  while (!paint.painted && SinceMain().elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  std::printf("%.3f %.0f\n", SinceMain().nsecsElapsed() / 1e6, ResidentBytes() - appBytes);
  std::fflush(stdout);
  w.reset();
  return paint.painted ? 0 : 1;
}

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

struct Figures {
  std::vector<double> ms, bytes;
};

bool Start(const QString& program, const QString& mode, const QString& folder, Figures& into) {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(program, {mode, folder});
  if (!child.waitForFinished(60000) || child.exitCode() != 0) return false;
  const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
  if (parts.size() != 2) return false;
  into.ms.push_back(parts[0].toDouble());
  into.bytes.push_back(parts[1].toDouble());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SinceMain().start();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3) {
    const double appBytes = ResidentBytes();
    if (args[1] == QLatin1String("--bare"))
      return RunChild(
          [] {
            auto w = std::make_unique<QMainWindow>();
            w->resize(762, 662);
            return std::unique_ptr<QWidget>(std::move(w));
          },
          appBytes);
    SilentPrompts prompts;
    const QString folder = args[2];
    return RunChild(
        [&] {
          WindowEnv env;
          env.dataDir = folder;
          env.prompts = &prompts;
          return std::unique_ptr<QWidget>(std::make_unique<TfrmInterface>(env));
        },
        appBytes);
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
  Figures bare, ours, large;
  for (int run = 0; run < kRuns; ++run) {
    if (!Start(self, "--bare", "-", bare) || !Start(self, "--window", shippedDir.path(), ours) ||
        !Start(self, "--window", bigDir.path(), large)) {
      std::fprintf(stderr, "a start failed\n");
      return 1;
    }
  }
  const double mb = 1024.0 * 1024.0;
  std::printf("start-up to first paint, offscreen, a fresh process each, median of %d starts\n", kRuns);
  std::printf("%-28s %10s %14s\n", "", "time", "memory added");
  std::printf("%-28s %8.1fms %12.1fMB\n", "bare QMainWindow", Median(bare.ms), Median(bare.bytes) / mb);
  std::printf("%-28s %8.1fms %12.1fMB\n", "main window, shipped data", Median(ours.ms), Median(ours.bytes) / mb);
  std::printf("%-28s %8.1fms %12.1fMB\n", "main window, 5 MB lang.ini", Median(large.ms),
              Median(large.bytes) / mb);
  std::printf("window / bare: time %.2f (goal <= 1.5), memory %.2f\n", Median(ours.ms) / Median(bare.ms),
              Median(ours.bytes) / Median(bare.bytes));
  std::printf("5 MB / shipped: time %.2f (goal <= 1.3); extra memory %.1f MB for a %.1f MB file (goal <= 2x)\n",
              Median(large.ms) / Median(ours.ms), (Median(large.bytes) - Median(ours.bytes)) / mb, big.size() / mb);
  return 0;
}
