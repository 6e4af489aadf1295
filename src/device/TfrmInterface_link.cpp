// The window's frame layer: its fields, lamps and progress dialog wired to
// the link and the block transfer.
#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QLoggingCategory>

#include "app/Clock.h"
#include "app/Lamp.h"
#include "app/TfrmInterface.h"
#include "app/TfrmProgress.h"
#include "device/BlockTransfer.h"
#include "device/ChannelScan.h"
#include "device/Link.h"
#include "tools/RecorderPage.h"

// Builds the window's Link and BlockTransfer on first use and sends the window's command,
// acknowledgement and block calls through them. The link reads window state through hooks: the
// mode byte from the page's mode combo, and the scan flag and link-mode sub-byte from the device
// mode. A read fault resets the device state and runs the arrival handler again. The transfer
// reports to a progress-dialog adapter that blinks the work lamp and passes on recorder samples.
Q_LOGGING_CATEGORY(lcLink, "escdesk.link")

namespace {

class WindowTransferUi : public ProgressDialogUi {
 public:
  explicit WindowTransferUi(TfrmInterface& w) : ProgressDialogUi(w.ProgressForm), w_(w) {}
  void setWorkLampBlinking(bool on) override {
    if (w_.Circle2) w_.Circle2->setAnimationEnabled(on);
  }
  bool lcdProgramBoxMode() const override { return w_.Session.DeviceMode == KindEntry::LCDProgramCard1; }
  void recorderSamples(const uint8_t* data, int count) override {
    // Samples arriving before the page was ever shown build it.
    w_.Recorder()->AddSamples(data, count, w_.PollClockForUi());
  }
  void debugString(const QString& text) override { qCDebug(lcLink) << text; }

 private:
  TfrmInterface& w_;
};

}  // namespace

Clock& TfrmInterface::PollClockForUi() const {
  return Env.clock ? *Env.clock : appClock();
}

Link& TfrmInterface::WindowLink() {
  if (!link_) {
    LinkHooks hooks;
    hooks.adapterListed = [this] { return DevListBox && DevListBox->count() > 0; };
    hooks.modeByte = [this]() -> uint8_t {
      // During the initial read or a channel scan the mode byte is 0xFF, as it is when there is no
      // mode combo or nothing in it is selected; otherwise it is the selected index, so index 2
      // sends 2.
      if (Session.InitialRead || Session.ChannelScan) return 0xFF;
      const QComboBox* mode = PageItems.modeCombo();
      const int index = mode ? mode->currentIndex() : -1;
      return index < 0 ? 0xFF : static_cast<uint8_t>(index);
    };
    hooks.scanFlag = [this]() -> uint8_t {
      return Session.ChannelScan && ScanModeOf(Session.DeviceMode) == ScanMode::CanEsc ? 1 : 0;
    };
    hooks.argSub = [this](uint8_t code, uint8_t argument) -> uint8_t {
      // Only the link-mode command with the other-mode argument carries a sub-byte; any other code
      // or argument gets 0.
      if (code != frames::CmdLinkMode || argument != frames::LinkModeOther) return 0;
      return LinkModeSubOf(ScanModeOf(Session.DeviceMode));
    };
    hooks.readFault = [this] { LinkReadFault(); };
    link_ = std::make_shared<Link>(Session, PollClockForUi(), std::move(hooks));
  }
  return *link_;
}

BlockTransfer& TfrmInterface::Transfer() {
  if (!transfer_) {
    // The adapter is kept as a member because the transfer receives only its raw pointer.
    transferUi_ = std::make_shared<WindowTransferUi>(*this);
    transfer_ = std::make_shared<BlockTransfer>(WindowLink(), transferUi_.get());
  }
  return *transfer_;
}

bool TfrmInterface::SendCommand(uint8_t code) {
  return WindowLink().SendCommand(code);
}
bool TfrmInterface::SendCommandArg(uint8_t code, uint8_t argument) {
  return WindowLink().SendCommandArg(code, argument);
}
int TfrmInterface::WaitAck(uint8_t code) {
  return WindowLink().WaitAck(code);
}
bool TfrmInterface::SendBlock(uint8_t code, const uint8_t* block, unsigned postDelayMs, int length) {
  return Transfer().SendBlock(code, block, postDelayMs, length);
}
bool TfrmInterface::ReceiveBlock(uint8_t code, uint8_t* out, bool waitFirst) {
  return Transfer().ReceiveBlock(code, out, waitFirst);
}

void TfrmInterface::LinkReadFault() {
  FullDeviceReset(true);
  HidCtlDeviceArrival();
}
