// lang.ini as the window reads and saves it: files it must not touch, files
// it must save through, the first-show work, termination signals, and the
// shipped texts walked through in demonstration mode.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/CloseForSignal.h"
#include "app/IniFile.h"
#include "app/NavList.h"
#include "app/TerminationSignals.h"
#include "app/TfrmAbout.h"
#include "app/TfrmInfo.h"
#include "app/TfrmInterface.h"
#include "app/TfrmProgress.h"
#include "sim/ScriptedPrompts.h"
#include "tools/RecorderPage.h"
#include "tools/SpeedCalcPage.h"
#include "tools/UpdateFlow.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray Utf16WithBom(const QString& text) {
  return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Serves events until done() or about a second has passed.
bool ServeUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// A profile, user keys and English texts: a file the program would use
// in English had it read it.
const char kUserFile[] =
    "[common]\r\nlang=0\r\ncacl1=1234\r\nengTabAbout=About it\r\n"
    "chsTitle=\xE6\xB5\x8B\xE8\xAF\x95\r\n\r\n[BOAT_ESC]\r\nname=Boat\r\n\r\n";

}  // namespace

// Construct, change the language, destroy: what happens to the user's file.
TEST(LangIniFiles, UnusableOrProtectedFilesStayAndLinksAreSavedThrough) {
  enum class Kind { Plain, Unreadable, ReadOnly, Symlink };
  const struct Row {
    const char* name;
    QByteArray bytes;
    Kind kind;
    bool used;         // its texts and language apply
    bool identical;    // byte for byte as before, at the end
    const char* told;  // parts (between '|') of the one message the user gets; "" for none
  } rows[] = {
      {"UTF-16 with BOM", Utf16WithBom(QString::fromUtf8(kUserFile)), Kind::Plain, false, true, "UTF-16"},
      {"GBK", "[common]\r\nlang=0\r\nchsTitle=\xB9\xD8\xD3\xDA\r\n", Kind::Plain, false, true, "not UTF-8"},
      {"one invalid byte in a value",
       QByteArray(kUserFile).replace("1234",
                                     "12\xFF"
                                     "4"),
       Kind::Plain, false, true, "line 3"},
      {"unreadable", kUserFile, Kind::Unreadable, false, true, "lang.ini"},
      {"read-only", kUserFile, Kind::ReadOnly, true, true, "只读"},
      {"empty", "", Kind::Plain, false, true, "空的（0 字节）|empty (0 bytes)"},
      {"symlink", kUserFile, Kind::Symlink, true, false, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lang = dir.filePath("lang.ini");
    QString file = lang;
    if (r.kind == Kind::Symlink) {
      ASSERT_TRUE(QDir(dir.path()).mkdir("profiles"));
      file = dir.filePath("profiles/mine.ini");
      ASSERT_EQ(::symlink("profiles/mine.ini", QFile::encodeName(lang).constData()), 0);
    }
    WriteAll(file, r.bytes);
    // Without a version file the window reports one at start-up.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml"),
                            dir.filePath("version_control.xml")));
    const QByteArray fileName = QFile::encodeName(file);
    if (r.kind == Kind::ReadOnly) {
      ASSERT_EQ(::chmod(fileName.constData(), 0444), 0);
    }
    if (r.kind == Kind::Unreadable) {
      ASSERT_EQ(::chmod(fileName.constData(), 0), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    }

    ScriptedPrompts prompts;
    WindowEnv env;
    env.dataDir = dir.path();
    env.prompts = &prompts;
    // Root reads any file: open it as a plain user would.
    const uid_t fsuid = ::setfsuid(r.kind == Kind::Unreadable && ::geteuid() == 0 ? 65534 : ::geteuid());
    auto w = std::make_unique<TfrmInterface>(env);
    ::setfsuid(fsuid);

    EXPECT_EQ(w->English1->isChecked(), r.used);
    EXPECT_EQ(w->Version1->actions().size(), r.used ? 3 : 2);
    (r.used ? w->Chinese1 : w->English1)->trigger();
    w->SpeedCalc()->SetCalcBoxText(1, "4321");
    w.reset();

    if (r.kind == Kind::Unreadable) {
      ASSERT_EQ(::chmod(fileName.constData(), 0644), 0);
    }
    EXPECT_EQ(ReadAll(file) == r.bytes, r.identical);
    if (r.kind == Kind::Symlink) {
      struct stat st {};
      ASSERT_EQ(::lstat(QFile::encodeName(lang).constData(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      const IniFile saved(file);
      EXPECT_EQ(saved.readString("common", "lang", "?"), "1");
      EXPECT_EQ(saved.readString("common", "cacl1", "?"), "4321");
      EXPECT_EQ(saved.readString("BOAT_ESC", "name", "?"), "Boat");
    }
    // lang.ini and the version file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
        << "a temporary file was left";
    if (*r.told) {
      ASSERT_EQ(prompts.count("message"), 1);
      const QString text = prompts.last("message").text;
      EXPECT_TRUE(text.contains(QDir::toNativeSeparators(lang))) << text.toStdString();
      for (const QString& part : QString::fromUtf8(r.told).split(u'|'))
        EXPECT_TRUE(text.contains(part)) << text.toStdString();
    } else {
      EXPECT_EQ(prompts.count("message"), 0);
    }
  }
}

// A section appended in an editor while the window is open, then the
// window closed: both the append and the program's keys are in the file.
// An edit that leaves the file unreadable keeps it as it is, and the user
// is told.
TEST(LangIniFiles, AnEditWhileTheWindowIsOpenSurvivesTheClose) {
  const QByteArray atStart = "[common]\r\nlang=1\r\nautoupdate=0\r\n; the user's note\r\n";
  const struct {
    const char* name;
    QByteArray appended;
    bool merged;
  } rows[] = {
      {"a section", "\r\n[MY_ESC]\r\nname=Mine\r\ndemo=1\r\n", true},
      {"a section in GBK", "\r\n[MY_ESC]\r\nname=\xB9\xD8\r\n", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lang = dir.filePath("lang.ini");
    WriteAll(lang, atStart);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml"),
                            dir.filePath("version_control.xml")));
    ScriptedPrompts prompts;
    WindowEnv env;
    env.dataDir = dir.path();
    env.prompts = &prompts;
    auto w = std::make_unique<TfrmInterface>(env);
    w->English1->trigger();
    w->SpeedCalc()->SetCalcBoxText(1, "4321");
    WriteAll(lang, atStart + r.appended);
    w.reset();

    const QByteArray saved = ReadAll(lang);
    if (!r.merged) {
      EXPECT_EQ(saved, atStart + r.appended);
      ASSERT_EQ(prompts.count("message"), 1);
      EXPECT_TRUE(prompts.last("message").text.contains(QDir::toNativeSeparators(lang)));
      continue;
    }
    EXPECT_TRUE(saved.contains(r.appended)) << saved.toStdString();
    EXPECT_TRUE(saved.contains("; the user's note\r\n")) << saved.toStdString();
    const IniFile back(lang);
    EXPECT_EQ(back.readString("common", "lang", "?"), "0");
    EXPECT_EQ(back.readString("common", "cacl1", "?"), "4321");
    EXPECT_EQ(back.readString("common", "cacl19", "?"), "87975");
    EXPECT_EQ(back.readString("MY_ESC", "name", "?"), "Mine");
    EXPECT_EQ(prompts.count("message"), 0);
  }
}

// lang.ini removed while the window is open: the close writes no file of
// the program's keys alone (the next start would take it for the user's and
// run without texts and profiles); the user is told, in the language chosen,
// that the settings were not saved and, where a shipped copy is at hand,
// that the next start puts it in place.
TEST(LangIniFiles, ARemovedFileIsNotMadeAnewAndTheUserIsTold) {
  const QString shippedLang = QStringLiteral(ESCDESK_DATA_DIR "/lang.ini");
  const IniFile texts(shippedLang);
  auto text = [&](const char* key) { return texts.readString("common", key, "<missing>"); };
  const struct {
    const char* name;
    std::function<void(TfrmInterface&)> change;  // null: nothing changed
    bool chinese;                                // the language at the close
    bool shippedCopy;                            // a shipped lang.ini is at hand
  } rows[] = {
      {"English chosen", [](TfrmInterface& w) { w.English1->trigger(); }, false, true},
      {"a calculator field edited", [](TfrmInterface& w) { w.SpeedCalc()->SetCalcBoxText(1, "4321"); }, true,
       true},
      {"no shipped copy", [](TfrmInterface& w) { w.English1->trigger(); }, false, false},
      {"nothing changed", nullptr, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QTemporaryDir dir, shipped;
    ASSERT_TRUE(dir.isValid() && shipped.isValid());
    const QString lang = dir.filePath("lang.ini");
    ASSERT_TRUE(QFile::copy(shippedLang, lang));
    ASSERT_TRUE(QFile::setPermissions(lang, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml"),
                            dir.filePath("version_control.xml")));
    if (r.shippedCopy) {
      ASSERT_TRUE(QFile::copy(shippedLang, shipped.filePath("lang.ini")));
    }
    ScriptedPrompts prompts;
    WindowEnv env;
    env.dataDir = dir.path();
    env.shippedDir = shipped.path();
    env.prompts = &prompts;
    auto w = std::make_unique<TfrmInterface>(env);
    ASSERT_TRUE(w->Chinese1->isChecked());
    if (r.change) r.change(*w);
    ASSERT_TRUE(QFile::remove(lang));
    w.reset();

    EXPECT_FALSE(QFileInfo::exists(lang));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"version_control.xml"});
    if (!r.change) {
      EXPECT_EQ(prompts.count("message"), 0);
      continue;
    }
    ASSERT_EQ(prompts.count("message"), 1);
    const QString told = prompts.last("message").text;
    const char* prefix = r.chinese ? "chs" : "eng";
    const char* other = r.chinese ? "eng" : "chs";
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(lang))) << told.toStdString();
    EXPECT_TRUE(told.contains(text((prefix + std::string("langini_removed")).c_str()))) << told.toStdString();
    EXPECT_FALSE(told.contains(text((other + std::string("langini_removed")).c_str()))) << told.toStdString();
    EXPECT_EQ(told.contains(text((prefix + std::string("langini_restored")).c_str())), r.shippedCopy)
        << told.toStdString();
  }
}

