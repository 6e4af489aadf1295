// The window's database choice and firmware list: against the simulated
// personas with and without the sample database, and directly on hand-made
// databases.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "sim/ParamDbBuilder.h"
#include "sim/PersonaWindow.h"
#include "sim/Personas.h"
#include "sim/ScriptedPrompts.h"
#include "sim/SimDevice.h"
#include "sim/VirtualClock.h"

namespace {

QStringList Entries(const QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

class FirmwareWindowTest : public PersonaWindowTest<> {
 protected:
  // A window with the shipped lang.ini; with a persona, one adapter with
  // the persona behind it, the device kind chosen by menuClick.
  void open(std::optional<PersonaKind> kind = std::nullopt, void (TfrmInterface::*menuClick)() = nullptr) {
    w.reset();
    if (kind)
      plugPersona(*kind);
    else
      unplugLast();
    ASSERT_NO_FATAL_FAILURE(openWindow({.menuClick = menuClick}));
    if (kind) arrive();
  }
  void setIdentity(const QString& controller, const QString& hardware, const QString& firmware,
                   const QString& display = QString()) {
    w->Session.ControllerName = controller;
    w->Session.HardwareVersion = hardware;
    w->Session.FirmwareVersion = firmware;
    w->Session.DisplayVersion = display;
  }
  QString versionText() const { return w->LangIni->readString("common", w->LangKey("Version"), QString()); }
};

}  // namespace

// The road: identified and read, the write and default buttons work only
// when the database lists the device (and its settings were read and its
// profile has pages); the upgrade offers the versions of the device's batch.
TEST_F(FirmwareWindowTest, DeviceButtonsFollowTheSampleDatabase) {
  struct Row {
    PersonaKind kind;
    void (TfrmInterface::*menuClick)();
    bool database;
    bool deviceButtons;
    QStringList offered;  // newest first
  } rows[] = {
      {PersonaKind::Standard, nullptr, true, true, {"1.6", "1.5"}},
      {PersonaKind::CarLarge, nullptr, true, true, {"3.1.1", "3.1.0"}},
      {PersonaKind::V4, nullptr, true, true, {"4.3", "4.2"}},
      {PersonaKind::MotorChecker, &TfrmInterface::MotorChecker1Click, true, true, {"1.1", "1.0"}},
      // Not read at connection: nothing to write back.
      {PersonaKind::AirplaneTableA, nullptr, true, false, {"1.03", "1.02"}},
      {PersonaKind::Standard, nullptr, false, false, {}},
      {PersonaKind::CarLarge, nullptr, false, false, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(PersonaName(r.kind)) + (r.database ? " with" : " without") + " database");
    QFile::remove(dir.filePath("sample_settings.db3"));
    if (r.database) {
      ASSERT_FALSE(SampleDatabase().write(dir.path(), kSamplePrefix).isEmpty());
    }
    open(r.kind, r.menuClick);
    w->Timer1Timer();
    ASSERT_TRUE(w->Session.DeviceIdentified);

    EXPECT_EQ(w->DatabaseFile, r.database ? dir.filePath("sample_settings.db3") : QString());
    EXPECT_EQ(w->lVersion->text().isEmpty(), !r.database);
    EXPECT_EQ(w->eController->text(), persona->controller());
    EXPECT_EQ(w->eHardware->text(), persona->hardware());
    EXPECT_EQ(w->eFirmware->text(), persona->firmware());
    EXPECT_EQ(Entries(w->cbFirmware), r.offered);
    EXPECT_EQ(w->btnUpgrade->isEnabled(), !r.offered.isEmpty());
    EXPECT_EQ(w->btnUpdate->isEnabled(), r.deviceButtons);
    EXPECT_EQ(w->btnDefault->isEnabled(), r.deviceButtons);
    EXPECT_EQ(w->Circle2->lit(), r.database && w->Session.SettingsValid);
    EXPECT_TRUE(w->Circle1->lit());

    // The buttons as the user clicks them.
    w->btnUpdate->click();
    EXPECT_EQ(persona->writes, r.deviceButtons ? 1 : 0);
    w->btnDefault->click();
    EXPECT_EQ(persona->defaults, r.deviceButtons ? 1 : 0);
  }
}

// A good read belongs to the connection it was made on: a device identified
// later that is not read at connection must not inherit it, or its write
// would send a block it never filled.
TEST_F(FirmwareWindowTest, AnEarlierReadDoesNotEnableTheButtonsOfTheNextDevice) {
  ASSERT_FALSE(SampleDatabase().write(dir.path(), kSamplePrefix).isEmpty());
  open(PersonaKind::Standard);
  w->Timer1Timer();
  ASSERT_TRUE(w->Session.SettingsValid);
  ASSERT_TRUE(w->btnUpdate->isEnabled());

  // Another device behind the same adapter; the next tick identifies it.
  persona = std::make_unique<Persona>(PersonaKind::AirplaneTableA);
  persona->attach(*dev);
  w->Session.KindChanged = true;
  w->Timer1Timer();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  ASSERT_EQ(w->Session.ControllerName, persona->controller());
  EXPECT_FALSE(w->Session.SettingsValid);
  EXPECT_FALSE(w->Circle2->lit());
  EXPECT_FALSE(w->btnUpdate->isEnabled());
  EXPECT_FALSE(w->btnDefault->isEnabled());
  EXPECT_TRUE(w->btnUpgrade->isEnabled());  // the database still offers versions
}

// The channel module in a multi-channel mode fills the multi-channel page;
// it never upgrades itself from there.
TEST_F(FirmwareWindowTest, ChannelModuleInMultiChannelModeCannotUpgradeItself) {
  ASSERT_FALSE(SampleDatabase().write(dir.path(), kSamplePrefix).isEmpty());
  open(PersonaKind::ChannelModule, &TfrmInterface::VORTELIN3Click);
  w->Timer1Timer();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  EXPECT_EQ(w->tbController->text(), persona->controller());
  EXPECT_EQ(w->tbHardware->text(), persona->hardware());
  EXPECT_EQ(w->tbFirmware->text(), persona->firmware());  // its display version is not shown
  EXPECT_EQ(Entries(w->scbFirmware), (QStringList{"1.4", "1.3"}));
  EXPECT_TRUE(w->scbFirmware->isEnabled());
  EXPECT_FALSE(w->btnUpgrade2->isEnabled());
  EXPECT_TRUE(w->eController->text().isEmpty());
  EXPECT_EQ(w->cbFirmware->count(), 0);

  // Any other controller behind the module may be upgraded.
  setIdentity("ESC_X", "VT-8CH", "1.3");
  const QString db = ParamDbBuilder()
                         .software("ESC_X", "VT-8CH", "1.3")
                         .batch("ESC_X", "VT-8CH", {{"1.3"}})
                         .write(dir.path(), "x");
  w->DatabaseFile = db;
  w->FillFirmwareList();
  EXPECT_EQ(Entries(w->scbFirmware), QStringList{"1.3"});
  EXPECT_TRUE(w->btnUpgrade2->isEnabled());
}

TEST_F(FirmwareWindowTest, SelectDatabaseSetsTheFileAndTheVersionLabel) {
  const QString boat = ParamDbBuilder().dbVersion("2023-05-16").splash("BOAT_ESC").write(dir.path(), "a");
  const QString car = ParamDbBuilder().dbVersion("V12").splash("CAR_ESC").write(dir.path(), "b");
  ASSERT_FALSE(boat.isEmpty());
  ASSERT_FALSE(car.isEmpty());
  open();
  w->DatabaseVersion = "2023-06-01";
  struct Row {
    const char* controller;
    bool chinese;
    const char* shown;  // after the Version text and a blank; null: label empty
    QString file;
  } rows[] = {
      {"BOAT_ESC", true, "2023-06-01", boat}, {"BOAT_ESC", false, "06-01-2023", boat},
      {"CAR_ESC", true, "V12", car},          {"CAR_ESC", false, "V12", car},
      {"MOTOR_CHECKER", false, nullptr, car},  // none lists it: the earlier choice stays
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.controller) + (r.chinese ? " chs" : " eng"));
    (r.chinese ? w->Chinese1 : w->English1)->setChecked(true);
    ASSERT_FALSE(versionText().isEmpty());
    w->lVersion->setText("before");
    w->Session.ControllerName = r.controller;
    w->SelectDatabase();
    EXPECT_EQ(w->lVersion->text(), r.shown ? versionText() + " " + r.shown : QString());
    EXPECT_EQ(w->DatabaseFile, r.file);
  }

  // Without a controller nothing changes, not even the label.
  w->lVersion->setText("before");
  w->Session.ControllerName.clear();
  w->DatabaseFile = "kept";
  w->SelectDatabase();
  EXPECT_EQ(w->lVersion->text(), "before");
  EXPECT_EQ(w->DatabaseFile, "kept");
}

