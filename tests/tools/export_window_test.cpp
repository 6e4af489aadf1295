// Export and import through the real window against the simulated devices:
// what a write sends after an import is what the export saw.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>

#include "app/IniFile.h"
#include "app/RegularFile.h"
#include "app/TfrmInfo.h"
#include "app/TfrmInterface.h"
#include "device/Frames.h"
#include "params/ItemControls.h"
#include "params/PagePlan.h"
#include "params/Profile.h"
#include "sim/PersonaWindow.h"
#include "tools/SettingsFile.h"

namespace {

// Airplanes are read only after a factory default, which here restores the
// memory the test chose.
class RestoringPersona : public Persona {
 public:
  using Persona::Persona;
  std::vector<uint8_t> restore;
  std::optional<std::vector<frames::Frame>> command(uint8_t code, const frames::Frame& request) override {
    if (code == frames::CmdFactoryDefault && !restore.empty()) {
      block(currentMode()) = restore;
      const frames::DeviceKind kind{request.front(), request.back()};
      return std::vector<frames::Frame>{frames::ShortFrame(kind, frames::ReplyAccept)};
    }
    return Persona::command(code, request);
  }
};

class ExportWindowTest : public PersonaWindowTest<RestoringPersona> {
 protected:
  void open(PersonaKind kind) {
    w.reset();
    plugPersona(kind);
    prompts.defaultReplace = true;  // the tests export over their own earlier files
    ASSERT_NO_FATAL_FAILURE(openWindow());
    identify();
  }
  std::vector<uint8_t> collected() {
    w->CollectDeviceSettings();
    return std::vector<uint8_t>(
        w->Session.SettingsBlock + w->Session.Layout.BlockWriteStart,
        w->Session.SettingsBlock + w->Session.Layout.BlockWriteStart + w->Session.Layout.BlockWriteLength);
  }
  // Moves every enabled item away from what it shows.
  int changeEverything() {
    int changed = 0;
    for (const ExportedItem& it : w->SnapshotItems().items) {
      const QString n = QString::number(it.index);
      QWidget* e = w->findChild<QWidget*>("eItem" + n);
      if (auto* cb = qobject_cast<QComboBox*>(w->findChild<QWidget*>("cbItem" + n));
          cb && cb->isEnabled() && cb->count() > 1) {
        cb->setCurrentIndex((cb->currentIndex() + 1) % cb->count());
        ++changed;
      }
      if (auto* bar = qobject_cast<TrackBar*>(e); bar && bar->isEnabled()) {
        bar->setDoubleValue(bar->doubleValue() == bar->minimumValue() ? bar->maximumValue()
                                                                      : bar->minimumValue());
        ++changed;
      } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(e)) {
        spin->setValue(spin->value() == spin->minimum() ? spin->maximum() : spin->minimum());
        ++changed;
      } else if (auto* hex = qobject_cast<QLineEdit*>(e); hex && it.hasHex && !hex->text().isEmpty()) {
        QString t = hex->text();
        t[0] = t[0] == QLatin1Char('F') ? QLatin1Char('0') : QLatin1Char('F');
        hex->setText(t);
        ++changed;
      }
    }
    return changed;
  }
  QString file() const { return dir.filePath("settings.txt"); }

  // Puts memory in the device's running mode and has the window read it.
  // Airplanes are read after a factory default, which here restores it.
  void readMemory(const std::vector<uint8_t>& memory) {
    if (persona->family() == DeviceFamily::FamilyAirplane) {
      persona->restore = memory;
      w->btnDefaultClick();
      persona->restore.clear();
    } else {
      persona->block(persona->currentMode()) = memory;
      w->btnConnectClick();  // off and on again: the next tick reads anew
      w->btnConnectClick();
      w->Timer1Timer();
    }
    settle();
  }
  std::vector<uint8_t> deviceWritten() const {
    const BlockLayout l = persona->layout();
    const auto& now = persona->block(persona->currentMode());
    return std::vector<uint8_t>(now.begin() + l.BlockWriteStart,
                                now.begin() + l.BlockWriteStart + l.BlockWriteLength);
  }
  void exportTo(const QString& path) {
    prompts.files = {path};
    w->Export1Click();
  }
  void importFrom(const QString& path) {
    prompts.files = {path};
    w->Import1Click();
  }
};

}  // namespace