// ulimit -f below the size of lang.ini: the save at exit fails with an
// error the user is told, the file stays and no temporary file is left.
TEST(LangIniFiles, ASaveOverAFileSizeLimitIsToldAndLeavesNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString lang = dir.filePath("lang.ini");
  QByteArray bytes = "[common]\r\nlang=1\r\nautoupdate=0\r\n";
  while (bytes.size() < 16384) bytes += "; a long comment line that fills the file past the limit\r\n";
  WriteAll(lang, bytes);
  ASSERT_TRUE(QFile::copy(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml"),
                          dir.filePath("version_control.xml")));
  ScriptedPrompts prompts;
  WindowEnv env;
  env.dataDir = dir.path();
  env.prompts = &prompts;
  auto w = std::make_unique<TfrmInterface>(env);
  w->English1->trigger();

  IgnoreFileSizeSignal();  // as the program does at its start
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  w.reset();
  ::setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(ReadAll(lang), bytes);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
      << "a temporary file was left";
  ASSERT_EQ(prompts.count("message"), 1);
  EXPECT_TRUE(prompts.last("message").text.contains(QDir::toNativeSeparators(lang)))
      << prompts.last("message").text.toStdString();
}

// A per-user version_control.xml that does not read: the box names it, in
// the language of lang.ini, and the shipped copy takes its place, so the
// next start is quiet; the user's file is kept.
TEST(VersionFile, AnUnreadableOneIsNamedAndReplacedByTheShippedOne) {
  const QByteArray good = ReadAll(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml"));
  const QByteArray noDatabase = "<VersionControl><Software><Version>V1</Version></Software></VersionControl>";
  const struct Row {
    const char* name;
    const char* lang;
    QByteArray users;    // "<none>": no file
    QByteArray shipped;  // "<none>": no shipped folder known
    const char* told;
    bool restored;
  } rows[] = {
      {"damaged, Chinese", "1", "<VersionControl><Soft", good, "无法读取版本文件", true},
      {"damaged, English", "0", "\xFF\xFE<\0V\0", good, "Cannot read the version file", true},
      {"no database version", "0", noDatabase, good, "Database/Version", true},
      {"missing", "0", "<none>", good, "Cannot read the version file", true},
      {"no shipped copy", "0", "<VersionControl>", "<none>", "could not take its place", false},
      {"no shipped copy, Chinese", "1", "<VersionControl>", "<none>", "无法换上随程序提供的版本文件：没有",
       false},
      {"the shipped one damaged too", "1", "<VersionControl>", "<Version", "无法换上", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QTemporaryDir dir, shipped;
    ASSERT_TRUE(dir.isValid() && shipped.isValid());
    WriteAll(dir.filePath("lang.ini"), QByteArray("[common]\r\nautoupdate=0\r\nlang=") + r.lang + "\r\n");
    const QString path = dir.filePath("version_control.xml");
    if (r.users != "<none>") WriteAll(path, r.users);
    if (r.shipped != "<none>") WriteAll(shipped.filePath("version_control.xml"), r.shipped);
    ScriptedPrompts prompts;
    WindowEnv env;
    env.dataDir = dir.path();
    env.shippedDir = r.shipped != "<none>" ? shipped.path() : QString();
    env.prompts = &prompts;
    auto w = std::make_unique<TfrmInterface>(env);
    ASSERT_EQ(prompts.count("message"), 1);
    const QString text = prompts.last("message").text;
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(r.told))) << text.toStdString();
    EXPECT_EQ(w->Updates->installed().program, r.restored ? "V4.0.4" : "") << text.toStdString();
    w.reset();

    const bool had = r.users != "<none>";
    EXPECT_EQ(ReadAll(path), r.restored ? good : r.users);
    EXPECT_EQ(QFileInfo::exists(path + ".bak.1"), r.restored && had);
    if (r.restored && had) {
      EXPECT_EQ(ReadAll(path + ".bak.1"), r.users);
      EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path + ".bak.1"))) << text.toStdString();
    }
    // The next start.
    w = std::make_unique<TfrmInterface>(env);
    EXPECT_EQ(prompts.count("message"), r.restored ? 1 : 2);
    w.reset();
  }
}

