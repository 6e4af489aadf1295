/*
 * Simulates the HID adapter and the device behind it. SimHidApi lists entries, enumerates the
 * plugged ones and opens handles that forward writes and reads to a SimDevice. writeReport checks
 * each report's framing, then passes short frames to handleFrame and incoming chunks to
 * handleChunk. Answers wait in an inbox ordered by due time on the virtual clock, and readReport
 * advances the clock to deliver them. Outgoing blocks go out in 16-byte chunks, one per accept
 * from the PC, and armed faults are consumed by takeFault at the step they name.
 */
#include "sim/SimDevice.h"

#include <algorithm>
#include <cstring>

#include "device/Crc.h"

using namespace frames;

namespace {
// These codes carry a count byte and a little-endian 16-bit chunk index.
bool IsChunkCode(uint8_t code) {
  return code == CmdWriteSettings || code == CmdFirmwarePart1 || code == CmdFirmwarePart2;
}

// Holds a plain pointer, so a handle is usable only while its entry's device lives.
class SimHidDevice : public HidDevice {
 public:
  explicit SimHidDevice(SimDevice* dev) : dev_(dev) {}
  int writeTo(const uint8_t* data, size_t length, int) override { return dev_->writeReport(data, length); }
  int readTimeout(uint8_t* data, size_t length, int timeoutMs) override {
    return dev_->readReport(data, length, timeoutMs);
  }

 private:
  SimDevice* dev_;
};
}  // namespace

SimDevice::SimDevice(VirtualClock& clock, HidDeviceInfo info) : clock_(clock), info_(std::move(info)) {}

// The slot is the smallest one that fits the frame: a 6-byte frame goes in slot 8 with id 2, and
// frames over 24 bytes go in slot 48 with id 9, cut at 48. The frame's last byte is also written
// at r[length], so the tail always sits at the slot end. For the 6-byte frame, r[1..6] hold the
// frame, r[7] is zero and r[8] repeats the tail.
Report SimDevice::InputReport(const Frame& f, int reportLength) {
  static constexpr struct {
    size_t length;
    uint8_t id;
  } kIds[] = {{4, 1}, {8, 2}, {9, 3}, {24, 4}, {48, 9}};
  size_t length = 48;
  uint8_t id = 9;
  for (const auto& e : kIds) {
    if (f.size() <= e.length) {
      length = e.length;
      id = e.id;
      break;
    }
  }
  Report r(static_cast<size_t>(std::max<int>(reportLength, static_cast<int>(length) + 1)), 0);
  r[0] = id;
  std::memcpy(r.data() + 1, f.data(), std::min(f.size(), length));
  if (!f.empty()) r[length] = f.back();
  return r;
}

// A block sent under such a code ends with a short piece sent as code + 1.
void SimDevice::setEndFrame(uint8_t code, bool on) {
  if (on)
    endFrameCodes_.insert(code);
  else
    endFrameCodes_.erase(code);
}

void SimDevice::setChannelFlags(const uint8_t flags[8]) {
  std::memcpy(channelFlags_, flags, 8);
}

// Counts by the code byte. Frames that failed verification or went unanswered while silent are
// included, since both are logged before those checks.
int SimDevice::countReceived(uint8_t code) const {
  return static_cast<int>(std::count_if(received_.begin(), received_.end(),
                                        [code](const Frame& f) { return f.size() > 1 && f[1] == code; }));
}

std::vector<uint8_t> SimDevice::writtenBlock(uint8_t code) const {
  auto it = written_.find(code);
  return it == written_.end() || it->second.empty() ? std::vector<uint8_t>{} : it->second.back();
}

int SimDevice::blocksWritten(uint8_t code) const {
  auto it = written_.find(code);
  return it == written_.end() ? 0 : static_cast<int>(it->second.size());
}

// Written blocks and armed faults survive this.
void SimDevice::clearLog() {
  outputs_.clear();
  received_.clear();
  chunksSent_ = 0;
  readCalls_ = 0;
  refused_ = 0;
}

