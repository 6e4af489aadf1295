// The channel page: colour and rotation of the ESC behind one channel of
// the module, read and written over Modbus RTU through raw reports.
#include <QButtonGroup>
#include <QCheckBox>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <cstring>

#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "device/ChannelCodec.h"
#include "device/ChannelLink.h"
#include "device/HandlerScope.h"

Q_LOGGING_CATEGORY(lcChannel, "escdesk.channel")

namespace {

const QString kCommon = QStringLiteral("common");

std::array<QRadioButton*, 8> ChannelButtons(const TfrmInterface& w) {
  return {w.rbChannel1, w.rbChannel2, w.rbChannel3, w.rbChannel4,
          w.rbChannel5, w.rbChannel6, w.rbChannel7, w.rbChannel8};
}

// A channel request is a device operation: it holds Busy, so no poll reads
// its reply away, and the disabled window takes no second click while it
// waits.
class ChannelOperation {
 public:
  explicit ChannelOperation(TfrmInterface& w) : scope_(w), w_(w) {
    w_.Session.Busy = true;
    w_.setEnabled(false);
  }
  ~ChannelOperation() {
    w_.Session.Busy = false;
    w_.setEnabled(true);
  }
  ChannelOperation(const ChannelOperation&) = delete;
  ChannelOperation& operator=(const ChannelOperation&) = delete;

  // The device state was reset during the wait: a reply that came in
  // anyway belongs to a link this request no longer owns.
  bool interrupted() const { return scope_.interrupted(); }

 private:
  // The read or write waits on the module: a reset meanwhile defers the
  // page rebuild until it returns.
  HandlerScope scope_;
  TfrmInterface& w_;
};

// Checks one rotation button; a value that is neither leaves both clear.
void ShowRotation(TfrmInterface& w, channel::Rotation rotation) {
  w.RotationGroup->setExclusive(false);
  w.rbCW->setChecked(rotation == channel::Rotation::Clockwise);
  w.rbCCW->setChecked(rotation == channel::Rotation::CounterClockwise);
  w.RotationGroup->setExclusive(true);
}

}  // namespace

int TfrmInterface::CurrentChannel() const {
  const std::array<QRadioButton*, 8> buttons = ChannelButtons(*this);
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i] && buttons[i]->isChecked()) return static_cast<int>(i) + 1;
  return 1;
}

bool TfrmInterface::SendChannelRequest(int length, const uint8_t* request) {
  if (length <= 0) return false;
  const uint64_t epoch = Session.DeviceEpoch;
  if (!SelectChannel(WindowLink(), CurrentChannel())) return false;
  // The select waits: after a reset meanwhile another module, or none, is
  // behind the link, and the request was meant for the one before.
  if (Session.DeviceEpoch != epoch) {
    qCInfo(lcChannel) << "device state reset during the channel select; the request was not sent";
    return false;
  }
  return WriteRawReport(WindowLink(), request, static_cast<size_t>(length));
}

bool TfrmInterface::ReadChannelReply(uint8_t* buffer, int timeoutMs) {
  return ReadRawReply(WindowLink(), buffer, timeoutMs);
}

void TfrmInterface::LogChannelMessage(const QString& text) {
  QString caption;
  for (QRadioButton* button : ChannelButtons(*this))
    if (button && button->isChecked()) {
      caption = button->text();
      break;
    }
  PrependLogLine(sMessage, caption + QStringLiteral(": ") + text);
}

void TfrmInterface::btnReadClick() {
  QString result = LangIni->readString(kCommon, LangKey(QStringLiteral("parameter_error")),
                                       QStringLiteral("Error to Read Parameter."));
  {
    ChannelOperation operation(*this);
    const channel::Bytes request = channel::ReadRequest();
    uint8_t reply[channel::kReplySize] = {};
    if (SendChannelRequest(static_cast<int>(request.size()), request.data()) &&
        ReadChannelReply(reply, channel::kReplyTimeoutMs)) {
      // Only a whole register read is shown and kept: its registers 1 and 2
      // go back to the ESC on the next write.
      const std::optional<channel::ChannelRegisters> r = channel::ParseReadReply(reply);
      if (r && !operation.interrupted()) {
        std::memcpy(ChannelKeep, r->keep.data(), sizeof ChannelKeep);
        ChannelRotation = r->rotationByte;
        cbRed->setChecked(r->red);
        cbGreen->setChecked(r->green);
        cbBlue->setChecked(r->blue);
        ShowRotation(*this, r->rotation);
        btnWrite->setEnabled(true);
        result = LangIni->readString(kCommon, LangKey(QStringLiteral("ReadSuccess")),
                                     QStringLiteral("Read success"));
      } else if (r) {
        qCInfo(lcChannel) << "register read dropped: the device state was reset meanwhile";
      } else {
        qCInfo(lcChannel) << "not a register read reply: slave" << reply[0] << "function" << reply[1]
                          << "count" << reply[2];
      }
    }
  }
  LogChannelMessage(result);
}

void TfrmInterface::btnWriteClick() {
  QString result =
      LangIni->readString(kCommon, LangKey(QStringLiteral("setting_fail")), QStringLiteral("Save fail"));
  // The kept registers belong to the channel last read on the module now
  // open; a reset or another channel since then disabled the write, and
  // sending them would overwrite another ESC.
  if (!btnWrite->isEnabledTo(this)) {
    qCInfo(lcChannel) << "write refused: no register read of this channel on this module";
    LogChannelMessage(result);
    return;
  }
  {
    ChannelOperation operation(*this);
    const uint8_t colour = channel::ColourByte(cbRed->isChecked(), cbGreen->isChecked(), cbBlue->isChecked());
    // A rotation the buttons cannot show goes back as it was read until
    // the user picks a direction.
    const uint8_t rotation = rbCW->isChecked() ? 0 : rbCCW->isChecked() ? 1 : ChannelRotation;
    channel::Keep keep{};
    std::memcpy(keep.data(), ChannelKeep, keep.size());
    const channel::Bytes request = channel::WriteRequest(colour, rotation, keep);
    uint8_t reply[channel::kReplySize] = {};
    if (SendChannelRequest(static_cast<int>(request.size()), request.data()) &&
        ReadChannelReply(reply, channel::kReplyTimeoutMs) && channel::WriteReplyOk(reply) &&
        !operation.interrupted())
      result = LangIni->readString(kCommon, LangKey(QStringLiteral("setting_succ")),
                                   QStringLiteral("Save success"));
  }
  LogChannelMessage(result);
}

void TfrmInterface::rbChannelChange() {
  qCDebug(lcChannel) << "rb change";
  cbRed->setChecked(false);
  cbBlue->setChecked(false);
  cbGreen->setChecked(false);
  rbCW->setChecked(true);
  // Registers 1 and 2 must come from the channel being written.
  btnWrite->setEnabled(false);
}