// A lang.ini or version file that is no file at all is refused without
// waiting on it, and the user is told why in the window's language (both
// languages for lang.ini, whose texts cannot be used).
TEST(RefusedFiles, AreSaidInTheWindowsLanguage) {
  const char* const folderChinese = "这是一个文件夹，不是文件";
  const char* const folderEnglish = "it is a folder, not a file";
  const char* const fifoChinese = "这是一个命名管道（FIFO），不是文件";
  const char* const fifoEnglish = "it is a named pipe (FIFO), not a file";
  enum class Refused { LangIni, VersionFile };
  const struct Row {
    const char* name;
    Refused refused;
    const char* lang;  // lang.ini's choice, when lang.ini is used
    std::vector<const char*> told;
    std::vector<const char*> notTold;
  } rows[] = {
      {"lang.ini a folder", Refused::LangIni, "", {folderChinese, folderEnglish}, {}},
      {"version file a FIFO, Chinese", Refused::VersionFile, "1", {fifoChinese}, {fifoEnglish}},
      {"version file a FIFO, English", Refused::VersionFile, "0", {fifoEnglish}, {fifoChinese}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lang = dir.filePath("lang.ini");
    const QString version = dir.filePath("version_control.xml");
    if (r.refused == Refused::LangIni) {
      ASSERT_TRUE(QDir(dir.path()).mkdir("lang.ini"));
      ASSERT_TRUE(QFile::copy(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml"), version));
    } else {
      WriteAll(lang, QByteArray("[common]\r\nautoupdate=0\r\nlang=") + r.lang + "\r\n");
      ASSERT_EQ(::mkfifo(QFile::encodeName(version).constData(), 0600), 0);
    }
    ScriptedPrompts prompts;
    WindowEnv env;
    env.dataDir = dir.path();
    env.prompts = &prompts;
    auto w = std::make_unique<TfrmInterface>(env);
    ASSERT_EQ(prompts.count("message"), 1);
    const QString text = prompts.last("message").text;
    for (const char* words : r.told)
      EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << text.toStdString();
    for (const char* words : r.notTold)
      EXPECT_FALSE(text.contains(QString::fromUtf8(words))) << text.toStdString();
  }
}

namespace {
// Plays a desktop that never activates the window.
class NoActivation : public QObject {
 public:
  int swallowed = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::ActivationChange && e->type() != QEvent::WindowActivate) return false;
    ++swallowed;
    return true;
  }
};

// A window over a lang.ini that turns the update checks off, not yet shown.
struct QuietWindow {
  QTemporaryDir dir;
  ScriptedPrompts prompts;
  std::unique_ptr<TfrmInterface> window;
  QuietWindow() {
    WriteAll(dir.filePath("lang.ini"), "[common]\r\nautoupdate=0\r\n");
    WindowEnv env;
    env.dataDir = dir.path();
    env.prompts = &prompts;
    window = std::make_unique<TfrmInterface>(env);
  }
};
}  // namespace

// Without a window manager nothing activates the window: the adapter search
// still runs once it is shown.
TEST(WindowFirstShow, RunsTheFirstActivationWorkWithoutAnActivation) {
  QuietWindow quiet;
  TfrmInterface& w = *quiet.window;
  NoActivation desktop;
  w.installEventFilter(&desktop);
  EXPECT_EQ(w.DeviceList, nullptr);
  w.show();
  EXPECT_TRUE(ServeUntil([&] { return w.DeviceList != nullptr; }));
  auto* list = w.DeviceList.get();
  w.hide();
  w.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.DeviceList.get(), list);
}