// Unlike resetLink, this keeps the state of any block transfer in progress.
void SimDevice::dropInput() {
  inbox_.clear();
  readFaultPending_ = false;
}

void SimDevice::resetLink() {
  inbox_.clear();
  out_ = Outgoing{};
  in_ = Incoming{};
  readFaultPending_ = false;
}

// Only the first match fires. A code of 0xFF matches any code, a negative count never runs out, a
// positive count is erased when it reaches zero, and a count of 0 never matches. Returning right
// after the erase keeps the dead iterator unused.
bool SimDevice::takeFault(SimFaultKind kind, uint8_t code, int chunk) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->kind == kind && (it->code == 0xFF || it->code == code) && it->chunk == chunk && it->times != 0) {
      if (it->times > 0 && --it->times == 0) faults_.erase(it);
      return true;
    }
  }
  return false;
}

bool SimDevice::knownKind(uint8_t head, DeviceKind* kind) const {
  for (const DeviceKind& k : kinds_) {
    if (k.head == head) {
      *kind = k;
      return true;
    }
  }
  return false;
}

void SimDevice::queueReport(Report r, unsigned delayMs) {
  // Inserting before the first later entry keeps reports with equal due times in arrival order. At
  // tick 100 with latency 5 and no delay, the report is due at 105 and goes behind any report
  // already due at 105.
  const uint64_t due = clock_.tickMs() + latencyMs_ + delayMs;
  auto at = std::find_if(inbox_.begin(), inbox_.end(), [due](const auto& e) { return e.first > due; });
  inbox_.insert(at, {due, std::move(r)});
}

void SimDevice::queueFrame(const Frame& f, unsigned delayMs) {
  queueReport(InputReport(f, info_.inputReportLength), delayMs);
}

void SimDevice::reply(const Frame& f, DeviceKind) {
  queueFrame(f);
}

// The adapter frames an output report by its id: 1, 2 and 3 carry frames
// of 4, 8 and 9 bytes, 4 a frame of any other length, which only a chunk
// has (its count byte tells it). A report whose id does not fit the frame in
// it, or whose frame does not close with the kind's tail where the id says,
// never reaches the device. Returns the frame length, 0 when refused.
size_t SimDevice::FrameLengthOf(const uint8_t* data, size_t length, uint8_t tail) {
  if (length < 2) return 0;
  const uint8_t id = data[0];
  const bool chunk = length >= 4 && IsChunkCode(data[2]);
  size_t frame = 0;
  // For ids 1 to 3, a chunk's count must give the same length: a count of 1 gives 9 and needs id
  // 3. Under id 4, lengths 4, 8 and 9 are refused because ids 1 to 3 carry them.
  if (id >= 1 && id <= 3) {
    frame = InputFrameLength(id);
    if (chunk && data[3] + 8u != frame) return 0;
  } else if (id == 4) {
    if (!chunk) return 0;
    frame = data[3] + 8u;
    if (frame == 4 || frame == 8 || frame == 9) return 0;
  } else {
    return 0;
  }
  // The frame fills data[1..frame], so data[frame] is its last byte and must be the tail. A count
  // of 10 under id 4 needs the tail at data[18].
  if (frame + 1 > length || data[frame] != tail) return 0;
  return frame;
}

