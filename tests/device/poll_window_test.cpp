// The real connection poll, settings buttons and device-kind menu of the
// window against the simulated device personas, in virtual time.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <memory>

#include "app/CloseForSignal.h"
#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/TfrmInterface.h"
#include "device/ChannelPage.h"
#include "device/Frames.h"
#include "device/Identification.h"
#include "sim/PersonaWindow.h"
#include "sim/Personas.h"
#include "sim/ScriptedPrompts.h"
#include "sim/SimDevice.h"
#include "sim/VirtualClock.h"

using namespace frames;

namespace {

// The window's link and block transfer are made on first use and reached
// only through WindowLink() and Transfer(): nothing outside the window
// holds or replaces them.
template <typename W>
concept ExposesLinkObjects = requires(W& w) {
  w.link_;
}
|| requires(W& w) {
  w.transfer_;
}
|| requires(W& w) {
  w.transferUi_;
};
static_assert(!ExposesLinkObjects<TfrmInterface>);

class PollWindowTest : public PersonaWindowTest<> {
 protected:
  // A window with the shipped lang.ini and one adapter with the persona
  // behind it, the device kind chosen by menuClick.
  // Opening again starts over with a new window and a new adapter.
  void open(PersonaKind kind, void (TfrmInterface::*menuClick)() = nullptr) {
    w.reset();
    plugPersona(kind);
    ASSERT_NO_FATAL_FAILURE(openWindow({.keepTimer = true, .menuClick = menuClick}));
    arrive();
  }
  void tick() { w->Timer1Timer(); }
  QString text(const char* key, const char* def) const {
    return w->LangIni->readString("common", w->LangKey(key), def);
  }
  int dialogs() const { return prompts.count("dialog"); }
  // The next n dialogs note whether they could take a click when shown.
  // The information dialog is made once and kept, so one exists already.
  void noteDialogsEnabled(int n) {
    if (!w->InfoForm) {
      w->ReportMessage(QStringLiteral("ready"), 1);
      prompts.calls.pop_back();
    }
    for (int i = 0; i < n; ++i)
      prompts.dialogs.push_back([this](QDialog* d) {
        dialogEnabled.push_back(d->isEnabled());
        return int(QDialog::Accepted);
      });
  }
  // Handshakes written to the adapter, heard by the device or not.
  int handshakesWritten() const {
    int n = 0;
    for (const Report& r : dev->outputReports())
      if (r.size() > 4 && r[0] == 1 && r[2] == CmdHandshake && r[3] == 0xFF) ++n;
    return n;
  }
  QString lastDialog() const { return prompts.last("dialog").text; }

  void expectNotIdentifiedAndUsable() {
    EXPECT_FALSE(w->Session.DeviceIdentified);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_FALSE(w->Session.Connecting);
    EXPECT_FALSE(w->Circle1->lit());
    EXPECT_FALSE(w->btnUpdate->isEnabled());
    EXPECT_FALSE(w->btnDefault->isEnabled());
    EXPECT_EQ(w->ProgressForm, nullptr);
  }

  std::vector<bool> dialogEnabled;
};

struct PersonaRow {
  PersonaKind kind;
  void (TfrmInterface::*menuClick)();
  bool firstRead;
  uint8_t linkMode;  // told to the channel module; 0 = nothing
  bool timerAfter;
};

}  // namespace