namespace {
// Notes whether the window's first paint came before the first activation
// work.
class FirstPaintWatch : public QObject {
 public:
  explicit FirstPaintWatch(TfrmInterface* window) : window_(window) { qApp->installEventFilter(this); }
  ~FirstPaintWatch() override { qApp->removeEventFilter(this); }
  bool painted = false;
  bool activatedBeforePaint = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && !painted && o->isWidgetType() &&
        (o == window_ || window_->isAncestorOf(static_cast<QWidget*>(o)))) {
      painted = true;
      activatedBeforePaint = window_->DeviceList != nullptr;
    }
    return false;
  }

 private:
  TfrmInterface* window_;
};

// Keeps a window from being exposed, as a desktop may a window started
// minimised.
class NoExpose : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Expose; }
};
}  // namespace

// The window is drawn before the update checks and the adapter search run,
// right after its first paint; a window that is never drawn still gets them.
TEST(WindowFirstShow, TheFirstActivationWorkFollowsTheFirstPaint) {
  for (const bool neverDrawn : {false, true}) {
    SCOPED_TRACE(neverDrawn ? "never drawn" : "drawn");
    QuietWindow quiet;
    TfrmInterface& w = *quiet.window;
    FirstPaintWatch watch(&w);
    NoExpose hidden;
    w.show();
    if (neverDrawn) {
      w.windowHandle()->installEventFilter(&hidden);
      EXPECT_TRUE(QTest::qWaitFor([&] { return w.DeviceList != nullptr; }, 5000));
      EXPECT_FALSE(watch.painted);
      continue;
    }
    ASSERT_TRUE(ServeUntil([&] { return watch.painted; }));
    EXPECT_FALSE(watch.activatedBeforePaint);
    // Posted by the first expose: no waiting for the latest time.
    for (int i = 0; i < 3 && !w.DeviceList; ++i) QCoreApplication::processEvents();
    EXPECT_NE(w.DeviceList, nullptr);
  }
}