// Only an unplugged device, a report under 2 bytes or a write fault gives -1. Refused, ignored and
// unanswered reports all report full success, as an adapter that took the bytes would. Raw reports
// skip framing and go to the model.
int SimDevice::writeReport(const uint8_t* data, size_t length) {
  if (!plugged_) return -1;
  if (length < 2) return -1;
  outputs_.emplace_back(data, data + length);
  if (data[0] == RawReportId) {
    if (silent_ || !model_) return static_cast<int>(length);
    for (Report& r : model_->rawReport(outputs_.back())) queueReport(std::move(r));
    return static_cast<int>(length);
  }
  DeviceKind kind{};
  const bool known = length >= 3 && knownKind(data[1], &kind);
  const uint8_t code = length >= 3 ? data[2] : 0;
  const bool chunk = known && IsChunkCode(code) && length >= 6;
  const int chunkIndex = chunk ? data[4] | (data[5] << 8) : -1;
  // The PC's reply to a chunk the device sent counts as written at that
  // chunk of the block's command.
  const bool blockReply = !chunk && out_.active && (code == ReplyAccept || code == ReplyRepeat);
  if (takeFault(SimFaultKind::WriteFault, blockReply ? out_.code : code,
                blockReply ? out_.index : chunkIndex))
    return -1;
  // A frame with an unknown head is taken and not logged.
  if (!known) return static_cast<int>(length);
  const size_t n = FrameLengthOf(data, length, kind.tail);
  if (n == 0) {
    ++refused_;
    return static_cast<int>(length);
  }
  const Frame f(data + 1, data + 1 + n);
  if (silent_) {
    received_.push_back(f);  // heard but not answered
    return static_cast<int>(length);
  }
  if (chunk)
    handleChunk(f, kind);
  else
    handleFrame(f, kind);
  return static_cast<int>(length);
}

// A report due by the deadline moves the clock to its due time, which may run events that unplug
// the device or empty the inbox, so both are checked again. Otherwise the clock moves to the
// deadline or the next event, whichever comes first. A negative timeout acts as 0. A pending read
// fault fails exactly one read.
int SimDevice::readReport(uint8_t* data, size_t length, int timeoutMs) {
  ++readCalls_;
  const uint64_t deadline = clock_.tickMs() + static_cast<uint64_t>(std::max(timeoutMs, 0));
  for (;;) {
    if (!plugged_) return -1;
    if (readFaultPending_) {
      readFaultPending_ = false;
      return -1;
    }
    if (!inbox_.empty() && inbox_.front().first <= deadline) {
      clock_.advanceTo(inbox_.front().first);
      if (!plugged_) return -1;
      if (inbox_.empty()) continue;  // an event drained it
      Report r = std::move(inbox_.front().second);
      inbox_.pop_front();
      const size_t n = std::min(length, r.size());
      std::memcpy(data, r.data(), n);
      return static_cast<int>(n);
    }
    if (clock_.tickMs() >= deadline) return 0;
    clock_.advanceTo(std::min(deadline, clock_.nextEventAt()));
  }
}

