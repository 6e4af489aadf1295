// The firmware upgrade end to end: the real window against a simulated
// device that takes both firmware stages, with packages built and
// encrypted by the OpenSSL fixture under the shipped key settings.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/TfrmInterface.h"
#include "device/Frames.h"
#include "sim/PackageBuilder.h"
#include "sim/ParamDbBuilder.h"
#include "sim/PersonaWindow.h"
#include "sim/SimFirmware.h"

using namespace frames;

namespace {

class UpgradeWindowTest : public PersonaWindowTest<> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(copyShippedLang());
    keys = PackageKeyMaterial::FromLangIni(dir.filePath("lang.ini"));
    ASSERT_TRUE(keys.has_value());
  }
  // The window goes before the firmware model its device points to.
  void TearDown() override { w.reset(); }

  // A package row and its images, for the controller and hardware.
  void addPackage(ParamDbBuilder& db, const QString& controller, const QString& hardware,
                  const QString& offered, const QByteArray& image1, const QByteArray& image2,
                  PackageBuilder::Corruption corruption = PackageBuilder::Corruption::None) {
    db.software(
        controller, hardware, offered, QString(),
        PackageBuilder(image1, image2).crlfEvery(16).corrupt(corruption).build(*keys, offered.toUtf8()));
  }

  // Plugs the persona with the firmware stages over it, opens the window and
  // lets one tick identify it.
  void connectPersona(PersonaKind kind, void (TfrmInterface::*menuClick)() = nullptr) {
    w.reset();
    plugPersona(kind);
    fw = std::make_unique<SimFirmware>(scoped.clock, *persona);
    fw->attach(*dev);
    // A fresh lang.ini: a row may have changed the settings.
    ASSERT_NO_FATAL_FAILURE(openWindow({.menuClick = menuClick}));
    ASSERT_NO_FATAL_FAILURE(identify());
    dev->clearLog();
  }

  void choose(const QString& entry) {
    const int index = w->cbFirmware->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    w->cbFirmware->setCurrentIndex(index);
  }

  int firmwareFrames() const {
    return dev->countReceived(CmdFirmwarePart1) + dev->countReceived(CmdFirmwarePart2);
  }
  QString text(const char* key) const { return w->ResultText(key); }
  QString failure(const QString& error) const { return text("upgrade_fail") + "(" + error + ")"; }
  QString lastReport() const { return prompts.last("dialog").text; }
  QString firstLogLine() const { return w->eMessage->toPlainText().section('\n', 0, 0); }

  // After any ending the window takes clicks and nothing is left running.
  void expectSettled() {
    settle();  // what the event loop runs once the button's handler returned
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_FALSE(w->Session.Upgrading);
    EXPECT_EQ(w->UpgradeChoice, 0);
    EXPECT_EQ(w->ProgressForm, nullptr);
  }

  std::optional<PackageKeyMaterial> keys;
  std::unique_ptr<SimFirmware> fw;
};

const QString kBoat = "BOAT_ESC", kBoatHw = "BT-200";

}  // namespace

