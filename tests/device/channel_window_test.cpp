// The channel module's pages on the real window against the simulated
// module and the ESCs behind its channels, in virtual time: the channel
// scan, the multi-channel upgrade, and the channel page's colour and
// rotation over Modbus.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "app/IniFile.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "device/ChannelCodec.h"
#include "device/ChannelPage.h"
#include "device/Crc.h"
#include "device/Frames.h"
#include "sim/ChannelModule.h"
#include "sim/PackageBuilder.h"
#include "sim/ParamDbBuilder.h"
#include "sim/PersonaWindow.h"
#include "sim/ScriptedPrompts.h"
#include "sim/SimDevice.h"
#include "sim/SimFirmware.h"
#include "sim/VirtualClock.h"

using namespace frames;

namespace {

using MenuClick = void (TfrmInterface::*)();

class ChannelWindowTest : public PersonaWindowTest<> {
 protected:
  // The window goes before the module it talks to.
  ~ChannelWindowTest() override { w.reset(); }

  // A window with the shipped lang.ini and the module on one adapter, the
  // mode chosen by menuClick, the module identified.
  void open(MenuClick menuClick) {
    w.reset();
    QFile::remove(dir.filePath("lang.ini"));
    QFile shipped(QDir(QStringLiteral(ESCDESK_DATA_DIR)).filePath("lang.ini"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray lang;
    for (const QByteArray& line : shipped.readAll().split('\n')) {
      const QString key = QString::fromUtf8(line.left(line.indexOf('=')));
      if (dropKeys.contains(key)) continue;
      // The module's menu entries and the channel page's controls shown.
      if (key.startsWith("vortelin"))
        lang += key.toUtf8() + "=1\n";
      else
        lang += line + '\n';
    }
    QFile copy(dir.filePath("lang.ini"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(lang.chopped(1));
    copy.close();
    if (!dev) {
      dev = &api.addAdapter("/dev/hidraw1");
      module.attach(*dev);
    }
    ASSERT_NO_FATAL_FAILURE(openWindow({.freshLang = false, .keepTimer = true, .menuClick = menuClick}));
    ASSERT_NO_FATAL_FAILURE(arrive());
    tick();
    ASSERT_TRUE(w->Session.DeviceIdentified);
    ASSERT_EQ(w->Session.ControllerName, module.module().controller());
  }
  void tick() { w->Timer1Timer(); }
  QString common(const QString& key, const QString& def = QString()) const {
    return w->LangIni->readString("common", key, def);
  }
  QString text(const char* base) const { return common(w->LangKey(base)); }
  static QString firstLine(const QPlainTextEdit* log) { return log->toPlainText().section('\n', 0, 0); }
  std::array<QCheckBox*, 8> boxes() const {
    return {w->cbChannel1, w->cbChannel2, w->cbChannel3, w->cbChannel4,
            w->cbChannel5, w->cbChannel6, w->cbChannel7, w->cbChannel8};
  }
  // A whole scan: start, one poll, stop.
  void scan() {
    w->btnScanClick();
    tick();
    w->btnScanClick();
  }
  std::vector<SimChannelModule::Heard> heard(uint8_t code) const {
    std::vector<SimChannelModule::Heard> out;
    for (const auto& h : module.heard)
      if (h.code == code) out.push_back(h);
    return out;
  }

  QStringList dropKeys;  // lang.ini keys left out of the copy
  SimChannelModule module;
};

struct ModeRow {
  const char* name;
  MenuClick menuClick;
  uint8_t moduleHead;  // scan and select
  uint8_t deviceHead;  // the ESC behind the chosen channel
};
const ModeRow kModes[] = {
    {"UART->ESC", &TfrmInterface::VORTELIN2Click, 0xA8, 0xA5},
    {"CAN", &TfrmInterface::VORTELIN3Click, 0xA6, 0xA6},
    {"CAN->ESC", &TfrmInterface::VORTELIN4Click, 0xA6, 0xA5},
};

}  // namespace

// ---------------------------------------------------------------- scan

TEST_F(ChannelWindowTest, ScanStopChoosesTheFirstPresentChannelAndIdentifiesItsEsc) {
  module.setChannel(3, PersonaKind::Standard);
  module.setChannel(5, PersonaKind::V4);
  for (const ModeRow& mode : kModes) {
    SCOPED_TRACE(mode.name);
    open(mode.menuClick);
    module.heard.clear();
    const int identifies3 = module.esc(3)->identifies;
    const int identifies5 = module.esc(5)->identifies;

    w->btnScanClick();
    EXPECT_TRUE(w->Session.ChannelScan);
    EXPECT_TRUE(w->Session.Busy);
    EXPECT_EQ(w->btnScan->text(), common("chsStopScan"));
    EXPECT_EQ(w->Session.DeviceHead, mode.moduleHead);
    EXPECT_EQ(w->Session.DeviceTail, TailOf(mode.moduleHead));
    for (QAction* a : {w->English1, w->Chinese1, w->ESCSpeedController1, w->VORTELIN2, w->VORTELIN3})
      EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(w->gbChannel->isEnabled());
    EXPECT_FALSE(w->btnUpgrade2->isEnabled());

    // The poll of the timer fills the channel boxes.
    tick();
    for (int k = 1; k <= 8; ++k) {
      const bool present = k == 3 || k == 5;
      EXPECT_EQ(boxes()[k - 1]->isChecked(), present) << k;
      EXPECT_EQ(boxes()[k - 1]->isEnabledTo(w->gbChannel), present) << k;
    }
    EXPECT_EQ(w->Session.ControllerName, module.module().controller()) << "no identification while scanning";

    w->btnScanClick();
    EXPECT_FALSE(w->Session.ChannelScan);
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_EQ(w->btnScan->text(), common("chsStartScan"));
    for (QAction* a : {w->English1, w->Chinese1, w->ESCSpeedController1, w->VORTELIN2, w->VORTELIN3})
      EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(w->gbChannel->isEnabled());
    EXPECT_EQ(module.selected(), 3);
    EXPECT_EQ(w->Session.DeviceHead, mode.deviceHead);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_TRUE(w->Session.KindChanged);

    // The next tick identifies the ESC behind channel 3 and shows it.
    tick();
    EXPECT_TRUE(w->Session.DeviceIdentified);
    EXPECT_EQ(w->Session.ControllerName, module.esc(3)->controller());
    EXPECT_EQ(w->Session.HardwareVersion, module.esc(3)->hardware());
    EXPECT_EQ(w->tbController->text(), module.esc(3)->controller());
    EXPECT_EQ(module.esc(3)->identifies, identifies3 + 1);
    EXPECT_EQ(module.esc(5)->identifies, identifies5);

    // Frame heads: poll and select reach the module with its scan bytes,
    // everything after the select reaches channel 3 with the device bytes.
    ASSERT_FALSE(heard(CmdChannelPoll).empty());
    for (const auto& h : heard(CmdChannelPoll)) EXPECT_EQ(h.head, mode.moduleHead);
    ASSERT_EQ(heard(CmdChannelSelect).size(), 1u);
    EXPECT_EQ(heard(CmdChannelSelect)[0].head, mode.moduleHead);
    ASSERT_EQ(heard(CmdIdentify).size(), 1u);
    EXPECT_EQ(heard(CmdIdentify)[0].head, mode.deviceHead);
    EXPECT_EQ(heard(CmdIdentify)[0].target, 3);
    for (const auto& h : module.heard) {
      if (h.target > 0) {
        EXPECT_EQ(h.head, mode.deviceHead);
      }
    }
  }
}

TEST_F(ChannelWindowTest, ScanStopWithoutAChannelChoosesNothingAndIdentifiesAgain) {
  open(&TfrmInterface::VORTELIN3Click);
  scan();
  for (QCheckBox* box : boxes()) EXPECT_FALSE(box->isEnabled());
  EXPECT_TRUE(heard(CmdChannelSelect).empty());
  EXPECT_EQ(w->Session.DeviceHead, 0xA6);
  EXPECT_TRUE(w->Timer1->isActive());
  EXPECT_TRUE(w->Session.KindChanged);
  EXPECT_FALSE(w->Session.Busy);
  const int identifies = module.module().identifies;
  tick();
  EXPECT_EQ(module.module().identifies, identifies + 1);
  EXPECT_EQ(w->Session.ControllerName, module.module().controller());
}

TEST_F(ChannelWindowTest, ScanStopGivesUpAChannelThatNeverAcceptsTheSelect) {
  module.setChannel(4, PersonaKind::Standard);
  module.refuseSelect(4);
  open(&TfrmInterface::VORTELIN2Click);
  scan();
  EXPECT_EQ(module.selects(4), 6);
  EXPECT_EQ(module.selected(), 0);
  EXPECT_EQ(w->Session.DeviceHead, 0xA8);
  EXPECT_TRUE(w->Timer1->isActive());
  EXPECT_TRUE(w->Session.KindChanged);
  EXPECT_TRUE(w->isEnabled());
  EXPECT_EQ(firstLine(w->vgmMessage), w->cbChannel4->text() + ": " + text("channel_select_fail"));
}

TEST_F(ChannelWindowTest, LosingTheAdapterDuringTheStopSelectEndsTheStop) {
  module.setChannel(2, PersonaKind::Standard);
  open(&TfrmInterface::VORTELIN2Click);
  w->btnScanClick();
  tick();
  dev->addFault({SimFaultKind::Unplug, CmdChannelSelect, -1, 1});
  w->btnScanClick();
  EXPECT_EQ(dev->countReceived(CmdChannelSelect), 1);
  EXPECT_EQ(w->DevListBox->count(), 0);
  EXPECT_FALSE(w->Timer1->isActive());
  EXPECT_FALSE(w->Session.ChannelScan);
  EXPECT_FALSE(w->Session.Busy);
  EXPECT_TRUE(w->btnScan->isEnabled());
}

// A read fault while the channels are polled (the adapter pulled, most
// often) hides the scan button; it comes back with the module.
TEST_F(ChannelWindowTest, ScanButtonComesBackWhenTheModuleIsOpenedAgain) {
  module.setChannel(2, PersonaKind::Standard);
  struct Row {
    const char* name;
    SimFaultKind fault;
    bool reopenedAtOnce;  // the adapter is still there for the arrival pass
  } rows[] = {
      {"read fault", SimFaultKind::ReadFault, true},
      {"adapter pulled", SimFaultKind::Unplug, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (dev) dev->setPlugged(true);
    open(&TfrmInterface::VORTELIN2Click);
    w->btnScanClick();
    dev->addFault({row.fault, CmdChannelPoll, -1, 1});
    tick();
    EXPECT_FALSE(w->Session.ChannelScan);
    if (!row.reopenedAtOnce) {
      EXPECT_EQ(w->DevListBox->count(), 0);
      EXPECT_TRUE(w->btnScan->isHidden()) << "no module to scan";
      dev->setPlugged(true);
      w->HidCtlDeviceArrival();
    }
    ASSERT_NE(w->Session.DeviceHandle, nullptr);
    EXPECT_FALSE(w->btnScan->isHidden());
    tick();
    EXPECT_TRUE(w->Session.DeviceIdentified);
    scan();
    EXPECT_EQ(module.selected(), 2);
  }
}

// Whatever the scan left in the head byte, choosing another kind shows
// that kind's layout and identifies anew.
TEST_F(ChannelWindowTest, ChoosingTheEscAfterOrDuringAScanShowsTheEscLayout) {
  module.setChannel(3, PersonaKind::Standard);
  struct Row {
    const ModeRow& mode;
    bool during;
  } rows[] = {
      {kModes[0], false}, {kModes[0], true}, {kModes[2], false}, {kModes[2], true}, {kModes[1], false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mode.name << (row.during ? " during" : " after"));
    open(row.mode.menuClick);
    w->btnScanClick();
    tick();
    if (!row.during) {
      w->btnScanClick();
      tick();
      ASSERT_EQ(w->Session.ControllerName, module.esc(3)->controller());
    }
    w->ESCSpeedController1Click();
    EXPECT_FALSE(w->Session.ChannelScan);
    EXPECT_TRUE(w->ESCSpeedController1->isChecked());
    EXPECT_EQ(w->Label1->text(), w->ESCSpeedController1->iconText());
    EXPECT_FALSE(w->GroupBox2->isHidden());
    EXPECT_FALSE(w->btnConnect->isHidden());
    for (QAction* a : {w->Export1, w->Import1, w->Print1}) EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(w->ListBox1->itemIndex(), 0);
    EXPECT_EQ(w->Session.DeviceHead, KindEsc.head);
    EXPECT_TRUE(w->Session.KindChanged);
    EXPECT_FALSE(w->Session.DeviceIdentified);
    EXPECT_TRUE(w->Session.ControllerName.isEmpty());

    // Chosen again, the ESC keeps what it has.
    w->Session.KindChanged = false;
    w->ESCSpeedController1Click();
    EXPECT_FALSE(w->Session.KindChanged);
  }
}

// A kind chosen while a scan runs stops it first, and the stop's channel
// select waits; the menu is open again by then, and a choice clicked
// meanwhile yields to the one that stopped the scan: the mode, the menu
// and the layout agree on it afterwards.
TEST_F(ChannelWindowTest, AChoiceDuringTheScanStopYieldsToTheChoiceThatStoppedIt) {
  module.setChannel(3, PersonaKind::Standard);
  open(&TfrmInterface::VORTELIN2Click);
  w->btnScanClick();
  tick();
  dev->onArrival = [&] { scoped.clock.after(0, [&] { w->VORTELIN4->trigger(); }); };
  dev->addFault({SimFaultKind::Arrival, CmdChannelSelect, -1, 1});
  w->ESCSpeedController1Click();
  ASSERT_EQ(dev->countReceived(CmdChannelSelect), 1);
  EXPECT_FALSE(w->Session.ChannelScan);
  EXPECT_EQ(w->Session.DeviceMode, KindEntry::ESCSpeedController1);
  EXPECT_TRUE(w->ESCSpeedController1->isChecked());
  EXPECT_FALSE(w->VORTELIN4->isChecked());
  EXPECT_EQ(w->LayoutKind, KindEntry::ESCSpeedController1);
  EXPECT_EQ(w->Label1->text(), w->ESCSpeedController1->iconText());
  EXPECT_EQ(w->Session.DeviceHead, KindEsc.head);
}

// A device behind the chosen channel that never answers does not hold the
// module: after one poll's unanswered handshakes the module is addressed
// again, the log says so, and the next tick identifies the module.
TEST_F(ChannelWindowTest, SilentEscBehindTheChosenChannelFallsBackToTheModule) {
  module.setChannel(3, PersonaKind::Standard);
  module.silenceEsc(3);
  for (const ModeRow& mode : kModes) {
    SCOPED_TRACE(mode.name);
    open(mode.menuClick);
    scan();
    ASSERT_EQ(module.selected(), 3);
    ASSERT_EQ(w->Session.DeviceHead, mode.deviceHead);
    module.heard.clear();
    tick();
    EXPECT_EQ(heard(CmdHandshake).size(), 20u);
    EXPECT_FALSE(w->Session.DeviceIdentified);
    EXPECT_EQ(w->Session.DeviceHead, KindChannelModule.head);
    EXPECT_EQ(w->Session.DeviceTail, KindChannelModule.tail);
    EXPECT_EQ(firstLine(w->vgmMessage),
              common(w->ChineseChosen() ? "chsChannelNoAnswer" : "engChannelNoAnswer",
                     QString::fromUtf8(w->ChineseChosen() ? "所选通道的设备没有应答，已改为连接通道模块。"
                                                          : "The device behind the chosen channel does "
                                                            "not answer; back to the channel module.")));

    module.heard.clear();
    tick();
    EXPECT_TRUE(w->Session.DeviceIdentified);
    EXPECT_EQ(w->Session.ControllerName, module.module().controller());
    EXPECT_LE(heard(CmdHandshake).size(), 2u);
  }
}

// ---------------------------------------------------------------- upgrade

TEST_F(ChannelWindowTest, UpgradeGoesChannelByChannelWithTheModesFrameBytes) {
  module.setChannel(2, PersonaKind::Standard);
  module.setChannel(4, PersonaKind::Standard);
  module.setChannel(6, PersonaKind::Standard);
  module.refuseSelect(6);
  for (const ModeRow& mode : kModes) {
    SCOPED_TRACE(mode.name);
    open(mode.menuClick);
    scan();
    tick();
    ASSERT_EQ(w->Session.ControllerName, module.esc(2)->controller());
    for (int k : {2, 4, 6}) ASSERT_TRUE(boxes()[k - 1]->isChecked());
    module.heard.clear();
    const int refusedBefore = module.selects(6);

    struct Call {
      QString label;
      uint8_t head;
      bool busy, enabled;
      int selected;
    };
    std::vector<Call> calls;
    w->ChannelUpgradeHook = [&](const QString& label) {
      calls.push_back({label, w->Session.DeviceHead, w->Session.Busy, w->isEnabled(), module.selected()});
      return module.selected() == 2;
    };
    w->btnUpgrade2Click();

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].label, w->cbChannel2->text());
    EXPECT_EQ(calls[0].selected, 2);
    EXPECT_EQ(calls[1].label, w->cbChannel4->text());
    EXPECT_EQ(calls[1].selected, 4);
    for (const Call& c : calls) {
      EXPECT_EQ(c.head, mode.deviceHead);
      EXPECT_FALSE(c.busy);
      EXPECT_FALSE(c.enabled);
    }
    EXPECT_EQ(module.selects(6) - refusedBefore, 6);
    for (const auto& h : heard(CmdChannelSelect)) EXPECT_EQ(h.head, mode.moduleHead);
    // Two handshakes with the module's bytes before each channel's select,
    // and two with the device's bytes after each upgrade.
    int moduleBytes = 0, deviceBytes = 0;
    for (const auto& h : heard(CmdHandshake)) {
      moduleBytes += h.head == mode.moduleHead;
      deviceBytes += h.head == mode.deviceHead;
    }
    EXPECT_GE(moduleBytes, 3 * 2);
    EXPECT_GE(deviceBytes, 2 * 2);

    EXPECT_EQ(w->Session.DeviceHead, KindChannelModule.head);
    EXPECT_EQ(w->Session.DeviceTail, KindChannelModule.tail);
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->Timer1->isActive());
  }
}

TEST_F(ChannelWindowTest, UpgradeSummaryInBothLanguages) {
  module.setChannel(2, PersonaKind::Standard);
  module.setChannel(4, PersonaKind::Standard);
  module.setChannel(6, PersonaKind::Standard);
  module.refuseSelect(6);
  open(&TfrmInterface::VORTELIN2Click);
  scan();
  tick();
  ASSERT_EQ(w->Session.ControllerName, module.esc(2)->controller());
  struct Row {
    bool chinese;
    bool channel2Succeeds;
    const char* counts;   // the shipped texts; the lang.ini reader trims their blanks
    const char* skipped;  // then the channel that could not be selected
  } rows[] = {
      {true, true, "1个通道更新固件完成，1个通道更新固件失败", "。跳过：%1（无法选择）。"},
      {true, false, "没有更新任何通道", "。跳过：%1（无法选择）。"},
      {false, true, "Firmware updated on 1 channels, Firmware update failed on 1 channels",
       ". Skipped: %1 (could not be selected)."},
      {false, false, "No channel was updated.", " Skipped: %1 (could not be selected)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.chinese ? "Chinese" : "English") << row.channel2Succeeds);
    if (w->Chinese1->isChecked() != row.chinese) (row.chinese ? w->Chinese1 : w->English1)->trigger();
    for (int k : {2, 4, 6}) boxes()[k - 1]->setChecked(true);
    w->ChannelUpgradeHook = [&](const QString&) { return row.channel2Succeeds && module.selected() == 2; };
    w->btnUpgrade2Click();
    EXPECT_EQ(firstLine(w->vgmMessage),
              QString::fromUtf8(row.counts) + QString::fromUtf8(row.skipped).arg(w->cbChannel6->text()));
  }
}

// Each checked channel is judged by the device found behind it: another
// model on one channel is skipped and named, and the channels after it
// are upgraded as their own identity allows.
TEST_F(ChannelWindowTest, UpgradeSkipsAChannelWithAnotherModelAndGoesOn) {
  module.setChannel(2, PersonaKind::Standard);
  module.setChannel(4, PersonaKind::V4);
  module.setChannel(6, PersonaKind::Standard);
  module.setChannel(7, PersonaKind::Standard);
  module.silenceEsc(7);
  open(&TfrmInterface::VORTELIN2Click);
  w->English1->trigger();
  scan();
  tick();
  ASSERT_EQ(w->Session.ControllerName, "BOAT_ESC");
  for (int k : {2, 4, 6, 7}) ASSERT_TRUE(boxes()[k - 1]->isChecked());
  std::vector<std::pair<int, QString>> calls;  // channel selected, firmware version seen
  w->ChannelUpgradeHook = [&](const QString&) {
    calls.push_back({module.selected(), w->Session.FirmwareVersion});
    return true;
  };
  module.esc(6)->setFirmware("1.6");
  w->btnUpgrade2Click();

  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::pair<int, QString>{2, "1.5"}));
  EXPECT_EQ(calls[1], (std::pair<int, QString>{6, "1.6"}));
  EXPECT_EQ(firstLine(w->vgmMessage),
            "Firmware updated on 2 channels, Firmware update failed on 0 channels. Skipped: " +
                w->cbChannel4->text() + " (another device: Calvoren_V4 CV4-HW1), " + w->cbChannel7->text() +
                " (no answer).");
  EXPECT_EQ(prompts.count("dialog"), 0);
  // The window goes on showing the device the scan chose.
  EXPECT_EQ(w->Session.ControllerName, "BOAT_ESC");
  EXPECT_EQ(w->Session.FirmwareVersion, "1.5");
  // While a channel is worked on, the log says which.
  for (int k : {2, 4, 6, 7})
    EXPECT_TRUE(
        w->vgmMessage->toPlainText().contains(boxes()[k - 1]->text() + ": Working on this channel..."))
        << k;
}

// The adapter pulled while the multi-channel upgrade selects channel 4:
// the reset unchecks the channel boxes, yet the summary names every channel
// checked when the upgrade began and not reached, and the log shows the
// whole summary at the window's own size.
TEST_F(ChannelWindowTest, UpgradeSummaryNamesTheChannelsAPullLeftUnreached) {
  for (int k : {2, 4, 6}) module.setChannel(k, PersonaKind::Standard);
  struct Row {
    bool chinese;
    const char* counts;  // then the channels not reached
  } rows[] = {
      {false, "Firmware updated on 1 channels, Firmware update failed on 0 channels. Skipped: "},
      {true, "1个通道更新固件完成，0个通道更新固件失败。跳过："},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chinese ? "Chinese" : "English");
    if (dev) dev->setPlugged(true);
    open(&TfrmInterface::VORTELIN2Click);
    if (!row.chinese) w->English1->trigger();
    w->show();
    scan();
    tick();
    for (int k : {2, 4, 6}) ASSERT_TRUE(boxes()[k - 1]->isChecked());
    std::vector<QString> upgraded;
    w->ChannelUpgradeHook = [&](const QString& label) {
      upgraded.push_back(label);
      // The next select is channel 4's.
      dev->addFault({SimFaultKind::Unplug, CmdChannelSelect, -1, 1});
      return true;
    };
    w->btnUpgrade2Click();

    ASSERT_EQ(w->DevListBox->count(), 0) << "the adapter was pulled";
    EXPECT_EQ(upgraded, std::vector<QString>{w->cbChannel2->text()});
    for (int k : {2, 4, 6}) EXPECT_FALSE(boxes()[k - 1]->isChecked()) << k;
    const QString notReached = common(row.chinese ? "chsChannelNotReached" : "engChannelNotReached");
    const QString expected = row.chinese
                                 ? QString::fromUtf8(row.counts) + w->cbChannel4->text() + QChar(0xFF08) +
                                       notReached + QChar(0xFF09) + QChar(0xFF0C) + w->cbChannel6->text() +
                                       QChar(0xFF08) + notReached + QChar(0xFF09) + QChar(0x3002)
                                 : QString::fromUtf8(row.counts) + w->cbChannel4->text() + " (" + notReached +
                                       "), " + w->cbChannel6->text() + " (" + notReached + ").";
    EXPECT_EQ(firstLine(w->vgmMessage), expected);

    // Back on the multi-channel page, nothing of it lies beyond the log's
    // edges.
    w->ListBoxItemClick(w->ListBoxItem8);
    ASSERT_TRUE(w->vgmMessage->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(w->vgmMessage->horizontalScrollBar()->maximum(), 0);
    const QRectF summary = w->vgmMessage->document()->documentLayout()->blockBoundingRect(
        w->vgmMessage->document()->firstBlock());
    EXPECT_LE(summary.height(), w->vgmMessage->viewport()->height());
  }
}

namespace {

// The ESCs of channels 2, 4 and 6 behind the firmware stages, a database
// offering 1.6 in the batch of their 1.5.
class ChannelUpgradeTest : public ChannelWindowTest {
 protected:
  void SetUp() override {
    keys = PackageKeyMaterial::FromLangIni(QStringLiteral(ESCDESK_DATA_DIR "/lang.ini"));
    ASSERT_TRUE(keys.has_value());
    ParamDbBuilder db;
    db.software("BOAT_ESC", "BT-200", "1.5");
    db.software("BOAT_ESC", "BT-200", "1.6", QString(),
                PackageBuilder(image1, image2).crlfEvery(16).build(*keys, "1.6"));
    db.batch("BOAT_ESC", "BT-200", {{"1.5"}, {"1.6"}});
    ASSERT_FALSE(db.write(dir.path(), "t").isEmpty());
    for (int k : {2, 4, 6}) module.setChannel(k, PersonaKind::Standard);
  }
  // The window goes before the stage models the module points to.
  void TearDown() override { w.reset(); }