void SimDevice::handleFrame(const Frame& f, DeviceKind kind) {
  received_.push_back(f);
  const uint8_t code = f[1];
  // A frame the device cannot verify is dropped, as a real device drops it.
  if (code <= ReplyRepeat || code == CmdLinkClosed) {
    if (f[2] != static_cast<uint8_t>(code ^ 0xFF) || f[3] != kind.tail) return;
  } else {
    // Short frames carry the complement of their code, then the tail. Other frames carry a CRC,
    // low byte first, over 5 body bytes, or 6 for a 9-byte frame with 1 in byte 2. An 8-byte frame
    // has its CRC over f[0..4] in f[5] and f[6], with the tail in f[7].
    const size_t body = (f.size() >= 9 && f[2] == 1) ? 6 : 5;
    if (f.size() < body + 3) return;
    const uint16_t crc = Crc16Xmodem(f.data(), body);
    if (f[body] != (crc & 0xFF) || f[body + 1] != (crc >> 8) || f[body + 2] != kind.tail) return;
  }
  if (takeFault(SimFaultKind::Silence, code, -1)) return;
  // The box, which never accepts the last chunk of an image, keeps waiting
  // for the rest of one that stopped short and answers no handshake.
  if (code == CmdHandshake && kind.head == KindLcdProgramBox.head && in_.active && !in_.complete &&
      (in_.code == CmdFirmwarePart1 || in_.code == CmdFirmwarePart2))
    return;
  // The order matters: a silence fault drops the frame before any other fault is consumed, and an
  // unplug stops all handling.
  if (takeFault(SimFaultKind::ReadFault, code, -1)) readFaultPending_ = true;
  if (takeFault(SimFaultKind::Arrival, code, -1) && onArrival) onArrival();
  if (takeFault(SimFaultKind::Unplug, code, -1)) {
    plugged_ = false;
    if (onUnplug) onUnplug();
    return;
  }

  // An accept moves to the next chunk unless fewer than 16 bytes were left at the current one,
  // while a repeat resends the same chunk. A 40-byte block ends after the accept for chunk 2 (40 -
  // 32 = 8). A 32-byte block also sends an empty chunk 2.
  if (code == ReplyAccept || code == ReplyRepeat) {
    if (!out_.active) return;
    if (code == ReplyAccept) {
      if (static_cast<int>(out_.data.size()) - out_.index * 16 < 16) {
        out_.active = false;
        return;
      }
      ++out_.index;
    }
    sendCurrentChunk();
    return;
  }

  // Precedence: test handlers, then the model's commands, then fixed blocks, then the model's
  // blocks, then the built-in answers below.
  if (auto h = handlers_.find(code); h != handlers_.end()) {
    for (const Frame& r : h->second(f)) reply(r, kind);
    return;
  }
  if (model_) {
    if (auto replies = model_->command(code, f)) {
      for (const Frame& r : *replies) reply(r, kind);
      return;
    }
  }
  std::optional<std::vector<uint8_t>> block;
  if (auto b = blocks_.find(code); b != blocks_.end())
    block = b->second;
  else if (model_)
    block = model_->readBlock(code, f);
  if (block) {
    if (code == CmdRecorderData) reply(ShortFrame(kind, ReplyAccept), kind);
    startBlock(code, kind, std::move(*block));
    return;
  }
  switch (code) {
    case CmdHandshake:
      reply(ShortFrame(kind, AckHandshake), kind);
      break;
    case CmdFactoryDefault:
    case CmdChannelSelect:
      reply(ShortFrame(kind, ReplyAccept), kind);
      break;
    case CmdLinkMode:
      reply(ShortFrame(kind, CmdLinkMode), kind);
      break;
    case CmdChannelPoll: {
      Frame a(24, 0);
      a[0] = kind.head;
      a[1] = CmdChannelPoll;
      std::memcpy(a.data() + 5, channelFlags_, 8);
      a[23] = kind.tail;
      reply(a, kind);
      break;
    }
    default:
      break;  // CmdLinkClosed and unknown codes get no answer
  }
}

// Any transfer in progress is dropped and the new block starts at chunk 0.
void SimDevice::startBlock(uint8_t code, DeviceKind kind, std::vector<uint8_t> data) {
  out_ = Outgoing{};
  out_.active = true;
  out_.code = code;
  out_.kind = kind;
  out_.data = std::move(data);
  out_.endFrame = endFrameCodes_.count(code) > 0;
  sendCurrentChunk();
}