// A plain and a masked device: the device ends up with exactly the built
// images (the masked one after undoing its mask, the partial last block
// unmasked), comes back with the new version and the list is refreshed.
TEST_F(UpgradeWindowTest, CleanUpgradeInstallsTheBuiltImages) {
  struct Row {
    PersonaKind kind;
    const char *controller, *hardware, *from, *to;
    bool masked;
  } rows[] = {
      {PersonaKind::Standard, "BOAT_ESC", "BT-200", "1.5", "1.6", false},
      {PersonaKind::CarLarge, "CAR_ESC", "VQ45-SD-01", "3.1.0", "3.1.1", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.controller);
    const QByteArray image1 = TestImage(1000 + 7, 11), image2 = TestImage(500 + 3, 12);
    ParamDbBuilder db;
    db.software(r.controller, r.hardware, r.from);
    addPackage(db, r.controller, r.hardware, r.to, image1, image2);
    db.batch(r.controller, r.hardware, {{r.from}, {r.to}});
    ASSERT_FALSE(db.write(dir.path(), "t").isEmpty());
    prompts.calls.clear();
    connectPersona(r.kind);
    fw->newFirmware = r.to;
    choose(r.to);
    w->btnUpgrade->click();

    EXPECT_EQ(lastReport(), text("upgrade_succ"));
    EXPECT_EQ(firstLogLine(), text("upgrade_succ"));
    EXPECT_TRUE(w->eMessage->toPlainText().contains(text("upgrade_drive") + "(Version " + r.to + ")..."));
    ASSERT_EQ(fw->images1.size(), 1u);
    ASSERT_EQ(fw->images2.size(), 1u);
    if (r.masked) {
      const std::array<uint8_t, 16> mask = keys->mask(persona->blockB().data());  // its ID block
      EXPECT_NE(fw->images1[0], image1);
      EXPECT_EQ(XorWholeBlocks(fw->images1[0], mask), image1);
      EXPECT_EQ(XorWholeBlocks(fw->images2[0], mask), image2);
      EXPECT_EQ(fw->images2[0].right(3), image2.right(3));
    } else {
      EXPECT_EQ(fw->images1[0], image1);
      EXPECT_EQ(fw->images2[0], image2);
    }
    expectSettled();
    EXPECT_FALSE(w->Session.DeviceIdentified);  // the next tick identifies the new firmware

    w->Timer1Timer();
    ASSERT_TRUE(w->Session.DeviceIdentified);
    EXPECT_EQ(w->Session.FirmwareVersion, r.to);
    EXPECT_EQ(w->eFirmware->text(), r.to);
    EXPECT_TRUE(w->btnUpgrade->isEnabled());
  }
}