// kill -TERM while a modal dialog is open: the dialog closes, then the
// window, and teardown saves the language switched to before.
TEST(WindowSignals, TerminationClosesInOrderAndSaves) {
  QTemporaryDir dir;
  WriteAll(dir.filePath("lang.ini"), "[common]\r\nlang=1\r\nautoupdate=0\r\n");
  ScriptedPrompts prompts;
  WindowEnv env;
  env.dataDir = dir.path();
  env.prompts = &prompts;
  auto w = std::make_unique<TfrmInterface>(env);
  TerminationSignals signalsIn;
  ASSERT_TRUE(signalsIn.active());
  QObject::connect(&signalsIn, &TerminationSignals::received, w.get(),
                   [&](int signal) { CloseForSignal(w.get(), signal); });
  w->show();
  w->English1->trigger();

  bool dialogReturned = false;
  QTimer::singleShot(0, w.get(), [&] {
    QDialog dialog(w.get());
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    dialog.exec();
    dialogReturned = true;
  });
  EXPECT_TRUE(ServeUntil([&] { return dialogReturned && !w->isVisible(); }));
  EXPECT_FALSE(w->ClosePending);
  w.reset();
  EXPECT_EQ(IniFile(dir.filePath("lang.ini")).readString("common", "lang", "?"), "0");
}

