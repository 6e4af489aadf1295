/*
 * Moves frames between the program and the adapter handle held in a DeviceSession, and takes every
 * other decision from that session and from optional hooks. CommandFrame or ArgFrame builds a
 * command, and SendWithRetries writes it. Answers come in through ReadFrame, and WaitAck or
 * WaitAckRetry sorts them. Each read pumps events first, so the handle is looked up again after
 * the pump.
 */
#include "device/Link.h"

#include <cstring>

#include "app/Clock.h"

using namespace frames;

Link::Link(DeviceSession& session, Clock& clock, LinkHooks hooks)
    : session_(session), clock_(clock), hooks_(std::move(hooks)) {}

void Link::WaitMs(unsigned ms) {
  clock_.waitMs(ms);
}
void Link::Pump() {
  clock_.pump();
}

bool Link::WriteFrame(const uint8_t* frame, size_t length) {
  HidDevice* dev = device();
  if (!dev) return false;
  auto report = OutputReport(frame, length);
  // The adapter takes whole reports of its own length; the buffer is never
  // shorter than that.
  size_t out = session_.OutReportLength > 0 ? static_cast<size_t>(session_.OutReportLength) : 0;
  if (out > report.size()) out = report.size();
  return dev->writeTo(report.data(), out, 300) > 0;
}

bool Link::ReadFrame(uint8_t* out, int timeoutMs, size_t* frameLength) {
  if (frameLength) *frameLength = 0;
  if (!device()) return false;
  Pump();
  HidDevice* dev = device();  // the pump may have closed the adapter
  if (!dev) return false;
  uint8_t report[kOutputReportSize] = {};
  size_t in = session_.InReportLength > 0 ? static_cast<size_t>(session_.InReportLength) : 0;
  if (in > sizeof report) in = sizeof report;
  const int count = dev->readTimeout(report, in, timeoutMs);
  // A negative count is a read error, not a time-out: the handle is dropped before the owner's
  // hook runs.
  if (count < 0) {
    session_.DeviceHandle.reset();
    if (hooks_.readFault) hooks_.readFault();
    return false;
  }
  const size_t length = ParseInputReport(report, count, kind(), out);
  if (frameLength) *frameLength = length;
  return length > 0;
}

Frame Link::CommandFrame(uint8_t code) const {
  const DeviceKind k = kind();
  // Without hooks the mode byte is 0xFF and the scan flag is 0. The two airplane controller names
  // get a CRC frame even for the settings read and the factory default.
  if (code <= ReplyRepeat || code == CmdLinkClosed) return ShortFrame(k, code);
  if (code == CmdReadSettings || code == CmdFactoryDefault) {
    const QString& name = session_.ControllerName;
    if (name != QLatin1String("AIRPLANE") && name != QLatin1String("AIRPLANE_PID"))
      return ModeFrame(k, code, hooks_.modeByte ? hooks_.modeByte() : 0xFF);
  }
  return CrcFrame(k, code, hooks_.scanFlag ? hooks_.scanFlag() : 0);
}

bool Link::SendWithRetries(const Frame& f) {
  if (!adapterListed()) return false;
  // Only an identified device gets retries: up to ten writes within 1500 ms, with events pumped
  // before each.
  if (!deviceIdentified()) return WriteFrame(f);
  Clock& c = clock();
  const uint64_t start = c.tickMs();
  for (int attempt = 0;; ++attempt) {
    Pump();
    if (attempt >= 10 || c.tickMs() - start > 1500) return false;
    if (WriteFrame(f)) return true;
    const uint64_t elapsed = c.tickMs() - start;
    if (elapsed < 150) c.waitMs(static_cast<unsigned>(150 - elapsed));
  }
}

bool Link::SendCommand(uint8_t code) {
  if (!adapterListed()) return false;
  return SendWithRetries(CommandFrame(code));
}

bool Link::SendCommandArg(uint8_t code, uint8_t argument) {
  if (!adapterListed()) return false;
  const uint8_t sub = hooks_.argSub ? hooks_.argSub(code, argument) : 0;
  return SendWithRetries(ArgFrame(kind(), code, sub, argument));
}

int Link::WaitAck(uint8_t code) {
  if (!adapterListed()) return AckNone;
  uint8_t frame[kMaxFrame] = {};
  if (!ReadFrame(frame, 200)) return AckNone;
  const DeviceKind k = kind();
  if (IsShortFrame(frame, k, code)) return AckOk;
  // The channel poll's 24-byte answer has one byte per channel in bytes 5 to 12, and a nonzero
  // byte means the channel is present.
  if (frame[0] == k.head && frame[1] == code && frame[23] == k.tail) {
    for (int i = 0; i < 8; ++i) session_.ChannelPresent[i] = frame[5 + i] != 0;
    return AckOk;
  }
  return AckOther;
}

int Link::WaitAckRetry(uint8_t code) {
  if (!adapterListed()) return AckNone;
  Clock& c = clock();
  for (int i = 0; i < 10; ++i) {
    Pump();
    const uint64_t began = c.tickMs();
    uint8_t frame[kMaxFrame] = {};
    // The first frame read decides, even a wrong one; only rounds with no frame are retried, each
    // padded to 150 ms.
    if (ReadFrame(frame, 150)) return IsShortFrame(frame, kind(), code) ? AckOk : AckOther;
    const uint64_t elapsed = c.tickMs() - began;
    if (elapsed < 150) c.waitMs(static_cast<unsigned>(150 - elapsed));
  }
  return AckNone;
}

LinkState::LinkState() {
  session.OutReportLength = 65;
  session.InReportLength = 49;
  setKind(frames::KindEsc);
}

LinkHooks LinkState::hooks() {
  LinkHooks h;
  // The lambdas capture this, so the state must outlive every link built on these hooks.
  h.adapterListed = [this] { return listed; };
  h.modeByte = [this] { return mode; };
  h.scanFlag = [this] { return scan; };
  h.argSub = [this](uint8_t, uint8_t) { return sub; };
  h.readFault = [this] { ++readFaults; };
  return h;
}