  // The stages of one channel, noting each whole block in the order all
  // channels received them.
  struct Stages : SimFirmware {
    struct Block {
      int channel;
      uint8_t code, head;
      bool operator==(const Block&) const = default;
    };
    Stages(VirtualClock& clock, Persona& esc, int k, std::vector<Block>& blocks)
        : SimFirmware(clock, esc), channel(k), blocks(blocks) {}
    void blockWrittenAs(uint8_t code, const std::vector<uint8_t>& block, DeviceKind kind) override {
      blocks.push_back({channel, code, kind.head});
      SimFirmware::blockWrittenAs(code, block, kind);
    }
    int channel;
    std::vector<Block>& blocks;
  };

  // Fresh stages over each channel's ESC.
  void layStages() {
    blocks.clear();
    for (int k : {2, 4, 6}) {
      stages[k] = std::make_unique<Stages>(scoped.clock, *module.esc(k), k, blocks);
      module.setChannelModel(k, stages[k].get());
    }
  }

  const QByteArray image1 = TestImage(40, 21), image2 = TestImage(20, 22);
  std::optional<PackageKeyMaterial> keys;
  std::vector<Stages::Block> blocks;
  std::map<int, std::unique_ptr<Stages>> stages;
};

}  // namespace

// Channel 2 takes both images, channel 4 never comes back after image 1,
// channel 6 never accepts the select: each ESC gets what the package holds,
// one channel after the other, and the summary counts one of each.
TEST_F(ChannelUpgradeTest, CheckedChannelsGetTheBuiltImagesInTurn) {
  module.refuseSelect(6);
  struct Row {
    const ModeRow& mode;
    bool chinese;
  } rows[] = {{kModes[0], true}, {kModes[1], false}, {kModes[2], true}, {kModes[0], false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mode.name << (row.chinese ? " Chinese" : " English"));
    layStages();
    stages[2]->newFirmware = "1.6";
    stages[4]->returnsAfterPart1 = false;
    open(row.mode.menuClick);
    if (!row.chinese) w->English1->trigger();
    scan();
    tick();
    ASSERT_EQ(w->Session.ControllerName, "BOAT_ESC");
    ASSERT_EQ(w->Session.FirmwareVersion, "1.5");
    const int index = w->scbFirmware->findText("1.6");
    ASSERT_GE(index, 0);
    w->scbFirmware->setCurrentIndex(index);
    ASSERT_TRUE(w->btnUpgrade2->isEnabled());
    for (int k : {2, 4, 6}) ASSERT_TRUE(boxes()[k - 1]->isChecked());
    module.heard.clear();
    prompts.calls.clear();
    const int refusedBefore = module.selects(6);

    w->btnUpgrade2Click();

    ASSERT_EQ(stages[2]->images1.size(), 1u);
    ASSERT_EQ(stages[2]->images2.size(), 1u);
    EXPECT_EQ(stages[2]->images1[0], image1);
    EXPECT_EQ(stages[2]->images2[0], image2);
    ASSERT_EQ(stages[4]->images1.size(), 1u);
    EXPECT_EQ(stages[4]->images1[0], image1);
    EXPECT_TRUE(stages[4]->images2.empty());
    EXPECT_TRUE(stages[6]->images1.empty());
    EXPECT_EQ(module.selects(6) - refusedBefore, 6);

    // The images reach the ESCs with the device bytes, channel 2's whole
    // upgrade before channel 4's.
    const uint8_t head = row.mode.deviceHead;
    EXPECT_EQ(blocks,
              (std::vector<Stages::Block>{
                  {2, CmdFirmwarePart1, head}, {2, CmdFirmwarePart2, head}, {4, CmdFirmwarePart1, head}}));

    // Each channel's result under its caption, then the summary on top;
    // nothing in a dialog.
    const QStringList log = w->vgmMessage->toPlainText().split('\n');
    const QString summary =
        row.chinese ? QString::fromUtf8("1个通道更新固件完成，1个通道更新固件失败。跳过：") +
                          w->cbChannel6->text() + QString::fromUtf8("（无法选择）。")
                    : "Firmware updated on 1 channels, Firmware update failed on 1 channels. Skipped: " +
                          w->cbChannel6->text() + " (could not be selected).";
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log[0], summary);
    EXPECT_TRUE(log[1].startsWith(w->cbChannel6->text() + ": ")) << "channel 6 was being worked on";
    EXPECT_EQ(log[2], w->cbChannel4->text() + ": " + w->ResultText("upgrade_fail") + "(Return Error.)");
    EXPECT_TRUE(log.contains(w->cbChannel2->text() + ": " + w->ResultText("upgrade_succ")));
    EXPECT_EQ(prompts.count("dialog"), 0);

    EXPECT_EQ(w->Session.DeviceHead, KindChannelModule.head);
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_FALSE(w->Session.Upgrading);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->Timer1->isActive());
  }
}