namespace {

// Whether the process has a handler of its own for the signal: the program
// is up and listens for termination signals.
bool Catches(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("SigCgt:"))
      return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

}  // namespace

// The program itself, ended by a termination signal while the save at its
// close cannot be made: the log says why, and the program ends instead of
// showing a box that waits for a click.
TEST(WindowSignals, ASignalEndsTheProgramWhateverTheSaveHasToSay) {
  const struct Row {
    const char* name;
    int signal;
    bool sizeLimit;      // a file-size limit stops the save; else lang.ini is removed
    std::string logged;  // part of the log
  } rows[] = {
      {"removed, SIGTERM", SIGTERM, false, "was removed"},
      {"removed, SIGINT", SIGINT, false, "was removed"},
      {"removed, SIGHUP", SIGHUP, false, "was removed"},
      {"over a file-size limit, SIGTERM", SIGTERM, true, std::strerror(EFBIG)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The program beside shipped data of its own: a lang.ini without the
    // keys the close writes, so that the close saves.
    ASSERT_TRUE(QDir(dir.path()).mkdir("shipped"));
    const QString program = dir.filePath("shipped/escdesk");
    if (::link(ESCDESK_PROGRAM, QFile::encodeName(program).constData()) != 0) {
      ASSERT_TRUE(QFile::copy(QStringLiteral(ESCDESK_PROGRAM), program));
    }
    WriteAll(dir.filePath("shipped/lang.ini"), "[common]\r\nautoupdate=0\r\n");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml"),
                            dir.filePath("shipped/version_control.xml")));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const qint64 pid = process.processId();
    for (int i = 0; i < 1500 && !Catches(pid, SIGTERM) && process.state() == QProcess::Running; ++i)
      QThread::msleep(20);
    ASSERT_TRUE(Catches(pid, SIGTERM)) << process.readAllStandardError().toStdString();

    const QString lang = dir.filePath("data/escdesk/lang.ini");
    const QByteArray before = ReadAll(lang);
    if (r.sizeLimit) {
      struct rlimit limit {};
      ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_FSIZE, nullptr, &limit), 0);
      limit.rlim_cur = before.size() + 8;
      ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_FSIZE, &limit, nullptr), 0);
    } else {
      ASSERT_TRUE(QFile::remove(lang));
    }
    ASSERT_EQ(::kill(pid_t(pid), r.signal), 0);
    // A bound for a hang only: the program ends well within it.
    const bool ended = process.waitForFinished(15000);
    if (!ended) {
      process.kill();
      process.waitForFinished(5000);
    }
    const QString log = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(ended) << "still running, waiting on a dialog:\n" << log.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(log.contains("saving lang.ini failed") && log.contains(QString::fromStdString(r.logged)))
        << log.toStdString();
    EXPECT_EQ(ReadAll(lang), r.sizeLimit ? before : QByteArray("<unreadable>"));
    EXPECT_EQ(QDir(dir.filePath("data/escdesk")).entryList({"*.escdesk-*"}, QDir::Files | QDir::Hidden),
              QStringList());
  }
}