// Every refusal before the transfer: the exact text, and not one firmware
// chunk sent.
TEST_F(UpgradeWindowTest, PackageAndDatabaseErrorsSendNoChunk) {
  using C = PackageBuilder::Corruption;
  struct Row {
    C corruption;
    const char* error;
    std::function<void()> before;  // after identification
  } rows[] = {
      {C::ShortPackage, "File Error.", nullptr},
      {C::FirstLengthBelow32, "File Error.", nullptr},
      {C::LengthsPastEnd, "File Error.", nullptr},
      {C::LengthsWrap, "File Error.", nullptr},
      {C::Part1Byte, "Hash1 Error.", nullptr},
      {C::Part2Byte, "Hash2 Error.", nullptr},
      {C::NonHexDigit, "HtoD Error.", nullptr},
      {C::LoneLf, "HtoD Error.", nullptr},
      {C::WrongKey, "File Error.", nullptr},
      {C::None, "Open Database Fail.", [this] { QFile::remove(dir.filePath("t_settings.db3")); }},
      {C::None, "Key Error.", [this] { w->LangIni->writeString("common", "package_nonce_text", "short"); }},
      {C::None, "USB Error", [this] { w->Circle1->setFill(Lamp::darkColor()); }},
      {C::None, "ESC Error.",
       [this] {
         // Another device answers the confirming identification.
         std::vector<uint8_t> other = persona->identReply();
         other[32] = 'X';
         dev->setReadBlock(CmdIdentify, other);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.error);
    ParamDbBuilder db;
    db.software(kBoat, kBoatHw, "1.5");
    addPackage(db, kBoat, kBoatHw, "1.6", TestImage(40, 1), TestImage(20, 2), r.corruption);
    db.batch(kBoat, kBoatHw, {{"1.5"}, {"1.6"}});
    ASSERT_FALSE(db.write(dir.path(), "t").isEmpty());
    connectPersona(PersonaKind::Standard);
    choose("1.6");
    if (r.before) r.before();
    w->btnUpgrade->click();
    EXPECT_EQ(lastReport(), failure(r.error));
    EXPECT_EQ(firmwareFrames(), 0);
    if (QString(r.error) == "Key Error." || QString(r.error) == "USB Error") {
      EXPECT_TRUE(dev->framesReceived().empty());
    }
    expectSettled();
  }
}

// The handshake windows and the two transfers, as the device fails them.
TEST_F(UpgradeWindowTest, HandshakeAndTransferFailures) {
  struct Row {
    const char* name;
    std::function<void()> script;
    const char* error;  // "" = success
    size_t images1, images2;
  } rows[] = {
      {"twenty unanswered before part 1", [this] { fw->unansweredBeforePart1 = 20; }, "Return Error.", 0, 0},
      {"three unanswered before part 1", [this] { fw->unansweredBeforePart1 = 3; }, "", 1, 1},
      {"part 1 chunk refused",
       [this] {
         dev->addFault({SimFaultKind::RepeatReply, CmdFirmwarePart1, 1, 99});
       },
       "Communicate Error.", 0, 0},
      {"part 2 chunk refused",
       [this] {
         dev->addFault({SimFaultKind::RepeatReply, CmdFirmwarePart2, 0, 99});
       },
       "Program Error.", 1, 0},
      {"part 2 chunk refused a few times",
       [this] {
         dev->addFault({SimFaultKind::RepeatReply, CmdFirmwarePart2, 1, 5});
       },
       "", 1, 1},
      {"no return after part 1", [this] { fw->returnsAfterPart1 = false; }, "Return Error.", 1, 0},
  };
  ParamDbBuilder db;
  db.software(kBoat, kBoatHw, "1.5");
  addPackage(db, kBoat, kBoatHw, "1.6", TestImage(40, 1), TestImage(20, 2));
  db.batch(kBoat, kBoatHw, {{"1.5"}, {"1.6"}});
  ASSERT_FALSE(db.write(dir.path(), "t").isEmpty());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    connectPersona(PersonaKind::Standard);
    r.script();
    choose("1.6");
    w->btnUpgrade->click();
    EXPECT_EQ(lastReport(), QString(r.error).isEmpty() ? text("upgrade_succ") : failure(r.error));
    EXPECT_EQ(fw->images1.size(), r.images1);
    EXPECT_EQ(fw->images2.size(), r.images2);
    expectSettled();
  }
}

// Pulling the adapter or a device arrival (which resets the device state)
// at any chunk of either stage never ends in the success text, and the
// window identifies and upgrades again afterwards.
TEST_F(UpgradeWindowTest, UnplugOrArrivalAtEveryChunkEndsInFailure) {
  ParamDbBuilder db;
  db.software(kBoat, kBoatHw, "1.5");
  addPackage(db, kBoat, kBoatHw, "1.6", TestImage(40, 1), TestImage(20, 2));  // 3 and 2 chunks
  db.batch(kBoat, kBoatHw, {{"1.5"}, {"1.6"}});
  ASSERT_FALSE(db.write(dir.path(), "t").isEmpty());
  struct Stage {
    uint8_t code;
    int chunks;
  };
  for (const Stage stage : {Stage{CmdFirmwarePart1, 3}, Stage{CmdFirmwarePart2, 2}}) {
    for (int chunk = 0; chunk < stage.chunks; ++chunk) {
      for (const SimFaultKind kind : {SimFaultKind::Unplug, SimFaultKind::Arrival}) {
        SCOPED_TRACE(std::to_string(stage.code) + " chunk " + std::to_string(chunk) +
                     (kind == SimFaultKind::Unplug ? " unplug" : " arrival"));
        connectPersona(PersonaKind::Standard);
        dev->addFault({kind, stage.code, chunk});
        dev->onArrival = [this] { w->HidCtlDeviceArrival(); };
        prompts.calls.clear();
        choose("1.6");
        w->btnUpgrade->click();
        ASSERT_EQ(prompts.count("dialog"), 1);
        EXPECT_TRUE(lastReport().startsWith(text("upgrade_fail"))) << lastReport().toStdString();
        expectSettled();

        // Back in: the next tick identifies and the upgrade works.
        if (kind == SimFaultKind::Unplug) {
          dev->setPlugged(true);
          w->HidCtlDeviceArrival();
        }
        w->Timer1Timer();
        ASSERT_TRUE(w->Session.DeviceIdentified);
        choose("1.6");
        w->btnUpgrade->click();
        EXPECT_EQ(lastReport(), text("upgrade_succ"));
      }
    }
  }
}