TEST_F(PollWindowTest, EveryPersonaIsIdentifiedWithItsLayoutAndFirstRead) {
  const PersonaRow rows[] = {
      {PersonaKind::AirplaneTableA, nullptr, false, 0, true},
      {PersonaKind::AirplaneTableB, nullptr, false, 0, true},
      {PersonaKind::CarLarge, nullptr, true, 0, true},
      {PersonaKind::V4, nullptr, true, 0, true},
      {PersonaKind::Standard, nullptr, true, 0, true},
      {PersonaKind::MotorChecker, &TfrmInterface::MotorChecker1Click, true, 0, true},
      {PersonaKind::LcdProgramBox, &TfrmInterface::LCDProgramCard1Click, false, 0, true},
      {PersonaKind::ChannelModule, &TfrmInterface::VORTELIN1Click, false, LinkModePlain, true},
      {PersonaKind::ChannelModule, &TfrmInterface::VORTELIN3Click, false, LinkModeOther, true},
      {PersonaKind::ChannelModule, &TfrmInterface::VORTELIN5Click, false, LinkModeSettings, false},
  };
  for (const PersonaRow& row : rows) {
    SCOPED_TRACE(PersonaName(row.kind) + std::string(" link mode ") + std::to_string(row.linkMode));
    open(row.kind, row.menuClick);
    tick();

    EXPECT_TRUE(w->Session.DeviceIdentified);
    EXPECT_EQ(w->Session.ControllerName, persona->controller());
    EXPECT_EQ(w->Session.HardwareVersion, persona->hardware());
    EXPECT_EQ(w->Session.FirmwareVersion, persona->firmware());
    EXPECT_EQ(w->Session.DisplayVersion, persona->displayVersion());
    const BlockLayout l = persona->layout();
    EXPECT_EQ(w->Session.Layout, l);
    if (row.kind == PersonaKind::CarLarge) {
      EXPECT_EQ(0, std::memcmp(w->Session.StatusBlock, persona->blockA().data(), 16));
      EXPECT_EQ(0, std::memcmp(w->Session.IdBlock, persona->blockB().data(), 16));
    }
    EXPECT_EQ(persona->identifies, 1);

    // The first read asks for the running mode and lands whole in the block.
    EXPECT_EQ(persona->reads, row.firstRead ? 1 : 0);
    EXPECT_EQ(w->Session.SettingsValid, row.firstRead);
    if (row.firstRead) {
      EXPECT_EQ(persona->readModes.front(), 0xFF);
      const auto& block = persona->block(persona->currentMode());
      EXPECT_EQ(0, std::memcmp(w->Session.SettingsBlock, block.data(), block.size()));
    }
    EXPECT_EQ(persona->linkModeCalls, row.linkMode ? 1 : 0);
    EXPECT_EQ(persona->lastLinkMode, row.linkMode);

    // The profile of the identity was handed over and its pages built,
    // and the persona's settings fit it.
    const bool sampleProfile =
        row.kind != PersonaKind::LcdProgramBox && row.kind != PersonaKind::ChannelModule;
    EXPECT_EQ(w->Session.Profile.tabCount > 0, sampleProfile);
    EXPECT_EQ(w->findChild<QWidget*>("cbItem0") != nullptr, sampleProfile);
    EXPECT_FALSE(w->SoftwareTooOld);
    EXPECT_EQ(dialogs(), 0) << lastDialog().toStdString();
    EXPECT_TRUE(w->Circle1->lit());
    EXPECT_FALSE(w->Circle2->lit());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_FALSE(w->Session.Connecting);
    EXPECT_FALSE(w->Session.InitialRead);
    EXPECT_EQ(w->Session.ReadAttempts, 0);
    EXPECT_EQ(w->ProgressForm, nullptr);
    EXPECT_EQ(w->Timer1->isActive(), row.timerAfter);
    for (QAction* entry : w->Version1->actions()) EXPECT_FALSE(entry->isEnabled());

    // The next tick is a keep-alive: one handshake, nothing else.
    const int handshakes = dev->countReceived(CmdHandshake);
    tick();
    EXPECT_EQ(dev->countReceived(CmdHandshake), handshakes + 1);
    EXPECT_EQ(persona->identifies, 1);
    EXPECT_EQ(persona->reads, row.firstRead ? 1 : 0);
  }
}

TEST_F(PollWindowTest, TwentySilentRoundsReopenTheAdapter) {
  open(PersonaKind::ChannelModule, &TfrmInterface::VORTELIN1Click);
  // A channel-module flow left the ESC's bytes behind.
  w->Session.DeviceHead = KindEsc.head;
  w->Session.DeviceTail = KindEsc.tail;
  dev->setSilent(true);
  const int opens = api.opens;
  const int exits = api.exits;
  const uint64_t t0 = scoped.clock.tickMs();
  tick();
  EXPECT_EQ(handshakesWritten(), 20);
  EXPECT_GE(scoped.clock.tickMs() - t0, 19u * 150u);
  EXPECT_GT(api.exits, exits);  // closed with the library restarted
  EXPECT_GT(api.opens, opens);  // and opened again by the arrival pass
  EXPECT_NE(w->Session.DeviceHandle, nullptr);
  EXPECT_EQ(w->Session.DeviceHead, KindChannelModule.head);
  EXPECT_EQ(w->Session.DeviceTail, KindChannelModule.tail);
  expectNotIdentifiedAndUsable();

  // Once the device answers again it is identified on the next tick.
  dev->setSilent(false);
  tick();
  EXPECT_TRUE(w->Session.DeviceIdentified);
}