// Channels 2 and 6 hold the chosen model, channel 4 another: the BOAT_ESC
// firmware reaches 2 and 6, channel 4 is skipped without a dialog.
TEST_F(ChannelUpgradeTest, AnotherModelOnAnEarlierChannelSpoilsNoLaterOne) {
  module.setChannel(4, PersonaKind::V4);
  layStages();
  for (int k : {2, 6}) stages[k]->newFirmware = "1.6";
  open(&TfrmInterface::VORTELIN2Click);
  w->English1->trigger();
  scan();
  tick();
  ASSERT_EQ(w->Session.ControllerName, "BOAT_ESC");
  w->scbFirmware->setCurrentIndex(w->scbFirmware->findText("1.6"));
  for (int k : {2, 4, 6}) ASSERT_TRUE(boxes()[k - 1]->isChecked());
  prompts.calls.clear();

  w->btnUpgrade2Click();

  for (int k : {2, 6}) {
    SCOPED_TRACE(k);
    ASSERT_EQ(stages[k]->images2.size(), 1u);
    EXPECT_EQ(stages[k]->images2[0], image2);
    EXPECT_TRUE(
        w->vgmMessage->toPlainText().contains(boxes()[k - 1]->text() + ": " + w->ResultText("upgrade_succ")));
  }
  EXPECT_TRUE(stages[4]->images1.empty());
  EXPECT_EQ(prompts.count("dialog"), 0);
  EXPECT_EQ(firstLine(w->vgmMessage),
            "Firmware updated on 2 channels, Firmware update failed on 0 channels. "
            "Skipped: " +
                w->cbChannel4->text() + " (another device: Calvoren_V4 CV4-HW1).");
  EXPECT_EQ(w->Session.ControllerName, "BOAT_ESC");
  EXPECT_EQ(w->Session.HardwareVersion, "BT-200");
  EXPECT_FALSE(w->Session.Busy);
  EXPECT_TRUE(w->isEnabled());
}

