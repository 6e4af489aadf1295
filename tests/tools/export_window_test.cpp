// Export and import through the real window against the simulated devices:
// what a write sends after an import is what the export saw.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "app/IniFile.h"
#include "app/TfrmInfo.h"
#include "app/TfrmInterface.h"
#include "params/ItemControls.h"
#include "params/PagePlan.h"
#include "params/Profile.h"
#include "sim/PersonaWindow.h"
#include "tools/SettingsFile.h"

namespace {

class ExportWindowTest : public PersonaWindowTest<> {
 protected:
  void open(PersonaKind kind) {
    w.reset();
    plugPersona(kind);
    ASSERT_TRUE(copyShippedLang());
    w = std::make_unique<TfrmInterface>(env());
    w->Timer1->stop();
    w->HidCtlDeviceArrival();
    w->Timer1Timer();
    ASSERT_TRUE(w->DeviceIdentified);
  }
  std::vector<uint8_t> collected() {
    w->CollectDeviceSettings();
    return std::vector<uint8_t>(w->SettingsBlock + w->BlockWriteStart,
                                w->SettingsBlock + w->BlockWriteStart + w->BlockWriteLength);
  }
  // Moves every enabled item away from what it shows.
  int changeEverything() {
    int changed = 0;
    for (const ExportedItem& it : w->SnapshotItems().items) {
      const QString n = QString::number(it.index);
      QWidget* e = w->findChild<QWidget*>("eItem" + n);
      if (auto* cb = qobject_cast<QComboBox*>(w->findChild<QWidget*>("cbItem" + n)); cb && cb->isEnabled() &&
                                                                                 cb->count() > 1) {
        cb->setCurrentIndex((cb->currentIndex() + 1) % cb->count());
        ++changed;
      }
      if (auto* bar = qobject_cast<TrackBar*>(e); bar && bar->isEnabled()) {
        bar->setDoubleValue(bar->doubleValue() == bar->minimumValue() ? bar->maximumValue() : bar->minimumValue());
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
};

}  // namespace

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
    EXPECT_TRUE(bytes.contains("[" + persona->controller().toUtf8() + " " + persona->hardware().toUtf8() + " " +
                               persona->firmware().toUtf8() + "]\r\n"));

    EXPECT_GT(changeEverything(), 0);
    {
      // Collecting writes into the window's block: look, then put it back.
      std::vector<uint8_t> keep(std::begin(w->SettingsBlock), std::end(w->SettingsBlock));
      EXPECT_NE(collected(), shown);
      std::copy(keep.begin(), keep.end(), std::begin(w->SettingsBlock));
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
    EXPECT_EQ(std::vector<uint8_t>(now.begin() + l.BlockWriteStart, now.begin() + l.BlockWriteStart + l.BlockWriteLength),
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
  const QString section = SettingsSectionName(persona->controller(), persona->hardware(), persona->firmware());
  const ExportSnapshot s = w->SnapshotItems();
  const ExportedItem& first = s.items.front();
  ini.writeString(section, QString::number(first.index + 1), "99");
  ASSERT_TRUE(ini.save());
  const std::vector<uint8_t> before = collected();
  prompts.files = {file()};
  w->Import1Click();
  EXPECT_EQ(prompts.count("dialog"), 1);
  EXPECT_TRUE(prompts.last("dialog").text.contains(QString::number(first.index + 1) + ".[" + first.caption + "]"));
  EXPECT_EQ(collected(), before);
}