TEST_F(PollWindowTest, LinkSwitchedOffSendsOneLinkClosedPerSwitchOff) {
  open(PersonaKind::Standard);
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);

  w->btnConnectClick();  // off
  EXPECT_FALSE(w->Session.LinkOpen);
  EXPECT_FALSE(w->Circle1->lit());
  EXPECT_FALSE(w->btnUpdate->isEnabled());
  EXPECT_EQ(w->btnConnect->text(), text("Connect", "Connect"));
  const int handshakes = dev->countReceived(CmdHandshake);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(dev->countReceived(CmdLinkClosed), 1);
  EXPECT_EQ(dev->countReceived(CmdHandshake), handshakes);
  EXPECT_EQ(persona->identifies, 1);
  EXPECT_TRUE(w->Session.DeviceIdentified);  // stays identified while off

  w->btnConnectClick();  // on: identified anew on the next tick
  EXPECT_EQ(w->btnConnect->text(), text("DisConnect", "DisConnect"));
  EXPECT_FALSE(w->Session.DeviceIdentified);
  tick();
  EXPECT_EQ(persona->identifies, 2);
  EXPECT_TRUE(w->Circle1->lit());

  w->btnConnectClick();  // off again: one more
  tick();
  tick();
  EXPECT_EQ(dev->countReceived(CmdLinkClosed), 2);
}

TEST_F(PollWindowTest, TwoFailedFirstReadsThenParameterErrorOnce) {
  open(PersonaKind::Standard);
  dev->addFault({SimFaultKind::Silence, CmdReadSettings, 0, 1000000});
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    tick();
    EXPECT_EQ(w->Session.ReadAttempts, attempt);
    EXPECT_FALSE(w->Session.SettingsValid);
    expectNotIdentifiedAndUsable();
  }
  EXPECT_EQ(dialogs(), 0);
  const int readCommands = persona->reads;
  noteDialogsEnabled(1);

  tick();  // third identification: no read, the message, pages without settings
  EXPECT_EQ(w->Session.ReadAttempts, 3);
  EXPECT_EQ(persona->identifies, 3);
  EXPECT_EQ(persona->reads, readCommands);
  EXPECT_EQ(dialogs(), 1);
  EXPECT_EQ(lastDialog(), text("parameter_error", "Error to Read Parameter."));
  EXPECT_EQ(dialogEnabled, std::vector<bool>{true});
  EXPECT_TRUE(w->Session.DeviceIdentified);
  EXPECT_FALSE(w->Session.SettingsValid);
  EXPECT_TRUE(w->isEnabled());

  w->Session.KindChanged = true;  // a fourth identification reads nothing and says nothing
  tick();
  EXPECT_EQ(persona->identifies, 4);
  EXPECT_EQ(persona->reads, readCommands);
  EXPECT_EQ(dialogs(), 1);
  EXPECT_EQ(w->Session.ReadAttempts, 4);
}

TEST_F(PollWindowTest, UnplugMidReadLeavesTheWindowEnabledAndNothingIdentified) {
  open(PersonaKind::CarLarge);
  dev->addFault({SimFaultKind::Unplug, CmdReadSettings, 3});
  tick();
  expectNotIdentifiedAndUsable();
  EXPECT_FALSE(w->Session.SettingsValid);
  EXPECT_FALSE(w->Session.InitialRead);
}

TEST_F(PollWindowTest, FailedIdentificationLeavesDeviceWidgetsDisabled) {
  open(PersonaKind::Standard);
  dev->addFault({SimFaultKind::Silence, CmdIdentify, 0, 1000000});
  w->btnUpdate->setEnabled(true);
  w->eController->setEnabled(true);
  tick();
  expectNotIdentifiedAndUsable();
  EXPECT_FALSE(w->eController->isEnabled());
  EXPECT_TRUE(w->Session.ControllerName.isEmpty());
  EXPECT_TRUE(w->Timer1->isActive());
}