void SimDevice::sendCurrentChunk() {
  const int i = out_.index;
  const uint8_t code = out_.code;
  const DeviceKind kind = out_.kind;
  const int size = static_cast<int>(out_.data.size());
  // On an empty last chunk, n is 0 and src points at the end of the data.
  const int n = std::clamp(size - 16 * i, 0, 16);
  const uint8_t* src = out_.data.data() + std::min(16 * i, size);

  if (takeFault(SimFaultKind::Unplug, code, i)) {
    plugged_ = false;
    if (onUnplug) onUnplug();
    return;
  }
  if (takeFault(SimFaultKind::Arrival, code, i) && onArrival) onArrival();
  // A silenced chunk is not sent but the block stays active, so the PC's repeat resends it. A
  // repeat fault instead abandons the block.
  if (takeFault(SimFaultKind::Silence, code, i)) return;
  if (takeFault(SimFaultKind::ReadFault, code, i)) {
    readFaultPending_ = true;
    return;
  }
  if (takeFault(SimFaultKind::RepeatReply, code, i)) {
    out_.active = false;  // the device gives the block up; the PC asks again
    reply(ShortFrame(kind, ReplyRepeat), kind);
    return;
  }
  // Stray frames go out before the real chunk, which still follows.
  if (takeFault(SimFaultKind::StrayFrame, code, i)) {
    const DeviceKind other = kind.head == KindMotorChecker.head ? KindEsc : KindMotorChecker;
    reply(ChunkFrame(other, code, static_cast<uint16_t>(i), src, static_cast<size_t>(n)), other);
  }
  if (takeFault(SimFaultKind::StrayShort, code, i)) reply(ShortFrame(kind, AckHandshake), kind);

  Frame f;
  if (takeFault(SimFaultKind::OversizeChunk, code, i)) {
    // 40 data bytes claimed, with a CRC that matches them.
    f = {kind.head, code, 40, static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8)};
    for (int k = 0; k < 40; ++k) f.push_back(static_cast<uint8_t>(0xE0 + (k & 0x0F)));
    const uint16_t crc = Crc16Xmodem(f.data(), f.size());
    f.push_back(static_cast<uint8_t>(crc & 0xFF));
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(kind.tail);
  } else {
    // With an end frame the last, short piece goes out as code + 1.
    const bool endNow = out_.endFrame && n < 16;
    f = ChunkFrame(kind, static_cast<uint8_t>(endNow ? code + 1 : code), static_cast<uint16_t>(i), src,
                   static_cast<size_t>(n));
  }
  // The bad-CRC fault flips the CRC low byte. It sits after the 5 header bytes and n2 data bytes,
  // or three bytes from the end for an oversize chunk.
  const size_t n2 = f[2] <= 16 ? f[2] : 0;
  if (takeFault(SimFaultKind::BadCrc, code, i)) f[f[2] <= 16 ? n2 + 5 : f.size() - 3] ^= 0x5A;
  if (takeFault(SimFaultKind::WrongTail, code, i)) f.back() ^= 0xFF;
  ++chunksSent_;
  reply(f, kind);
}

// Invalid chunks, out-of-order chunks and chunks under another code are all asked to repeat. Index
// 0 always restarts the incoming block. The chunk just stored is accepted again without being
// stored twice. A chunk under 16 bytes ends the block, so a 32-byte block needs an empty chunk 2.
void SimDevice::handleChunk(const Frame& f, DeviceKind kind) {
  received_.push_back(f);
  const uint8_t code = f[1];
  const size_t n = f[2];
  const int index = f[3] | (f[4] << 8);
  bool valid = n <= 16 && f.size() >= n + 8;
  if (valid) {
    const uint16_t crc = Crc16Xmodem(f.data(), n + 5);
    valid = f[n + 5] == (crc & 0xFF) && f[n + 6] == (crc >> 8) && f[n + 7] == kind.tail;
  }
  if (!valid) {
    reply(ShortFrame(kind, ReplyRepeat), kind);
    return;
  }
  if (takeFault(SimFaultKind::Unplug, code, index)) {
    plugged_ = false;
    if (onUnplug) onUnplug();
    return;
  }
  if (takeFault(SimFaultKind::Arrival, code, index) && onArrival) onArrival();
  if (takeFault(SimFaultKind::Silence, code, index)) return;
  if (takeFault(SimFaultKind::RepeatReply, code, index)) {
    reply(ShortFrame(kind, ReplyRepeat), kind);
    return;
  }
  if (index == 0) in_ = Incoming{true, false, code, 0, {}};
  const bool fresh = in_.active && !in_.complete && in_.code == code && index == in_.expected;
  const bool duplicate = in_.active && in_.code == code && index == in_.expected - 1;
  if (!fresh && !duplicate) {
    reply(ShortFrame(kind, ReplyRepeat), kind);
    return;
  }
  const bool last = n < 16;
  if (fresh) {
    in_.data.insert(in_.data.end(), f.begin() + 5, f.begin() + 5 + static_cast<long>(n));
    ++in_.expected;
    // Every completed block is appended under its code and passed on to the model.
    if (last) {
      in_.complete = true;
      written_[code].push_back(in_.data);
      if (model_) model_->blockWrittenAs(code, in_.data, kind);
    }
  }
  // Here the chunk is stored but its accept is lost, so the PC resends it and it arrives as a
  // duplicate.
  if (takeFault(SimFaultKind::LostAccept, code, index)) return;
  if (last && kind.head == KindLcdProgramBox.head) return;  // the box never accepts its last chunk
  if (takeFault(SimFaultKind::StrayFrame, code, index)) {
    const DeviceKind other = kind.head == KindMotorChecker.head ? KindEsc : KindMotorChecker;
    reply(ShortFrame(other, ReplyAccept), other);
  }
  reply(ShortFrame(kind, ReplyAccept), kind);
  if (takeFault(SimFaultKind::ReadFault, code, index)) readFaultPending_ = true;
}