// A value the widgets cannot show exactly is kept as the device's bytes;
// the export carries that value (the file is the user's backup), and the
// import of the same value keeps it: export -> import -> write gives the
// device its own block back, byte for byte, in every layout family.
TEST_F(ExportWindowTest, KeptValuesSurviveExportImportWrite) {
  const struct Row {
    const char* what;
    PersonaKind kind;
    std::function<void(std::vector<uint8_t>& b, const BlockLayout& l)> put;
  } rows[] = {
      {"option past the airplane table", PersonaKind::AirplaneTableA,
       [](auto& b, const BlockLayout& l) { b[l.BlockValues + 0] = 3; }},
      {"option past the airplane table", PersonaKind::AirplaneTableB,
       [](auto& b, const BlockLayout& l) { b[l.BlockValues + 7] = 3; }},
      {"drag brake past its list", PersonaKind::CarLarge,
       [](auto& b, const BlockLayout& l) {
         b[l.BlockMax + 1] = 3;
         b[l.BlockValues + 1] = 4;
       }},
      {"brake force past the track bar", PersonaKind::CarLarge,
       [](auto& b, const BlockLayout& l) { b[l.BlockValues + 9] = 150; }},
      {"initial brake past the track bar", PersonaKind::CarLarge,
       [](auto& b, const BlockLayout& l) { b[l.BlockValues + 10] = 12; }},
      {"mode name that is no text", PersonaKind::CarLarge,
       [](auto& b, const BlockLayout& l) { std::fill_n(b.begin() + l.BlockWriteStart + 1, 15, 0xFF); }},
      {"mode name with blanks round it", PersonaKind::Standard,
       [](auto& b, const BlockLayout& l) {
         const char name[] = "  Race    \n  x ";
         std::copy_n(name, 15, b.begin() + l.BlockWriteStart + 1);
       }},
      {"throttle response past the track bar", PersonaKind::V4,
       [](auto& b, const BlockLayout& l) { b[l.BlockValues + 3] = 200; }},
      {"mode the selector cannot show", PersonaKind::V4,
       [](auto& b, const BlockLayout& l) { b[l.BlockWriteStart] = 9; }},
      {"custom value past the device's limits", PersonaKind::Standard,
       [](auto& b, const BlockLayout& l) {
         b[l.BlockValues + 1] = 3;  // the custom entry
         b[l.BlockValues + 16 + 2] = 0xFF;
         b[l.BlockValues + 16 + 3] = 0xFF;
       }},
      {"option below the stored offset", PersonaKind::V4,
       [](auto& b, const BlockLayout& l) { b[l.BlockValues + 0] = 0; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(PersonaName(r.kind)) + ": " + r.what);
    open(r.kind);
    std::vector<uint8_t> memory = persona->block(persona->currentMode());
    const BlockLayout l = persona->layout();
    r.put(memory, l);
    readMemory(memory);
    ASSERT_TRUE(w->Session.DeviceIdentified);
    const std::vector<uint8_t> device(memory.begin() + l.BlockWriteStart,
                                      memory.begin() + l.BlockWriteStart + l.BlockWriteLength);
    // The value is one the widgets cannot show: a plain write keeps it.
    ASSERT_EQ(collected(), device);

    exportTo(file());
    const int dialogs = prompts.count("dialog");
    importFrom(file());
    EXPECT_EQ(prompts.count("dialog"), dialogs) << prompts.last("dialog").text.toStdString();
    w->btnUpdateClick();
    EXPECT_EQ(prompts.last("dialog").text, w->ResultText("setting_succ"));
    EXPECT_EQ(deviceWritten(), device);
    // And a second export is the first one: the file is a stable backup.
    exportTo(file() + ".again");
    QFile a(file()), b(file() + ".again");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
  }
}

// The section is named by the identity as it stands, blanks and all: the
// demonstration (no hardware or firmware text) and a device whose firmware
// text is empty import their own exports.
TEST_F(ExportWindowTest, ExportOfAnEmptyIdentityPartImports) {
  open(PersonaKind::CarLarge);
  w->Session.FirmwareVersion.clear();
  exportTo(file());
  const int dialogs = prompts.count("dialog");
  importFrom(file());
  EXPECT_EQ(prompts.count("dialog"), dialogs) << prompts.last("dialog").text.toStdString();

  // The demonstration runs without a device.
  w.reset();
  unplugLast();
  w = std::make_unique<TfrmInterface>(env());
  w->Timer1->stop();
  std::vector<QAction*> entries;
  for (QAction* a : w->Version1->actions())
    if (a->property("Tag").toInt() >= 3 && a->isVisible()) entries.push_back(a);
  ASSERT_FALSE(entries.empty());
  for (QAction* entry : entries) {
    SCOPED_TRACE(entry->property("Hint").toString().toStdString());
    entry->trigger();
    settle();
    ASSERT_TRUE(w->Demo1->isChecked());
    if (w->Session.Profile.tabCount < 1) continue;
    exportTo(file());
    const ExportSnapshot before = w->SnapshotItems();
    const int shown = prompts.count("dialog");
    importFrom(file());
    EXPECT_EQ(prompts.count("dialog"), shown) << prompts.last("dialog").text.toStdString();
    EXPECT_EQ(BuildSettingsFile(w->SnapshotItems(), ExportTexts(), 30, 3),
              BuildSettingsFile(before, ExportTexts(), 30, 3));
  }
}

// A file that is no settings file says why, not "another version".
TEST_F(ExportWindowTest, ImportRefusesWhatIsNoSettingsFileWithItsReason) {
  open(PersonaKind::Standard);
  exportTo(file());
  QFile f(file());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray exported = f.readAll();
  f.close();
  auto write = [&](const char* name, const QByteArray& bytes) {
    QFile out(dir.filePath(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return dir.filePath(name);
  };
  const QString text = QString::fromUtf8(exported);
  QByteArray utf16("\xFF\xFE");
  utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  QByteArray utf16NoMark(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  const QString fifo = dir.filePath("fifo.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString huge = write("huge.txt", exported);
  ASSERT_TRUE(QFile(huge).resize(kPickedFileMaxBytes + 1));  // sparse
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
  const struct {
    QString path;
    const char* chinese;
    const char* english;
  } rows[] = {
      {write("empty.txt", ""), "文件是空的", "the file is empty"},
      {write("utf16.txt", utf16), "这是 UTF-16 文本", "the file is UTF-16 text"},
      {write("utf16nomark.txt", utf16NoMark), "这是 UTF-16 文本", "the file is UTF-16 text"},
      {write("binary.txt", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), "文件不是文本（第 8 字节",
       "the file is not text (byte 8"},
      // Moved away since it was chosen.
      {dir.filePath("gone.txt"), "没有这个文件", "there is no such file"},
      // Neither waits for a writer nor reads without end.
      {fifo, "这是一个命名管道（FIFO）", "it is a named pipe (FIFO)"},
      {QStringLiteral("/dev/zero"), "这是一个设备，不是文件", "it is a device, not a file"},
      {dir.filePath("folder.txt"), "这是一个文件夹，不是文件", "it is a folder, not a file"},
      {huge, "67108865 字节", "67108865 bytes"},
  };
  for (QAction* language : {w->Chinese1, w->English1}) {
    language->trigger();
    settle();  // the pages in that language
    const bool chinese = language == w->Chinese1;
    changeEverything();
    const std::vector<uint8_t> edited = collected();
    for (const auto& r : rows) {
      SCOPED_TRACE(r.path.toStdString() + (chinese ? " in Chinese" : " in English"));
      const int dialogs = prompts.count("dialog");
      importFrom(r.path);
      ASSERT_EQ(prompts.count("dialog"), dialogs + 1);
      const QString said = prompts.last("dialog").text;
      EXPECT_TRUE(said.startsWith(QDir::toNativeSeparators(r.path) + ": ")) << said.toStdString();
      EXPECT_TRUE(said.contains(QString::fromUtf8(chinese ? r.chinese : r.english))) << said.toStdString();
      EXPECT_FALSE(said.contains(w->LangIni->readString("common", w->LangKey("importerror"), "?")));
      EXPECT_EQ(collected(), edited);
    }
  }
}

// A name longer than the device's 15 bytes: the box shows what a write
// stores, and the log says so in the window's language.
TEST_F(ExportWindowTest, ImportedLongNameShowsWhatIsWritten) {
  const struct {
    PersonaKind kind;
    bool chinese;
    const char* said;
  } rows[] = {
      {PersonaKind::CarLarge, false,
       "The imported name \"Weekend race 周末赛\" is longer than the device's 15 bytes; \"Weekend race\" is "
       "written."},
      {PersonaKind::Standard, true,
       "导入的名称“Weekend race 周末赛”超过电调的 15 字节，写入的是“Weekend race”。"},
  };
  for (const auto& r : rows) {
    const PersonaKind kind = r.kind;
    SCOPED_TRACE(PersonaName(kind));
    open(kind);
    (r.chinese ? w->Chinese1 : w->English1)->trigger();
    settle();
    exportTo(file());
    IniFile ini(file());
    const QString section =
        SettingsSectionName(persona->controller(), persona->hardware(), persona->firmware());
    const QString name = QString::fromUtf8("Weekend race 周末赛");  // 22 bytes
    ini.writeString(section, "name", name);
    ASSERT_TRUE(ini.save());
    importFrom(file());
    const QString written = QString::fromUtf8("Weekend race");  // a character is never cut in two
    EXPECT_EQ(w->PageItems.nameBox()->text(), written);
    EXPECT_TRUE(w->eMessage->toPlainText().contains(QString::fromUtf8(r.said)))
        << w->eMessage->toPlainText().toStdString();
    w->btnUpdateClick();
    const BlockLayout l = persona->layout();
    const auto& now = persona->block(persona->currentMode());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(now.data()) + l.BlockWriteStart + 1, 15),
              QByteArray("Weekend race   "));
  }
}

// A name line that is not UTF-8 (a file edited in another encoding) has no
// text to take: the device's name stays, bytes and all, and the import says
// so as for any value that does not fit.
TEST_F(ExportWindowTest, ImportedNameThatIsNoUtf8KeepsTheDevicesName) {
  const struct Row {
    const char* what;
    PersonaKind kind;
    QByteArray deviceName;  // 15 bytes
    QByteArray fileName;    // the bytes of the file's name line
    bool english = false;
  } rows[] = {
      {"GBK", PersonaKind::CarLarge, QByteArray("Club run       "), QByteArray("\xD6\xDC\xC4\xA9\xC8\xFC")},
      {"GBK, device name no text", PersonaKind::CarLarge, QByteArray(15, '\xFF'),
       QByteArray("\xD6\xDC\xC4\xA9\xC8\xFC")},
      {"surrogate, English", PersonaKind::Standard, QByteArray("Lake           "),
       QByteArray("Pond \xED\xA0\x80"), true},
      {"overlong", PersonaKind::Standard, QByteArray("Lake           "), QByteArray("\xC0\xAF")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open(r.kind);
    if (r.english) {
      w->English1->trigger();
      settle();
    }
    const BlockLayout l = persona->layout();
    std::vector<uint8_t> memory = persona->block(persona->currentMode());
    std::copy_n(r.deviceName.constData(), 15, memory.begin() + l.BlockWriteStart + 1);
    readMemory(memory);
    ASSERT_TRUE(w->Session.DeviceIdentified);
    const std::vector<uint8_t> device(memory.begin() + l.BlockWriteStart,
                                      memory.begin() + l.BlockWriteStart + l.BlockWriteLength);
    const QString shown = w->PageItems.nameBox()->text();

    exportTo(file());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf("\r\nname=");
    ASSERT_GE(at, 0);
    const qsizetype end = bytes.indexOf("\r\n", at + 2);
    bytes.replace(at + 7, end - at - 7, r.fileName);
    f.resize(0);
    f.write(bytes);
    f.close();

    prompts.calls.clear();
    importFrom(file());
    EXPECT_EQ(w->PageItems.nameBox()->text(), shown);
    ASSERT_EQ(prompts.count("dialog"), 1);
    const QString said = prompts.last("dialog").text;
    // The list stands apart from the text, whose blank lang.ini trims.
    EXPECT_TRUE(said.startsWith(w->LangIni->readString("common", w->LangKey("importrefused"), "?") + "\n[" +
                                w->LangIni->readString("common", w->LangKey("lName"), "?") + "]"))
        << said.toStdString();
    w->btnUpdateClick();
    EXPECT_EQ(prompts.last("dialog").text, w->ResultText("setting_succ"));
    EXPECT_EQ(deviceWritten(), device);
  }
}

TEST_F(ExportWindowTest, ExportChangeImportWriteGivesTheExportedState) {
  for (PersonaKind kind : {PersonaKind::AirplaneTableA, PersonaKind::AirplaneTableB, PersonaKind::CarLarge,
                           PersonaKind::V4, PersonaKind::Standard}) {
    SCOPED_TRACE(PersonaName(kind));
    open(kind);
    const std::vector<uint8_t> shown = collected();
    prompts.files = {file()};
    w->Export1Click();
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("[" + persona->controller().toUtf8() + " " + persona->hardware().toUtf8() +
                               " " + persona->firmware().toUtf8() + "]\r\n"));

    EXPECT_GT(changeEverything(), 0);
    {
      // Collecting writes into the window's block: look, then put it back.
      std::vector<uint8_t> keep(std::begin(w->Session.SettingsBlock), std::end(w->Session.SettingsBlock));
      EXPECT_NE(collected(), shown);
      std::copy(keep.begin(), keep.end(), std::begin(w->Session.SettingsBlock));
    }

    const int dialogs = prompts.count("dialog");
    prompts.files = {file()};
    w->Import1Click();
    EXPECT_EQ(prompts.count("dialog"), dialogs) << prompts.last("dialog").text.toStdString();
    EXPECT_EQ(collected(), shown);

    // And the device gets exactly that.
    w->btnUpdateClick();
    EXPECT_EQ(prompts.last("dialog").text, w->ResultText("setting_succ"));
    const BlockLayout l = persona->layout();
    const auto& now = persona->block(persona->currentMode());
    EXPECT_EQ(std::vector<uint8_t>(now.begin() + l.BlockWriteStart,
                                   now.begin() + l.BlockWriteStart + l.BlockWriteLength),
              shown);
    QFile::remove(file());
  }
}

TEST_F(ExportWindowTest, AnotherFirmwaresFileChangesNothing) {
  open(PersonaKind::Standard);
  prompts.files = {file()};
  w->Export1Click();
  QFile f(file());
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  bytes.replace("[BOAT_ESC BT-200 1.5]", "[BOAT_ESC BT-200 1.6]");
  f.resize(0);
  f.write(bytes);
  f.close();
  changeEverything();
  const std::vector<uint8_t> edited = collected();
  prompts.files = {file()};
  w->Import1Click();
  EXPECT_EQ(prompts.last("dialog").text, w->LangIni->readString("common", w->LangKey("importerror"), "?"));
  EXPECT_EQ(collected(), edited);
}

TEST_F(ExportWindowTest, CancelAndFailedSaveKeepTheFile) {
  open(PersonaKind::Standard);
  QFile f(file());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("old contents");
  f.close();
  prompts.files = {QString()};  // cancelled
  w->Export1Click();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "old contents");
  f.close();
  // A folder that cannot take the temporary file: the error is shown and
  // nothing is written.
  prompts.files = {dir.filePath("no/such/folder/x.txt")};
  w->Export1Click();
  EXPECT_EQ(prompts.count("message"), 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/x.txt")));
}

TEST_F(ExportWindowTest, ImportedValuesOutOfRangeAreListedOnce) {
  open(PersonaKind::Standard);
  prompts.files = {file()};
  w->Export1Click();
  IniFile ini(file());
  const QString section =
      SettingsSectionName(persona->controller(), persona->hardware(), persona->firmware());
  const ExportSnapshot s = w->SnapshotItems();
  const ExportedItem& first = s.items.front();
  ini.writeString(section, QString::number(first.index + 1), "99");
  ASSERT_TRUE(ini.save());
  const std::vector<uint8_t> before = collected();
  prompts.files = {file()};
  w->Import1Click();
  EXPECT_EQ(prompts.count("dialog"), 1);
  EXPECT_TRUE(
      prompts.last("dialog").text.contains(QString::number(first.index + 1) + ".[" + first.caption + "]"));
  EXPECT_EQ(collected(), before);
}