// The flow's decisions: interim versions, the version list's conflicts,
// the restored "A", the beta marker and the release notes.
TEST_F(UpgradeWindowTest, FlowDecisions) {
  const QByteArray image1 = TestImage(40, 1), image2 = TestImage(20, 2);
  struct Row {
    const char* name;
    const char* chosen;  // entry chosen in the combo (added when the list lacks it)
    std::deque<bool> answers;
    const char* question;   // text of the one question asked; null: none
    const char* report;     // the one dialog; "succ" for the success text
    const char* installed;  // version whose images were sent; null: none
  } rows[] = {
      {"interim accepted",
       "2.0",
       {true},
       "The current version (1.5) can not be  updated to the version (2.0) directly, do you want to update "
       "it to "
       "the interim version?",
       "succ",
       "1.8"},
      {"interim declined",
       "2.0",
       {false},
       "The current version (1.5) can not be  updated to the version (2.0) directly, do you want to update "
       "it to "
       "the interim version?",
       nullptr,
       nullptr},
      {"no way down",
       "0.9",
       {},
       nullptr,
       "The current version (1.5) can not be updated to the version (0.9)!",
       nullptr},
      {"not in any batch",
       "7.0",
       {},
       nullptr,
       "The current version (1.5) can not be updated to the version (7.0)!",
       nullptr},
      {"final A restored", "1.7", {}, nullptr, "succ", "1.7A"},
      {"beta marker removed", "1.9 (Beta)", {}, nullptr, "succ", "1.9"},
      {"release notes accepted", "1.6", {true}, "notes of 1.6", "succ", "1.6"},
      {"release notes declined", "1.6", {false}, "notes of 1.6", nullptr, nullptr},
  };
  ParamDbBuilder db;
  for (const char* v : {"0.9", "1.5", "1.6", "1.7A", "1.8", "1.9", "2.0"})
    addPackage(db, kBoat, kBoatHw, v, image1 + v, image2 + v);
  db.batch(kBoat, kBoatHw, {{"0.9"}, {"2.5"}});
  db.batch(kBoat, kBoatHw, {{"1.5"}, {"1.6"}, {"1.7A"}, {"1.8"}, {"1.9", true}});
  db.batch(kBoat, kBoatHw, {{"2.0"}});
  db.listLine(kBoat, kBoatHw, "up2=1.8");
  db.listLine(kBoat, kBoatHw, "down2=");
  db.listLine(kBoat, kBoatHw, "eng1.6_readme=notes of 1.6");
  ASSERT_FALSE(db.write(dir.path(), "t").isEmpty());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    connectPersona(PersonaKind::Standard);
    w->English1->trigger();
    ASSERT_TRUE(w->Session.DeviceIdentified);
    if (w->cbFirmware->findText(r.chosen) < 0) w->cbFirmware->addItem(r.chosen);
    choose(r.chosen);
    prompts.calls.clear();
    prompts.yesNo = r.answers;
    w->btnUpgrade->click();

    EXPECT_EQ(prompts.count("yesno"), r.question ? 1 : 0);
    if (r.question) {
      EXPECT_EQ(prompts.last("yesno").text, QString::fromUtf8(r.question));
      EXPECT_EQ(prompts.last("yesno").title, "Infomation");
    }
    EXPECT_EQ(prompts.count("dialog"), r.report ? 1 : 0);
    if (r.report) {
      EXPECT_EQ(lastReport(), QString(r.report) == "succ" ? text("upgrade_succ") : QString(r.report));
    }
    if (r.installed) {
      ASSERT_EQ(fw->images1.size(), 1u);
      EXPECT_EQ(fw->images1[0], image1 + r.installed);
      EXPECT_TRUE(w->eMessage->toPlainText().contains(
          "(Version " + QString(r.installed).remove(QRegularExpression("A$")) + ")..."));
    } else {
      EXPECT_EQ(firmwareFrames(), 0);
    }
    expectSettled();
    EXPECT_TRUE(w->btnUpgrade->isEnabled());
    if (!r.installed) {
      // Nothing blocks what follows: another choice upgrades at once.
      EXPECT_TRUE(w->Session.DeviceIdentified);
      prompts.yesNo = {true};
      choose("1.6");
      w->btnUpgrade->click();
      EXPECT_EQ(lastReport(), text("upgrade_succ"));
    }
  }
}