// ---------------------------------------------------------------- SimHidApi

SimHidApi::Entry* SimHidApi::find(const std::string& path) {
  for (Entry& e : entries_)
    if (e.info.path == path) return &e;
  return nullptr;
}

// The report lengths include the report id byte, so 49 covers the 48-byte slot plus the id.
// secondPair switches to the other vendor and product pair.
SimDevice& SimHidApi::addAdapter(const std::string& path, bool secondPair, const QString& product) {
  HidDeviceInfo info;
  info.path = path;
  info.vendorId = secondPair ? kStVid : kSiliconVid;
  info.productId = secondPair ? kStPid : kSiliconPid;
  info.product = product;
  info.outputReportLength = 65;
  info.inputReportLength = 49;
  Entry e;
  e.info = info;
  e.device = std::make_unique<SimDevice>(clock_, info);
  entries_.push_back(std::move(e));
  return *entries_.back().device;
}

// A foreign entry has no device, so it is listed by the entry's own flag and never opens.
void SimHidApi::addForeign(const std::string& path, uint16_t vid, uint16_t pid, const QString& product) {
  Entry e;
  e.info.path = path;
  e.info.vendorId = vid;
  e.info.productId = pid;
  e.info.product = product;
  e.info.outputReportLength = 0;
  e.info.inputReportLength = 9;
  entries_.push_back(std::move(e));
}

SimDevice* SimHidApi::adapter(const std::string& path) {
  Entry* e = find(path);
  return e ? e->device.get() : nullptr;
}

void SimHidApi::setReportLengths(const std::string& path, int input, int output) {
  if (Entry* e = find(path)) {
    e->info.inputReportLength = input;
    e->info.outputReportLength = output;
  }
}

// The device is marked unplugged before the watcher is told, so reads made from the notice already
// fail.
void SimHidApi::unplug(const std::string& path) {
  Entry* e = find(path);
  if (!e) return;
  e->plugged = false;
  if (e->device) e->device->setPlugged(false);
  if (watcher_) watcher_->fireRemoved(QString::fromStdString(path));
}

void SimHidApi::plug(const std::string& path) {
  Entry* e = find(path);
  if (!e) return;
  e->plugged = true;
  if (e->device) e->device->setPlugged(true);
  if (watcher_) watcher_->fireArrived(QString::fromStdString(path));
}

std::vector<HidDeviceInfo> SimHidApi::enumerate() {
  ++enumerations;
  std::vector<HidDeviceInfo> out;
  for (const Entry& e : entries_)
    if (e.device ? e.device->plugged() : e.plugged) out.push_back(e.info);
  return out;
}

// failOpen makes every open fail, while opens still counts the attempt.
std::unique_ptr<HidDevice> SimHidApi::openPath(const std::string& path) {
  ++opens;
  Entry* e = find(path);
  if (failOpen || !e || !e->device || !e->device->plugged()) return nullptr;
  // Reports queued for an earlier handle are not read through a new one.
  e->device->dropInput();
  return std::make_unique<SimHidDevice>(e->device.get());
}
