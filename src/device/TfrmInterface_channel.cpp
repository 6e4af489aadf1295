// The channel page's requests: colour and rotation of the ESC behind one
// channel of the module, read and written over Modbus RTU through raw
// reports. The page (ChannelPage) shows and collects them.
#include <QLoggingCategory>
#include <QPushButton>
#include <cstring>

#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "device/ChannelCodec.h"
#include "device/ChannelLink.h"
#include "device/ChannelPage.h"
#include "device/OperationGuard.h"

Q_LOGGING_CATEGORY(lcChannel, "escdesk.channel")

namespace {

const QString kCommon = QStringLiteral("common");

}  // namespace

bool TfrmInterface::SendChannelRequest(int length, const uint8_t* request) {
  if (length <= 0) return false;
  const uint64_t epoch = Session.DeviceEpoch;
  if (!SelectChannel(WindowLink(), Channel->currentChannel())) return false;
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
  PrependLogLine(Channel->sMessage, Channel->currentCaption() + QStringLiteral(": ") + text);
}

// A channel request is a device operation on whatever answers at the
// adapter: it holds the device, so no poll reads its reply away, and the
// disabled window takes no second click while it waits.
void TfrmInterface::btnReadClick() {
  QString result = LangIni->readString(kCommon, LangKey(QStringLiteral("parameter_error")),
                                       QStringLiteral("Error to Read Parameter."));
  {
    OperationGuard operation(*this, OperationKind::Adapter);
    const channel::Bytes request = channel::ReadRequest();
    uint8_t reply[channel::kReplySize] = {};
    if (operation && SendChannelRequest(static_cast<int>(request.size()), request.data()) &&
        ReadChannelReply(reply, channel::kReplyTimeoutMs)) {
      // Only a whole register read is shown and kept: its registers 1 and 2
      // go back to the ESC on the next write.
      const std::optional<channel::ChannelRegisters> r = channel::ParseReadReply(reply);
      if (r && !operation.interrupted()) {
        std::memcpy(ChannelKeep, r->keep.data(), sizeof ChannelKeep);
        ChannelRotation = r->rotationByte;
        Channel->showRead(r->red, r->green, r->blue, r->rotation);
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
  if (!Channel->btnWrite->isEnabledTo(this)) {
    qCInfo(lcChannel) << "write refused: no register read of this channel on this module";
    LogChannelMessage(result);
    return;
  }
  {
    OperationGuard operation(*this, OperationKind::Adapter);
    const uint8_t colour = Channel->colourByte();
    // A rotation the buttons cannot show goes back as it was read until
    // the user picks a direction.
    const uint8_t rotation = Channel->rotationByte(ChannelRotation);
    channel::Keep keep{};
    std::memcpy(keep.data(), ChannelKeep, keep.size());
    const channel::Bytes request = channel::WriteRequest(colour, rotation, keep);
    uint8_t reply[channel::kReplySize] = {};
    if (operation && SendChannelRequest(static_cast<int>(request.size()), request.data()) &&
        ReadChannelReply(reply, channel::kReplyTimeoutMs) && channel::WriteReplyOk(reply) &&
        !operation.interrupted())
      result = LangIni->readString(kCommon, LangKey(QStringLiteral("setting_succ")),
                                   QStringLiteral("Save success"));
  }
  LogChannelMessage(result);
}