// A scan is an operation of its own across the timer's ticks: clicked while
// another operation waits on the device, it is refused and the log says
// why. Started inside the keep-alive poll it would run on with Busy cleared
// by the poll's end; started inside the multi-channel upgrade it would turn
// the upgrade's frames to the module and count channels upgraded that were
// not.
TEST_F(ChannelUpgradeTest, AScanClickedInsideAnotherOperationIsRefused) {
  enum class Inside { KeepAlivePoll, MultiChannelUpgrade };
  struct Row {
    const char* name;
    Inside inside;
  } rows[] = {
      {"keep-alive poll", Inside::KeepAlivePoll},
      {"multi-channel upgrade", Inside::MultiChannelUpgrade},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    layStages();
    for (int k : {2, 4, 6}) stages[k]->newFirmware = "1.6";
    open(&TfrmInterface::VORTELIN2Click);
    w->English1->trigger();
    scan();
    tick();
    ASSERT_EQ(w->Session.ControllerName, "BOAT_ESC");
    w->scbFirmware->setCurrentIndex(w->scbFirmware->findText("1.6"));
    for (int k : {2, 4, 6}) ASSERT_TRUE(boxes()[k - 1]->isChecked());
    // The click arrives at the next pump of whatever runs then.
    bool clicked = false;
    const auto clickScan = [&] {
      scoped.clock.after(0, [&] {
        clicked = true;
        w->btnScanClick();
      });
    };
    if (row.inside == Inside::KeepAlivePoll) {
      clickScan();
      tick();
      EXPECT_TRUE(w->Session.DeviceIdentified);
    } else {
      // While channel 2 takes its first chunk of image 1.
      dev->onArrival = clickScan;
      dev->addFault({SimFaultKind::Arrival, CmdFirmwarePart1, 0, 1});
      w->btnUpgrade2Click();
      dev->onArrival = nullptr;
      for (int k : {2, 4, 6}) {
        ASSERT_EQ(stages[k]->images2.size(), 1u) << k;
        EXPECT_EQ(stages[k]->images1[0], image1) << k;
        EXPECT_EQ(stages[k]->images2[0], image2) << k;
      }
      EXPECT_EQ(firstLine(w->vgmMessage),
                "Firmware updated on 3 channels, Firmware update failed on 0 channels");
    }
    ASSERT_TRUE(clicked);
    // The click that did nothing says why, once.
    EXPECT_EQ(w->vgmMessage->toPlainText().split('\n').count(text("scan_refused")), 1);
    EXPECT_FALSE(w->Session.ChannelScan);
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_EQ(w->btnScan->text(), common("engStartScan"));
    EXPECT_TRUE(w->gbChannel->isEnabled());
    EXPECT_TRUE(w->isEnabled());

    // Clicked once the other operation has ended, the scan runs, holding
    // the device until its stop.
    w->btnScanClick();
    EXPECT_TRUE(w->Session.ChannelScan);
    EXPECT_TRUE(w->Session.Busy);
    tick();
    w->btnScanClick();
    EXPECT_FALSE(w->Session.ChannelScan);
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_EQ(module.selected(), 2);
  }
}