// The LCD program box gets a failed transfer retried, three times at most;
// a package error is reported at once.
TEST_F(UpgradeWindowTest, LcdProgramBoxRetryEnds) {
  const QString box = "PROGRAMECARD", hw = "QEVHarLINKV1.0";
  ParamDbBuilder db;
  db.software(box, hw, "2.0");
  addPackage(db, box, hw, "2.1", TestImage(40, 1), TestImage(20, 2));
  addPackage(db, box, hw, "2.2", TestImage(40, 1), TestImage(20, 2), PackageBuilder::Corruption::Part1Byte);
  db.batch(box, hw, {{"2.0"}, {"2.1"}, {"2.2"}});
  ASSERT_FALSE(db.write(dir.path(), "t").isEmpty());

  connectPersona(PersonaKind::LcdProgramBox, &TfrmInterface::LCDProgramCard1Click);
  fw->unansweredBeforePart1 = 1000;  // never gets to part 1
  const int before = persona->identifies;
  prompts.calls.clear();
  choose("2.1");
  w->btnUpgrade->click();
  EXPECT_EQ(persona->identifies - before, 4);  // the run and three retries
  ASSERT_EQ(prompts.count("dialog"), 1);
  EXPECT_EQ(lastReport(), failure("Return Error."));
  expectSettled();

  connectPersona(PersonaKind::LcdProgramBox, &TfrmInterface::LCDProgramCard1Click);
  const int again = persona->identifies;
  prompts.calls.clear();
  choose("2.2");
  w->btnUpgrade->click();
  EXPECT_EQ(persona->identifies - again, 1);
  EXPECT_EQ(lastReport(), failure("Hash1 Error."));
  expectSettled();
}