// Without a usable database only the identity boxes are filled (when the
// three identity texts are there); list, lamps and buttons keep their state.
// A database file that has gone leaves even the boxes alone.
TEST_F(FirmwareWindowTest, WithoutADatabaseOnlyTheIdentityIsShown) {
  const QString noTables = dir.filePath("empty_settings.db3");
  {
    QFile f(noTables);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  struct Row {
    const char* what;
    void (TfrmInterface::*menuClick)();
    QString databaseFile;
    const char *controller, *hardware, *firmware, *display;
    bool multi;
    const char *shownController, *shownHardware, *shownFirmware;  // null: left as they were
  } rows[] = {
      {"none chosen", nullptr, "", "BOAT_ESC", "BT-200", "1.5A", "", false, "BOAT_ESC", "BT-200", "1.5"},
      {"no tables", nullptr, noTables, "BOAT_ESC", "BT-200", "1.5BETAA", "", false, "BOAT_ESC", "BT-200",
       "1.5BETAA"},
      {"display version shown", nullptr, "", "JQ_FOC_ESC_V5", "J1", "5.0", "1.0.3-rc_2", false,
       "JQ_FOC_ESC_V5", "J1", "1.0.3-rc_2"},
      {"display version with a blank", nullptr, "", "JQ_FOC_ESC_V5", "J1", "5.0", "1.0 3", false,
       "JQ_FOC_ESC_V5", "J1", "5.0"},
      {"program box renamed", &TfrmInterface::LCDProgramCard1Click, "", "PROGRAMECARD", "QEVHarLINKV1.0",
       "2.0", "", false, "*", "VQ310 V1.0", "2.0"},
      {"program box other hardware", &TfrmInterface::LCDProgramCard1Click, "", "PROGRAMECARD",
       "QEVHarLINKV2.0", "2.0", "", false, "*", "QEVHarLINKV2.0", "2.0"},
      {"multi-channel page", &TfrmInterface::VORTELIN2Click, "", "VQ_VORTELIN_HUB", "VT-8CH", "1.3", "1.3.7",
       true, "VQ_VORTELIN_HUB", "VT-8CH", "1.3"},
      {"firmware text missing", nullptr, "", "BOAT_ESC", "BT-200", "", "", false, nullptr, nullptr, nullptr},
      {"database gone", nullptr, dir.filePath("gone_settings.db3"), "BOAT_ESC", "BT-200", "1.5", "", false,
       nullptr, nullptr, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open(std::nullopt, r.menuClick);
    QLineEdit* boxes[] = {r.multi ? w->tbController : w->eController, r.multi ? w->tbHardware : w->eHardware,
                          r.multi ? w->tbFirmware : w->eFirmware};
    for (QLineEdit* box : boxes) box->setText("old");
    QComboBox* combo = r.multi ? w->scbFirmware : w->cbFirmware;
    combo->addItem("old");
    combo->setEnabled(false);
    for (QPushButton* b : {w->btnUpdate, w->btnDefault, w->btnUpgrade, w->btnUpgrade2}) b->setEnabled(true);
    w->Circle1->setFill(Lamp::litColor());
    w->ASuffixVersions = QStringList{"stale"};
    w->DatabaseFile = r.databaseFile;
    setIdentity(r.controller, r.hardware, r.firmware, r.display);

    w->FillFirmwareList();

    const QString lcdCaption = w->LCDProgramCard1->text().remove('&');
    const char* shown[] = {r.shownController, r.shownHardware, r.shownFirmware};
    for (int i = 0; i < 3; ++i) {
      QString want = shown[i] ? QString::fromUtf8(shown[i]) : QStringLiteral("old");
      if (want == "*") want = lcdCaption;
      EXPECT_EQ(boxes[i]->text(), want) << i;
    }
    EXPECT_EQ(Entries(combo), QStringList{"old"});
    EXPECT_FALSE(combo->isEnabled());
    for (QPushButton* b : {w->btnUpdate, w->btnDefault, w->btnUpgrade, w->btnUpgrade2})
      EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(w->Circle1->lit());
    EXPECT_TRUE(w->ASuffixVersions.isEmpty());
  }
}

// The window's part of the list: the combo, the versions shown without
// their "A", the firmware box, the lamps and buttons from the settings and
// profile state.
TEST_F(FirmwareWindowTest, ListLampsAndButtonsFromTheDatabase) {
  const QString db = ParamDbBuilder()
                         .software("ESC_Y", "H1", "V1.0$")
                         .software("ESC_Y", "H1", "V1.1@")
                         .software("ESC_Y", "H1", "V1.2A")
                         .software("ESC_Y", "H1", "V2.0BetaA")
                         .batch("ESC_Y", "H1", {{"V1.0A", true}, {"V1.2A"}, {"V2.0BetaA", true}})
                         .write(dir.path(), "y");
  ASSERT_FALSE(db.isEmpty());
  struct Row {
    bool settingsValid;
    int tabs;
    bool lamp2, deviceButtons;
  } rows[] = {{true, 2, true, true}, {true, 0, true, false}, {false, 2, false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.settingsValid) + " " + std::to_string(r.tabs));
    open();
    w->DatabaseFile = db;
    setIdentity("ESC_Y", "H1", "V1.0A");
    w->Session.SettingsValid = r.settingsValid;
    w->Session.Profile.tabCount = r.tabs;
    w->FillFirmwareList();
    EXPECT_EQ(Entries(w->cbFirmware), (QStringList{"V2.0BetaA (Beta)", "V1.2"}));
    EXPECT_EQ(w->cbFirmware->currentIndex(), 0);
    EXPECT_EQ(w->ASuffixVersions, QStringList{"V1.2"});
    EXPECT_EQ(w->eFirmware->text(), "V1.0 (Beta)");
    EXPECT_TRUE(w->eController->isEnabled());
    EXPECT_TRUE(w->btnUpgrade->isEnabled());
    EXPECT_TRUE(w->Circle1->lit());
    EXPECT_EQ(w->Circle2->lit(), r.lamp2);
    EXPECT_EQ(w->btnUpdate->isEnabled(), r.deviceButtons);
    EXPECT_EQ(w->btnDefault->isEnabled(), r.deviceButtons);
  }

  // A hardware version the database does not list: lamps dark, nothing
  // offered, the boxes disabled.
  setIdentity("ESC_Y", "H2", "V1.0");
  w->FillFirmwareList();
  EXPECT_EQ(w->cbFirmware->count(), 0);
  EXPECT_FALSE(w->Circle1->lit());
  EXPECT_FALSE(w->Circle2->lit());
  EXPECT_FALSE(w->eController->isEnabled());
  EXPECT_FALSE(w->btnUpgrade->isEnabled());
  EXPECT_FALSE(w->btnUpdate->isEnabled());
}

// The program box kind shows its menu caption and opens the firmware page.
TEST_F(FirmwareWindowTest, ProgramBoxOpensTheFirmwarePage) {
  ASSERT_FALSE(SampleDatabase().write(dir.path(), kSamplePrefix).isEmpty());
  open(PersonaKind::LcdProgramBox, &TfrmInterface::LCDProgramCard1Click);
  w->Timer1Timer();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  EXPECT_EQ(w->eController->text(), w->LCDProgramCard1->text().remove('&'));
  // The box's own hardware text is shown under its product name.
  EXPECT_EQ(w->eHardware->text(), "VQ310 V1.0");
  EXPECT_EQ(Entries(w->cbFirmware), (QStringList{"2.1", "2.0"}));
  EXPECT_TRUE(w->btnUpgrade->isEnabled());
  EXPECT_FALSE(w->tabLayout8->isHidden());

  // Away from the firmware page: the list brings it back.
  w->ListBox1->setItemIndex(0);
  w->ListBoxItemClick(w->ListBoxItem1);
  ASSERT_TRUE(w->tabLayout8->isHidden());
  w->FillFirmwareList();
  EXPECT_FALSE(w->tabLayout8->isHidden());
}