// ---------------------------------------------------------------- channel page

namespace {

class ChannelPageTest : public ChannelWindowTest {
 protected:
  void SetUp() override {
    module.setChannel(1, PersonaKind::Standard);
    module.setChannel(2, PersonaKind::V4);
    open(&TfrmInterface::VORTELIN5Click);
    ASSERT_FALSE(w->Timer1->isActive());
  }
  // The Modbus request of the last raw report written.
  std::vector<uint8_t> lastRequest(size_t length) const {
    for (auto it = dev->outputReports().rbegin(); it != dev->outputReports().rend(); ++it)
      if ((*it)[0] == RawReportId) return std::vector<uint8_t>(it->begin() + 1, it->begin() + 1 + length);
    return {};
  }
  QString logged() const { return firstLine(w->Channel->sMessage); }
  QString channelLine(QRadioButton* rb, const char* key) const { return rb->text() + ": " + text(key); }
};

}  // namespace

// Register bytes shown as boxes, and written back from them unchanged
// except for the 0x04 the ESC expects in every colour byte.
TEST_F(ChannelPageTest, ColourAndRotationReadAndWrittenBack) {
  struct Row {
    uint8_t colour, rotation;
    bool red, green, blue, cw, ccw;
    uint8_t writtenColour, writtenRotation;
  } rows[] = {
      {0x64, 0, true, true, false, true, false, 0x64, 0},
      {0xA0, 1, true, false, true, false, true, 0xA4, 1},
      {0x04, 2, false, false, false, false, false, 0x04, 2},
      {0x24, 0, true, false, false, true, false, 0x24, 0},
      {0x84, 1, false, false, true, false, true, 0x84, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "colour 0x" << std::hex << int(row.colour) << " rotation "
                                    << int(row.rotation));
    module.registers(1) = {row.colour, 0xBEEF, 0x0102, row.rotation};
    w->btnReadClick();
    EXPECT_EQ(lastRequest(8), channel::ReadRequest());
    EXPECT_EQ(logged(), channelLine(w->Channel->rbChannel1, "ReadSuccess"));
    EXPECT_EQ(w->Channel->cbRed->isChecked(), row.red);
    EXPECT_EQ(w->Channel->cbGreen->isChecked(), row.green);
    EXPECT_EQ(w->Channel->cbBlue->isChecked(), row.blue);
    EXPECT_EQ(w->Channel->rbCW->isChecked(), row.cw);
    EXPECT_EQ(w->Channel->rbCCW->isChecked(), row.ccw);
    EXPECT_TRUE(w->Channel->btnWrite->isEnabled());

    w->btnWriteClick();
    EXPECT_EQ(logged(), channelLine(w->Channel->rbChannel1, "setting_succ"));
    const std::vector<uint8_t> request = lastRequest(17);
    EXPECT_EQ(request,
              (std::vector<uint8_t>{0x01, 0x10, 0x00, 0x00, 0x00, 0x04, 0x08, 0x00, row.writtenColour, 0xBE,
                                    0xEF, 0x01, 0x02, 0x00, row.writtenRotation,
                                    static_cast<uint8_t>(Crc16Modbus(request.data(), 15) & 0xFF),
                                    static_cast<uint8_t>(Crc16Modbus(request.data(), 15) >> 8)}));
    EXPECT_EQ(module.registers(1),
              (std::array<uint16_t, 4>{row.writtenColour, 0xBEEF, 0x0102, row.writtenRotation}));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->Session.Busy);
  }
}