// The write sends the layout's written part; the device's memory changes
// there and nowhere else.
TEST_F(PollWindowTest, WriteButtonChangesExactlyTheWrittenPart) {
  const PersonaKind kinds[] = {PersonaKind::AirplaneTableA, PersonaKind::AirplaneTableB,
                               PersonaKind::CarLarge, PersonaKind::V4, PersonaKind::Standard};
  for (PersonaKind kind : kinds) {
    SCOPED_TRACE(PersonaName(kind));
    open(kind);
    tick();
    ASSERT_TRUE(w->Session.DeviceIdentified);
    std::vector<std::vector<uint8_t>> before;
    for (int m = 0; m < persona->modeCount(); ++m) before.push_back(persona->block(m));
    const BlockLayout l = persona->layout();
    // Values the widgets do not hold: the collect leaves them, the write sends them.
    for (int i = 0; i < l.BlockWriteLength; ++i)
      if (i > 15 || l.BlockWriteStart == 0) w->Session.SettingsBlock[l.BlockWriteStart + i] ^= 0x01;

    w->btnUpdateClick();
    EXPECT_EQ(dialogs(), 1);
    EXPECT_EQ(lastDialog(), text("setting_succ", "setting_succ"));
    EXPECT_EQ(persona->writes, 1);
    EXPECT_EQ(dev->countReceived(CmdWriteSettings), l.BlockWriteLength / 16 + 1);
    const int target = persona->currentMode();
    for (int m = 0; m < persona->modeCount(); ++m) {
      const auto& now = persona->block(m);
      for (size_t i = 0; i < now.size(); ++i) {
        const bool written = m == target && static_cast<int>(i) >= l.BlockWriteStart &&
                             static_cast<int>(i) < l.BlockWriteStart + l.BlockWriteLength;
        ASSERT_EQ(now[i], written ? w->Session.SettingsBlock[i] : before[m][i])
            << "mode " << m << " byte " << i;
      }
    }
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->btnUpdate->isEnabled());
    EXPECT_EQ(w->ProgressForm, nullptr);
    prompts.calls.clear();
  }
}

TEST_F(PollWindowTest, WriteFailuresReportSettingFail) {
  open(PersonaKind::Standard);
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);

  w->btnConnectClick();  // link off: lamp dark, nothing is sent
  dev->clearLog();
  noteDialogsEnabled(1);
  w->btnUpdateClick();
  EXPECT_EQ(dialogEnabled, std::vector<bool>{true});
  EXPECT_EQ(lastDialog(), text("setting_fail", "setting_fail"));
  EXPECT_TRUE(dev->framesReceived().empty());
  w->btnConnectClick();
  tick();
  ASSERT_TRUE(w->Circle1->lit());

  dev->addFault({SimFaultKind::Silence, CmdWriteSettings, 2, 1000});
  w->btnUpdateClick();
  EXPECT_EQ(dialogs(), 2);
  EXPECT_EQ(lastDialog(), text("setting_fail", "setting_fail"));
  EXPECT_FALSE(w->Session.DeviceIdentified);  // a failed send drops the identification
  EXPECT_TRUE(w->isEnabled());
  EXPECT_FALSE(w->Session.Busy);
}

// A signal closes the window while a write waits on a device gone quiet:
// the write's result and any question asked after it go to the log, and no
// box waits for a click before the window closes.
TEST_F(PollWindowTest, ASignalDuringAWriteLogsWhatItHasToSay) {
  open(PersonaKind::Standard);
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  w->show();
  static QStringList logged;
  logged.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
  dev->addFault({SimFaultKind::Silence, CmdWriteSettings, 2, 1000});
  scoped.clock.after(10, [this] { CloseForSignal(w.get(), SIGTERM); });
  const size_t asked = prompts.calls.size();
  w->btnUpdateClick();
  EXPECT_EQ(w->ClosingSignal, SIGTERM);
  EXPECT_FALSE(w->Prompter().askYesNo(w.get(), "Question", "Go on?"));
  qInstallMessageHandler(previous);
  EXPECT_EQ(prompts.calls.size(), asked) << lastDialog().toStdString();
  EXPECT_EQ(logged.filter(text("setting_fail", "setting_fail")).size(), 1) << logged.join('\n').toStdString();
  EXPECT_EQ(logged.filter("Go on?").size(), 1) << logged.join("\n").toStdString();
  w->FinishDeferredClose();
  EXPECT_FALSE(w->isVisible());
}

