/*
 * Runs the channel module's exchanges over a Link. A select frame is answered by an accept; the
 * Modbus request is then written straight to the HID device as a raw output report, and the reply
 * is read back as a raw input report. The sizes of both reports come from the session's report
 * lengths.
 */
#include "device/ChannelLink.h"

#include <QLoggingCategory>

#include "device/Frames.h"
#include "device/Link.h"

Q_LOGGING_CATEGORY(lcChannelLink, "escdesk.channel")

using namespace frames;

bool SelectChannel(Link& link, int channel, int attempts, const std::function<bool()>& carryOn) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    link.Pump();
    // carryOn is checked both before and after each exchange, so a change during the wait also
    // ends the attempts without success.
    if (carryOn && !carryOn()) return false;
    const bool accepted = link.SendCommandArg(CmdChannelSelect, static_cast<uint8_t>(channel)) &&
                          link.WaitAck(ReplyAccept) == AckOk;
    if (carryOn && !carryOn()) return false;
    if (accepted) return true;
  }
  return false;
}

bool WriteRawReport(Link& link, const uint8_t* request, size_t length) {
  HidDevice* dev = link.device();
  if (!dev) return false;
  const int reportLength = link.session().OutReportLength;
  const channel::Bytes report =
      channel::RawOutputReport(request, length, reportLength > 0 ? static_cast<size_t>(reportLength) : 0);
  if (report.empty()) {
    qCWarning(lcChannelLink) << "a request of" << length
                             << "bytes does not fit the adapter's output report of" << reportLength
                             << "bytes";
    return false;
  }
  return dev->writeTo(report.data(), report.size(), channel::kRawWriteTimeoutMs) > 0;
}

bool ReadRawReply(Link& link, uint8_t* out, int timeoutMs) {
  if (!link.device()) return false;
  link.Pump();
  HidDevice* dev = link.device();  // the pump may have closed the adapter
  if (!dev) return false;
  uint8_t report[kOutputReportSize] = {};
  const int inLength = link.session().InReportLength;
  size_t in = inLength > 0 ? static_cast<size_t>(inLength) : 0;
  // The read never asks for more bytes than the local buffer holds.
  if (in > sizeof report) in = sizeof report;
  const int count = dev->readTimeout(report, in, timeoutMs);
  if (count < 0) {
    qCWarning(lcChannelLink) << "reading the channel reply failed";
    return false;
  }
  // A timeout returns 0, which ParseRawReply rejects just like a report of the wrong length.
  return channel::ParseRawReply(report, count, out);
}

bool SendChannelRequest(Link& link, int channel, const uint8_t* request, size_t length) {
  if (!SelectChannel(link, channel)) return false;
  return WriteRawReport(link, request, length);
}