// A write without an edit sends back the rotation byte the ESC gave,
// whatever it is; a direction the user picks replaces it.
TEST_F(ChannelPageTest, RotationIsKeptUnlessTheUserPicksADirection) {
  for (int value = 0; value <= 0xFF; ++value) {
    SCOPED_TRACE(value);
    module.registers(1) = {0x00A4, 0x1357, 0x2468, static_cast<uint16_t>(value)};
    w->btnReadClick();
    ASSERT_TRUE(w->Channel->btnWrite->isEnabled());
    w->btnWriteClick();
    ASSERT_EQ(logged(), channelLine(w->Channel->rbChannel1, "setting_succ"));
    ASSERT_EQ(module.registers(1),
              (std::array<uint16_t, 4>{0x00A4, 0x1357, 0x2468, static_cast<uint16_t>(value)}));
  }
  struct Row {
    uint8_t read;
    QRadioButton* ChannelPage::*picked;
    uint16_t written;
  } rows[] = {
      {2, &ChannelPage::rbCW, 0},
      {0xFF, &ChannelPage::rbCCW, 1},
      {1, &ChannelPage::rbCW, 0},
      {0, &ChannelPage::rbCCW, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.read);
    module.registers(1) = {0x0004, 0x1357, 0x2468, row.read};
    w->btnReadClick();
    (w->Channel->*row.picked)->click();
    w->btnWriteClick();
    EXPECT_EQ(module.registers(1)[3], row.written);
  }
}