TEST_F(PollWindowTest, ButtonsDoNothingInDemoModeOrWhileBusy) {
  open(PersonaKind::Standard);
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  dev->clearLog();
  w->Session.Busy = true;
  w->btnUpdateClick();
  w->btnDefaultClick();
  w->Session.Busy = false;
  w->Demo1->setChecked(true);
  w->btnUpdateClick();
  w->btnDefaultClick();
  w->Demo1->setChecked(false);
  EXPECT_TRUE(dev->framesReceived().empty());
  EXPECT_EQ(dialogs(), 0);
}

TEST_F(PollWindowTest, FactoryDefaultRestoresTheDeviceAndShowsIt) {
  open(PersonaKind::Standard);
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  const int mode = persona->currentMode();
  const BlockLayout l = persona->layout();
  persona->block(mode)[l.BlockValues] ^= 0x03;

  noteDialogsEnabled(1);
  w->btnDefaultClick();
  EXPECT_EQ(dialogEnabled, std::vector<bool>{true});
  EXPECT_EQ(lastDialog(), text("default_succ", "default_succ"));
  EXPECT_EQ(persona->defaults, 1);
  EXPECT_EQ(persona->block(mode), persona->factoryBlock(mode));
  EXPECT_EQ(0,
            std::memcmp(w->Session.SettingsBlock, persona->factoryBlock(mode).data(), persona->blockSize()));
  EXPECT_TRUE(w->Session.DeviceIdentified);
  EXPECT_TRUE(w->btnDefault->isEnabled());
  EXPECT_TRUE(w->isEnabled());
  EXPECT_FALSE(w->Session.Busy);
}

TEST_F(PollWindowTest, FactoryDefaultFailuresReportDefaultFail) {
  open(PersonaKind::Standard);
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);

  persona->acceptsDefault = false;  // answers handshakes, never the default
  w->btnDefaultClick();
  EXPECT_EQ(lastDialog(), text("default_fail", "default_fail"));
  EXPECT_EQ(persona->defaults, 10);
  EXPECT_FALSE(w->Session.DeviceIdentified);
  EXPECT_TRUE(w->isEnabled());

  // The device state is reset (a device change) before the device accepted:
  // a failure, never a success.
  persona->acceptsDefault = true;
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  // (here right after the handshake was answered, before any attempt failed)
  dev->setHandler(CmdHandshake, [this](const Frame&) {
    w->ResetDeviceState();
    return std::vector<Frame>{ShortFrame(persona->deviceKind(), AckHandshake)};
  });
  w->btnDefaultClick();
  EXPECT_EQ(dialogs(), 2);
  EXPECT_EQ(lastDialog(), text("default_fail", "default_fail"));
  EXPECT_EQ(persona->defaults, 10);  // no further default command was sent
  EXPECT_FALSE(w->Session.Busy);
  EXPECT_TRUE(w->isEnabled());
}