// The box never accepts the last chunk of an image: only its coming back
// after part 2 tells that the image arrived whole. A last chunk dropped,
// answered with a repeat request, or the adapter pulled there, is no
// success.
TEST_F(UpgradeWindowTest, LcdProgramBoxSucceedsOnlyWhenItComesBack) {
  const QString box = "PROGRAMECARD", hw = "QEVHarLINKV1.0";
  const QByteArray image1 = TestImage(40, 1), image2 = TestImage(20, 2);  // part 2: chunks 0 and 1
  ParamDbBuilder db;
  db.software(box, hw, "2.0");
  addPackage(db, box, hw, "2.1", image1, image2);
  db.batch(box, hw, {{"2.0"}, {"2.1"}});
  ASSERT_FALSE(db.write(dir.path(), "t").isEmpty());
  struct Row {
    const char* name;
    std::optional<SimFaultKind> fault;  // at the last chunk of part 2
    bool succeeds;
    bool arrivalWhenAskedBack = false;  // a device reset inside the came-back handshake
  } rows[] = {
      {"whole image", std::nullopt, true},
      {"last chunk dropped", SimFaultKind::Silence, false},
      {"last chunk answered with a repeat request", SimFaultKind::RepeatReply, false},
      {"adapter pulled at the last chunk", SimFaultKind::Unplug, false},
      {"device arrival while the box is asked whether it came back", std::nullopt, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    connectPersona(PersonaKind::LcdProgramBox, &TfrmInterface::LCDProgramCard1Click);
    fw->newFirmware = "2.1";
    if (r.fault) dev->addFault({*r.fault, CmdFirmwarePart2, 1});
    if (r.arrivalWhenAskedBack) fw->onBackAfterPart2 = [this] { w->HidCtlDeviceArrival(); };
    prompts.calls.clear();
    choose("2.1");
    w->btnUpgrade->click();
    ASSERT_EQ(prompts.count("dialog"), 1);
    EXPECT_EQ(lastReport(), r.succeeds ? text("upgrade_succ") : failure("Error."));
    // After a reset inside the came-back handshake the image is whole on
    // the box, but nothing confirmed it: no success is reported.
    EXPECT_EQ(fw->images2.size(), r.succeeds || r.arrivalWhenAskedBack ? 1u : 0u);
    EXPECT_FALSE(w->eMessage->toPlainText().contains(text("upgrade_succ")) && !r.succeeds);
    expectSettled();
  }
}

// A controller name that is no valid UTF-8 still finds its rows: the
// queries get the bytes the device sent.
TEST_F(UpgradeWindowTest, IdentityBytesAsSentFindTheirRows) {
  const QByteArray raw("ESC\xff\xfe", 5);
  const QString name = QString::fromUtf8(raw);
  ParamDbBuilder db;
  db.software(name, kBoatHw, "1.5");
  addPackage(db, name, kBoatHw, "1.6", TestImage(40, 1), TestImage(20, 2));
  db.batch(name, kBoatHw, {{"1.5"}, {"1.6"}});
  const QString path = db.write(dir.path(), "t");
  ASSERT_FALSE(path.isEmpty());
  {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "update splash set title=?", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_text(stmt, 1, raw.constData(), static_cast<int>(raw.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
  }
  plugPersona(PersonaKind::Standard);
  std::vector<uint8_t> ident = persona->identReply();
  std::fill(ident.begin() + 32, ident.begin() + 48, 0);
  std::copy(raw.begin(), raw.end(), ident.begin() + 32);
  dev->setReadBlock(CmdIdentify, ident);
  ASSERT_NO_FATAL_FAILURE(openWindow({.freshLang = false}));
  ASSERT_NO_FATAL_FAILURE(identify());
  EXPECT_EQ(w->DatabaseFile, path);
  ASSERT_EQ(w->cbFirmware->count(), 2);
  choose("1.6");
  w->btnUpgrade->click();
  EXPECT_EQ(lastReport(), text("upgrade_succ"));
  const QByteArray image1 = TestImage(40, 1);
  EXPECT_EQ(dev->writtenBlock(CmdFirmwarePart1), std::vector<uint8_t>(image1.begin(), image1.end()));
}

// The channel flow differs from the single-device one: results go to the
// multi-channel log only, prefixed with the channel's label; after a
// success Busy stays set for the multi-channel upgrade to clear, and the
// device stays identified.
TEST_F(UpgradeWindowTest, ChannelFlowReportsIntoTheLogAndLeavesBusyToItsCaller) {
  ParamDbBuilder db;
  db.software(kBoat, kBoatHw, "1.5");
  addPackage(db, kBoat, kBoatHw, "1.6", TestImage(40, 1), TestImage(20, 2));
  db.batch(kBoat, kBoatHw, {{"1.5"}, {"1.6"}});
  db.listLine(kBoat, kBoatHw, "eng1.6_readme=notes of 1.6");
  ASSERT_FALSE(db.write(dir.path(), "t").isEmpty());
  struct Row {
    const char* name;
    std::deque<bool> answers;  // the release notes question
    std::function<void()> script;
    bool result;
    const char* log;  // first line of the log after the label; null: unchanged
    bool busyAfter;
  } rows[] = {
      {"success", {true}, nullptr, true, "succ", true},
      {"failure",
       {true},
       [this] {
         dev->addFault({SimFaultKind::RepeatReply, CmdFirmwarePart1, 0, 99});
       },
       false,
       "fail(Communicate Error.)",
       false},
      {"notes declined", {false}, nullptr, false, nullptr, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    connectPersona(PersonaKind::Standard);
    w->English1->trigger();
    w->Session.DeviceMode = KindEntry::VORTELIN2;  // the device behind a channel of the module
    w->FillFirmwareList();
    ASSERT_TRUE(w->btnUpgrade2->isEnabled());
    w->scbFirmware->setCurrentIndex(w->scbFirmware->findText("1.6"));
    if (r.script) r.script();
    prompts.calls.clear();
    prompts.yesNo = r.answers;
    w->vgmMessage->setPlainText("before");
    EXPECT_EQ(w->UpgradeChannelFirmware("channel 2"), r.result);

    EXPECT_EQ(prompts.count("dialog"), 0);
    const QString first = w->vgmMessage->toPlainText().section('\n', 0, 0);
    if (!r.log) {
      EXPECT_EQ(first, "before");
    } else if (QString(r.log) == "succ") {
      EXPECT_EQ(first, "channel 2: " + text("upgrade_succ"));
      EXPECT_TRUE(
          w->vgmMessage->toPlainText().contains("channel 2: " + text("upgrade_drive") + "(Version 1.6)..."));
    } else {
      EXPECT_EQ(first, "channel 2: " + text("upgrade_fail") + "(Communicate Error.)");
    }
    EXPECT_TRUE(w->eMessage->toPlainText().isEmpty());
    EXPECT_EQ(w->Session.Busy, r.busyAfter);
    if (r.result) {
      EXPECT_TRUE(w->Session.DeviceIdentified);
    }
    EXPECT_EQ(w->UpgradeChoice, 0);
    EXPECT_FALSE(w->Session.Upgrading);
    w->Session.Busy = false;
  }
}

// The sample database holds real packages under the shipped key settings.
TEST_F(UpgradeWindowTest, SampleDatabaseUpgradesTheSampleDevices) {
  ASSERT_FALSE(SampleDatabase(keys).write(dir.path(), kSamplePrefix).isEmpty());
  for (const PersonaKind kind : {PersonaKind::Standard, PersonaKind::CarLarge, PersonaKind::V4,
                                 PersonaKind::AirplaneTableA, PersonaKind::AirplaneTableB}) {
    SCOPED_TRACE(PersonaName(kind));
    connectPersona(kind);
    const int items = w->Session.Profile.itemCount, tabs = w->Session.Profile.tabCount;
    const bool writable = w->btnUpdate->isEnabled();
    ASSERT_GT(items, 1);
    const QString newer = w->cbFirmware->itemText(0);
    fw->newFirmware = newer;
    choose(newer);
    w->btnUpgrade->click();
    EXPECT_EQ(lastReport(), text("upgrade_succ"));
    const SampleImages images = SampleImagesOf(persona->controller(), newer);
    ASSERT_EQ(fw->images1.size(), 1u);
    const bool masked = kind == PersonaKind::CarLarge;
    const std::array<uint8_t, 16> mask = keys->mask(persona->blockB().data());
    EXPECT_EQ(masked ? XorWholeBlocks(fw->images1[0], mask) : fw->images1[0], images.image1);
    EXPECT_EQ(masked ? XorWholeBlocks(fw->images2[0], mask) : fw->images2[0], images.image2);
    w->Timer1Timer();
    EXPECT_EQ(w->eFirmware->text(), newer);
    // The new version lands on the same profile: the pages and Write stay.
    settle();
    EXPECT_EQ(w->Session.Profile.itemCount, items);
    EXPECT_EQ(w->Session.Profile.tabCount, tabs);
    EXPECT_EQ(w->btnUpdate->isEnabled(), writable);
  }
}