// A reply that is not a whole, right register read changes nothing: not
// the boxes, not the kept registers, and so not the ESC on the next write.
TEST_F(ChannelPageTest, CorruptedReadRepliesLeaveTheEscRegistersUnchanged) {
  struct Row {
    const char* name;
    std::optional<ModbusFault> fault;
    bool refuseSelect;
  } rows[] = {
      {"no reply", ModbusFault::NoReply, false},
      {"wrong slave", ModbusFault::WrongSlave, false},
      {"bad CRC", ModbusFault::BadCrc, false},
      {"exception", ModbusFault::Exception, false},
      {"write reply", ModbusFault::WrongFunction, false},
      {"short count", ModbusFault::ShortCount, false},
      {"select refused", std::nullopt, true},
  };
  const std::array<uint16_t, 4> original{0x00A4, 0x1357, 0x2468, 0x0000};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    module.registers(1) = original;
    module.refuseSelect(1, false);
    w->btnReadClick();
    ASSERT_EQ(logged(), channelLine(w->Channel->rbChannel1, "ReadSuccess"));
    // The user adds green.
    w->Channel->cbGreen->setChecked(true);

    if (row.fault) module.queueModbusFault(1, *row.fault);
    module.refuseSelect(1, row.refuseSelect);
    const int selects = module.selects(1);
    w->btnReadClick();
    EXPECT_EQ(logged(), channelLine(w->Channel->rbChannel1, "parameter_error"));
    EXPECT_EQ(module.selects(1) - selects, row.refuseSelect ? 6 : 1);
    EXPECT_EQ(0, std::memcmp(w->ChannelKeep, "\x13\x57\x24\x68", 4));
    EXPECT_TRUE(w->Channel->cbRed->isChecked());
    EXPECT_TRUE(w->Channel->cbGreen->isChecked());
    EXPECT_TRUE(w->Channel->cbBlue->isChecked());
    EXPECT_TRUE(w->Channel->rbCW->isChecked());
    EXPECT_TRUE(w->isEnabled());

    module.refuseSelect(1, false);
    w->btnWriteClick();
    EXPECT_EQ(logged(), channelLine(w->Channel->rbChannel1, "setting_succ"));
    EXPECT_EQ(module.registers(1), (std::array<uint16_t, 4>{0x00E4, 0x1357, 0x2468, 0x0000}));
  }
}

TEST_F(ChannelPageTest, WriteSucceedsOnlyOnAConfirmingReply) {
  w->btnReadClick();
  ASSERT_TRUE(w->Channel->btnWrite->isEnabled());
  struct Row {
    const char* name;
    std::optional<ModbusFault> fault;
    bool refuseSelect;
    const char* result;
  } rows[] = {
      {"confirmed", std::nullopt, false, "setting_succ"},
      {"no reply", ModbusFault::NoReply, false, "setting_fail"},
      {"wrong slave", ModbusFault::WrongSlave, false, "setting_fail"},
      {"bad CRC", ModbusFault::BadCrc, false, "setting_fail"},
      {"exception", ModbusFault::Exception, false, "setting_fail"},
      {"read reply", ModbusFault::WrongFunction, false, "setting_fail"},
      {"select refused", std::nullopt, true, "setting_fail"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.fault) module.queueModbusFault(1, *row.fault);
    module.refuseSelect(1, row.refuseSelect);
    w->btnWriteClick();
    EXPECT_EQ(logged(), channelLine(w->Channel->rbChannel1, row.result));
  }
}

TEST_F(ChannelPageTest, SwitchingTheChannelDisablesTheWrite) {
  module.registers(1) = {0x00E4, 0x1111, 0x2222, 0x0001};
  module.registers(2) = {0x0064, 0x3333, 0x4444, 0x0000};
  w->btnReadClick();
  ASSERT_TRUE(w->Channel->btnWrite->isEnabled());
  ASSERT_TRUE(w->Channel->rbCCW->isChecked());

  w->Channel->rbChannel2->click();
  EXPECT_FALSE(w->Channel->btnWrite->isEnabled());
  EXPECT_FALSE(w->Channel->cbRed->isChecked());
  EXPECT_FALSE(w->Channel->cbGreen->isChecked());
  EXPECT_FALSE(w->Channel->cbBlue->isChecked());
  EXPECT_TRUE(w->Channel->rbCW->isChecked());

  // Reading the new channel enables the write again, with its own kept
  // registers.
  w->btnReadClick();
  EXPECT_EQ(module.selected(), 2);
  EXPECT_EQ(logged(), channelLine(w->Channel->rbChannel2, "ReadSuccess"));
  EXPECT_EQ(0, std::memcmp(w->ChannelKeep, "\x33\x33\x44\x44", 4));
  w->btnWriteClick();
  EXPECT_EQ(module.registers(2), (std::array<uint16_t, 4>{0x0064, 0x3333, 0x4444, 0x0000}));
  EXPECT_EQ(module.registers(1), (std::array<uint16_t, 4>{0x00E4, 0x1111, 0x2222, 0x0001}));
}

TEST_F(ChannelPageTest, NoChannelCheckedUsesChannelOneWithAnEmptyCaption) {
  w->Channel->ChannelGroup->setExclusive(false);
  w->Channel->rbChannel1->setChecked(false);
  w->Channel->ChannelGroup->setExclusive(true);
  ASSERT_EQ(w->Channel->ChannelGroup->checkedButton(), nullptr);
  w->btnReadClick();
  EXPECT_EQ(module.selected(), 1);
  EXPECT_EQ(logged(), ": " + text("ReadSuccess"));
}

TEST_F(ChannelWindowTest, ReadSuccessWithoutItsKeyIsASuccessText) {
  dropKeys = {"chsReadSuccess", "engReadSuccess"};
  module.setChannel(1, PersonaKind::Standard);
  open(&TfrmInterface::VORTELIN5Click);
  w->English1->trigger();
  w->btnReadClick();
  EXPECT_EQ(firstLine(w->Channel->sMessage), w->Channel->rbChannel1->text() + ": Read success");
}

// ---------------------------------------------------------------- reset during an operation

// The adapter lost (another one left to open) or another adapter arriving
// while the module is asked to select a channel resets the device state:
// the channel read, the channel write and the multi-channel upgrade each
// end there. No register read is shown or kept, no write passes for a
// success, no later channel is selected, and the window is left settled.
namespace {

// A second adapter with the same module behind it: whatever the window
// opens after a reset answers, so only the window's own check can end an
// operation the reset cut into.
class ChannelResetTest : public ChannelWindowTest {
 protected:
  // The window goes before the module the second adapter points to.
  void TearDown() override { w.reset(); }
  SimChannelModule other;
};

}  // namespace