TEST_F(PollWindowTest, KindMenuSetsBytesAndDropsTheIdentity) {
  open(PersonaKind::Standard);
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);

  // ESC while the head byte is already the ESC's: only the check mark.
  w->ESCSpeedController1Click();
  EXPECT_TRUE(w->Session.DeviceIdentified);
  EXPECT_EQ(w->Session.ControllerName, "BOAT_ESC");
  EXPECT_FALSE(w->Session.KindChanged);

  struct Row {
    void (TfrmInterface::*click)();
    QAction* TfrmInterface::*entry;
    uint8_t head;
    bool escControls;
  };
  const Row rows[] = {
      {&TfrmInterface::MotorChecker1Click, &TfrmInterface::MotorChecker1, 0xA6, false},
      {&TfrmInterface::LCDProgramCard1Click, &TfrmInterface::LCDProgramCard1, 0xC3, false},
      {&TfrmInterface::VORTELIN1Click, &TfrmInterface::VORTELIN1, 0xA8, false},
      {&TfrmInterface::VORTELIN2Click, &TfrmInterface::VORTELIN2, 0xA8, false},
      {&TfrmInterface::VORTELIN2Click, &TfrmInterface::VORTELIN2, 0xA8, false},  // the same mode reloads
      {&TfrmInterface::VORTELIN3Click, &TfrmInterface::VORTELIN3, 0xA8, false},
      {&TfrmInterface::VORTELIN4Click, &TfrmInterface::VORTELIN4, 0xA8, false},
      {&TfrmInterface::VORTELIN5Click, &TfrmInterface::VORTELIN5, 0xA8, false},
      {&TfrmInterface::ESCSpeedController1Click, &TfrmInterface::ESCSpeedController1, 0xA5, true},
  };
  for (const Row& r : rows) {
    w->Session.DeviceIdentified = true;
    w->Session.Busy = true;
    w->Session.KindChanged = false;
    w->Session.ControllerName = "X";
    w->Session.DisplayVersion = "Y";
    w->cbChannel1->setChecked(true);
    w->cbChannel1->setEnabled(true);
    (w.get()->*r.click)();
    QAction* entry = w.get()->*r.entry;
    SCOPED_TRACE(entry->objectName().toStdString());
    EXPECT_TRUE(entry->isChecked());
    EXPECT_EQ(w->Session.DeviceHead, r.head);
    EXPECT_EQ(w->Session.DeviceTail, TailOf(r.head));
    EXPECT_TRUE(w->Session.KindChanged);
    EXPECT_FALSE(w->Session.DeviceIdentified);
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_TRUE(w->Session.ControllerName.isEmpty());
    EXPECT_TRUE(w->Session.DisplayVersion.isEmpty());
    EXPECT_EQ(w->Label1->text(), entry->iconText());
    EXPECT_EQ(!w->btnConnect->isHidden(), r.escControls);
    EXPECT_EQ(!w->GroupBox2->isHidden(), r.escControls);
    EXPECT_EQ(w->Export1->isEnabled(), r.escControls);
    EXPECT_EQ(w->Import1->isEnabled(), r.escControls);
    EXPECT_EQ(w->Print1->isEnabled(), r.escControls);
    const bool multiChannel = entry == w->VORTELIN2 || entry == w->VORTELIN3 || entry == w->VORTELIN4;
    EXPECT_EQ(w->cbChannel1->isChecked(), !multiChannel);
    if (entry == w->VORTELIN5) {
      EXPECT_TRUE(w->Channel->btnRead->isEnabled());
      EXPECT_FALSE(w->Channel->btnWrite->isEnabled());
      EXPECT_TRUE(w->Channel->rbChannel1->isChecked());
    }
  }

  // A mode chosen during a channel scan stops the scan first.
  w->Session.ChannelScan = true;
  w->VORTELIN3Click();
  EXPECT_FALSE(w->Session.ChannelScan);

  // The parameter-setting mode leaves a stopped timer stopped.
  w->Timer1->stop();
  w->VORTELIN5Click();
  EXPECT_FALSE(w->Timer1->isActive());
  w->VORTELIN1Click();
  EXPECT_TRUE(w->Timer1->isActive());
}

TEST_F(PollWindowTest, NextTickAfterAKindChangeIdentifiesTheNewKind) {
  open(PersonaKind::MotorChecker);
  tick();  // ESC bytes: the motor checker does not answer them
  EXPECT_FALSE(w->Session.DeviceIdentified);
  w->MotorChecker1Click();
  tick();
  EXPECT_FALSE(w->Session.KindChanged);
  EXPECT_TRUE(w->Session.DeviceIdentified);
  EXPECT_EQ(w->Session.ControllerName, "MOTOR_CHECKER");
  EXPECT_TRUE(w->Session.SettingsValid);
}

TEST_F(PollWindowTest, DuringAChannelScanTheTickOnlyShowsTheChannelFlags) {
  open(PersonaKind::ChannelModule, &TfrmInterface::VORTELIN2Click);
  const uint8_t flags[8] = {1, 0, 1, 0, 0, 0, 0, 1};
  dev->setChannelFlags(flags);
  w->Session.ChannelScan = true;
  tick();
  QCheckBox* const boxes[8] = {w->cbChannel1, w->cbChannel2, w->cbChannel3, w->cbChannel4,
                               w->cbChannel5, w->cbChannel6, w->cbChannel7, w->cbChannel8};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(boxes[k]->isChecked(), flags[k] != 0) << k;
    EXPECT_EQ(boxes[k]->isEnabled(), flags[k] != 0) << k;
  }
  EXPECT_EQ(dev->countReceived(CmdChannelPoll), 1);
  EXPECT_EQ(handshakesWritten(), 0);
  EXPECT_EQ(persona->identifies, 0);
}