namespace {

bool HasHan(const QString& text) {
  for (QChar c : text)
    if (c.script() == QChar::Script_Han || (c.unicode() >= 0x3000 && c.unicode() <= 0x303F) ||
        (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF))
      return true;
  return false;
}

// The texts a user sees in root: visible widgets and, for the main window,
// its menus.
QStringList VisibleTexts(QWidget* root) {
  QStringList texts{root->windowTitle()};
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || w->isWindow()) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) texts << g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w)) texts << e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    if (auto* t = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
  }
  if (auto* main = qobject_cast<TfrmInterface*>(root)) {
    for (QAction* top : main->MainMenu1->actions()) {
      if (!top->isVisible()) continue;
      texts << top->text();
      if (QMenu* m = top->menu())
        for (QAction* a : m->actions())
          if (a->isVisible()) texts << a->text();
    }
  }
  return texts;
}

}  // namespace

// Every page, menu and dialog of the demonstration, in both languages: no
// text key may be missing from the shipped lang.ini, no Chinese may show in
// the English window, and the dialogs have their texts and picture.
TEST(ShippedTexts, DemonstrationInBothLanguagesFindsEveryKey) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The shipped data as it lies in the user's folder.
  const QDir shipped(QStringLiteral(ESCDESK_DATA_DIR));
  QDirIterator files(shipped.path(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString rel = shipped.relativeFilePath(files.next());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath(rel)).absolutePath()));
    ASSERT_TRUE(QFile::copy(shipped.filePath(rel), dir.filePath(rel))) << rel.toStdString();
  }
  ScriptedPrompts prompts;
  IniLookupLog lookups;
  WindowEnv env;
  env.dataDir = dir.path();
  env.prompts = &prompts;
  env.langLookups = &lookups;
  auto w = std::make_unique<TfrmInterface>(env);
  TfrmInterface& win = *w;

  QStringList chineseShown;  // in the English window, with where
  // The data recorder page keeps its built-in captions in every language;
  // they are no lang.ini texts.
  const QStringList recorderTexts = VisibleTexts(win.Recorder());
  auto look = [&](QWidget* root, const QString& where) {
    if (!win.English1->isChecked()) return;
    for (const QString& t : VisibleTexts(root))
      if (HasHan(t) && !recorderTexts.contains(t)) chineseShown << where + ": " + t;
  };
  // Every page the navigation list offers now, and the help of each box.
  auto walkPages = [&](const QString& where) {
    for (int i = 0; i < win.ListBox1->count(); ++i) {
      NavItem* item = win.ListBox1->item(i);
      if (item->isHidden()) continue;
      win.ListBox1->setItemIndex(i);
      win.ListBoxItemClick(item);
      for (QWidget* box : win.Panel3->findChildren<QWidget*>()) {
        if (!box->isVisibleTo(&win) || !box->property("Tag").isValid()) continue;
        if (qobject_cast<QComboBox*>(box) || qobject_cast<QAbstractSpinBox*>(box) ||
            qobject_cast<QLineEdit*>(box) || qobject_cast<QSlider*>(box))
          win.itemEnterFocus(box);
      }
      look(&win, where + " / " + item->label()->text());
    }
  };

  for (QAction* language : {win.Chinese1, win.English1}) {
    language->trigger();
    const QString lang = language == win.English1 ? "English" : "Chinese";
    walkPages(lang);

    // Each supported device in the demonstration.
    const QList<QAction*> entries = win.Version1->actions();
    for (int i = 2; i < entries.size(); ++i) {
      if (!entries[i]->isVisible()) continue;
      entries[i]->trigger();
      ASSERT_TRUE(win.Demo1->isChecked());
      walkPages(lang + " / " + entries[i]->text());
      entries[i]->trigger();  // the checked entry again ends the mode
    }

    // Each device kind, the hidden ones included.
    for (QAction* kind : win.DeviceKindGroup->actions()) {
      kind->trigger();
      walkPages(lang + " / " + kind->text());
    }
    win.ESCSpeedController1->trigger();

    // Menu entries that open dialogs or ask for files (answered "cancel");
    // the update checks would reach the network and are left out.
    for (QAction* a : {win.Export1, win.Import1, win.Print1, win.History1, win.Help2}) a->trigger();

    // The dialogs.
    bool aboutShown = false;
    prompts.dialogs.push_back([&](QDialog* d) {
      auto* about = qobject_cast<TfrmAbout*>(d);
      EXPECT_NE(about, nullptr);
      if (!about) return int(QDialog::Rejected);
      aboutShown = true;
      for (const QString& text : {about->Text2->text(), about->Button1->text(), about->Button2->text()})
        EXPECT_FALSE(text.isEmpty()) << lang.toStdString();
      EXPECT_FALSE(about->LogoImage->pixmap().isNull()) << lang.toStdString();
      EXPECT_FALSE(about->Text1->text().isEmpty());
      EXPECT_FALSE(about->Text3->text().isEmpty());
      look(about, lang + " / about box");
      return int(QDialog::Accepted);
    });
    win.About1Click();
    EXPECT_TRUE(aboutShown);
    win.ReportMessage(QStringLiteral("x"), 1);
    ASSERT_NE(win.InfoForm, nullptr);
    look(win.InfoForm, lang + " / information dialog");
    EXPECT_EQ(HasHan(win.InfoForm->windowTitle()), language == win.Chinese1);
    EXPECT_EQ(HasHan(win.InfoForm->btnOk->text()), language == win.Chinese1);
    look(win.OpenProgress(100), lang + " / progress dialog");
    win.FreeProgress();
  }
  EXPECT_FALSE(win.imgLogo->pixmap().isNull());
  w.reset();

  // Keys of section common the file lacks; in the profiles, a text one
  // language has and the other lacks.
  QStringList missing;
  QHash<QString, bool> profileFound;
  for (const IniLookupLog::Lookup& l : lookups.lookups()) {
    if (l.section.compare("common", Qt::CaseInsensitive) == 0) {
      if (!l.found) missing << l.key;
    } else {
      profileFound.insert(l.section + "|" + l.key, l.found);
    }
  }
  static const QRegularExpression pair("^(.*_)([ce])(name|help|value|unit|unit1|unit2|detail)$");
  for (auto it = profileFound.cbegin(); it != profileFound.cend(); ++it) {
    const QRegularExpressionMatch m = pair.match(it.key());
    if (!m.hasMatch() || m.captured(2) != "c") continue;
    const QString other = m.captured(1) + "e" + m.captured(3);
    if (profileFound.contains(other) && profileFound.value(other) != it.value())
      missing << it.key() + " / " + other;
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
  EXPECT_TRUE(chineseShown.isEmpty()) << chineseShown.join("\n").toStdString();
  EXPECT_GT(lookups.lookups().size(), 300u);
}