TEST_F(ChannelResetTest, AResetDuringTheChannelSelectEndsTheOperation) {
  enum class Op { Read, Write, Upgrade };
  struct Row {
    const char* name;
    Op op;
    SimFaultKind event;
  } rows[] = {
      {"read, unplug", Op::Read, SimFaultKind::Unplug},
      {"read, arrival", Op::Read, SimFaultKind::Arrival},
      {"write, unplug", Op::Write, SimFaultKind::Unplug},
      {"write, arrival", Op::Write, SimFaultKind::Arrival},
      {"upgrade, unplug", Op::Upgrade, SimFaultKind::Unplug},
      {"upgrade, arrival", Op::Upgrade, SimFaultKind::Arrival},
  };
  const std::string first = "/dev/hidraw1", second = "/dev/hidraw2";
  for (SimChannelModule* m : {&module, &other}) {
    for (int k : {1, 2, 4}) m->setChannel(k, PersonaKind::Standard);
    m->registers(1) = {0x00E4, 0x1357, 0x2468, 0x0001};
  }
  dev = &api.addAdapter(first);
  module.attach(*dev);
  other.attach(api.addAdapter(second));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row opens its window on the first adapter alone.
    api.plug(first);
    api.unplug(second);
    dev->clearFaults();
    open(row.op == Op::Upgrade ? &TfrmInterface::VORTELIN2Click : &TfrmInterface::VORTELIN5Click);
    if (row.op == Op::Write) {
      // Only a channel just read can be written.
      w->btnReadClick();
      ASSERT_TRUE(w->Channel->btnWrite->isEnabled());
    }

    std::vector<QString> upgraded;
    if (row.op == Op::Upgrade) {
      scan();
      tick();
      for (int k = 1; k <= 8; ++k) boxes()[k - 1]->setChecked(k == 2 || k == 4);
      w->ChannelUpgradeHook = [&](const QString& label) {
        upgraded.push_back(label);
        return true;
      };
    }
    // Pulling the first leaves the second to open; an arrival plugs it in.
    if (row.event == SimFaultKind::Unplug) api.plug(second);
    other.setMode(module.mode());
    // The system's notices come from the event loop, as the watcher's do.
    dev->onUnplug = [&] {
      api.unplug(first);
      scoped.clock.after(0, [&] { w->DeviceRemoved(QString::fromStdString(first)); });
    };
    dev->onArrival = [&] {
      api.plug(second);
      scoped.clock.after(0, [&] { w->DeviceArrived(QString::fromStdString(second)); });
    };
    dev->addFault({row.event, CmdChannelSelect, -1, 1});
    const uint64_t epoch = w->Session.DeviceEpoch;
    const int selects4 = module.selects(4) + other.selects(4);
    const int requests1 = module.modbusRequests(1) + other.modbusRequests(1);
    const bool red = w->Channel->cbRed->isChecked(), cw = w->Channel->rbCW->isChecked();

    switch (row.op) {
      case Op::Read:
        w->btnReadClick();
        break;
      case Op::Write:
        w->btnWriteClick();
        break;
      case Op::Upgrade:
        w->btnUpgrade2Click();
        break;
    }
    QCoreApplication::sendPostedEvents(w.get(), QEvent::MetaCall);

    ASSERT_NE(w->Session.DeviceEpoch, epoch) << "the reset never ran";
    EXPECT_EQ(w->HandlerDepth, 0);
    EXPECT_FALSE(w->RebuildPending);
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_GT(w->DevListBox->count(), 0);
    switch (row.op) {
      case Op::Read:
        EXPECT_EQ(firstLine(w->Channel->sMessage),
                  w->Channel->rbChannel1->text() + ": " + text("parameter_error"));
        EXPECT_EQ(0, std::memcmp(w->ChannelKeep, "\0\0\0\0", 4));
        EXPECT_EQ(w->Channel->cbRed->isChecked(), red);
        EXPECT_EQ(w->Channel->rbCW->isChecked(), cw);
        EXPECT_FALSE(w->Channel->btnWrite->isEnabled());
        break;
      case Op::Write:
        EXPECT_EQ(firstLine(w->Channel->sMessage),
                  w->Channel->rbChannel1->text() + ": " + text("setting_fail"));
        // The write meant for the module before the reset reaches no ESC.
        EXPECT_EQ(module.modbusRequests(1) + other.modbusRequests(1), requests1);
        break;
      case Op::Upgrade:
        EXPECT_EQ(module.selects(4) + other.selects(4), selects4);
        // Not even channel 2, whose select the reset cut into.
        EXPECT_TRUE(upgraded.empty()) << upgraded.size();
        EXPECT_FALSE(w->Session.DeviceIdentified);
        break;
    }
  }
}

// Registers read from module A are never written to module B: any reset of
// the device state after a read (A pulled with B left, B arriving, another
// device kind chosen) disables the write until the next read.
TEST_F(ChannelResetTest, AResetAfterTheReadDisablesTheWriteUntilTheNextRead) {
  enum class Reset { UnplugLeavingOther, Arrival, KindChosen };
  struct Row {
    const char* name;
    Reset reset;
  } rows[] = {
      {"A pulled, B left", Reset::UnplugLeavingOther},
      {"B arrives", Reset::Arrival},
      {"mode chosen again", Reset::KindChosen},
  };
  const std::string first = "/dev/hidraw1", second = "/dev/hidraw2";
  module.setChannel(1, PersonaKind::Standard);
  other.setChannel(1, PersonaKind::Standard);
  dev = &api.addAdapter(first);
  module.attach(*dev);
  other.attach(api.addAdapter(second));
  const std::array<uint16_t, 4> a{0x0064, 0xAAAA, 0xBBBB, 0x0000}, b{0x0084, 0x1357, 0x2468, 0x0001};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    api.plug(first);
    api.unplug(second);
    module.registers(1) = a;
    other.registers(1) = b;
    open(&TfrmInterface::VORTELIN5Click);
    w->btnReadClick();
    ASSERT_TRUE(w->Channel->btnWrite->isEnabled());
    ASSERT_TRUE(w->Channel->rbCW->isChecked());

    switch (row.reset) {
      case Reset::UnplugLeavingOther:
        api.plug(second);
        api.unplug(first);
        w->DeviceRemoved(QString::fromStdString(first));
        break;
      case Reset::Arrival:
        api.plug(second);
        w->DeviceArrived(QString::fromStdString(second));
        break;
      case Reset::KindChosen:
        w->VORTELIN5Click();
        break;
    }
    other.setMode(module.mode());
    EXPECT_FALSE(w->Channel->btnWrite->isEnabled());
    // Even a write that gets past the button sends nothing.
    const int requests = module.modbusRequests(1) + other.modbusRequests(1);
    w->btnWriteClick();
    EXPECT_EQ(firstLine(w->Channel->sMessage), w->Channel->rbChannel1->text() + ": " + text("setting_fail"));
    EXPECT_EQ(module.modbusRequests(1) + other.modbusRequests(1), requests);
    EXPECT_EQ(module.registers(1), a);
    EXPECT_EQ(other.registers(1), b);

    // A read of the module now open enables the write again, with its own
    // registers.
    w->btnReadClick();
    ASSERT_TRUE(w->Channel->btnWrite->isEnabled());
    w->btnWriteClick();
    EXPECT_EQ(firstLine(w->Channel->sMessage), w->Channel->rbChannel1->text() + ": " + text("setting_succ"));
    EXPECT_EQ(row.reset == Reset::KindChosen ? module.registers(1) : other.registers(1),
              row.reset == Reset::KindChosen ? a : b);
  }
}
