// Sends a block with SendBlock through a fake adapter whose answers to each
// chunk come from the fuzzer: it must neither crash nor read outside the
// block, must end (every answer is used up or the attempts run out), and a
// failure must drop the identification.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "device/BlockTransfer.h"
#include "device/Frames.h"
#include "device/Link.h"
#include "sim/VirtualClock.h"

namespace {

// Each read takes one control byte: 0xFF is a read fault, 0xFE a write
// fault for the next write, bit 7 clear gives the well-formed short reply
// with the code in the low two bits (0 handshake ack, 1..3 as sent: accept,
// repeat, or ack), bit 6 set (with bit 7) raw report bytes: the low six
// bits are the count, the bytes follow. Input ends in silence.
class ScriptedAdapter : public HidDevice {
 public:
  ScriptedAdapter(const uint8_t* data, size_t size, frames::DeviceKind kind)
      : data_(data), size_(size), kind_(kind) {}
  int writeTo(const uint8_t*, size_t length, int) override {
    if (failWrite_) {
      failWrite_ = false;
      return -1;
    }
    return static_cast<int>(length);
  }
  int readTimeout(uint8_t* out, size_t length, int) override {
    if (pos_ >= size_ || length < 5) return 0;
    const uint8_t ctl = data_[pos_++];
    std::memset(out, 0, length);
    if (ctl == 0xFF) return -1;
    if (ctl == 0xFE) {
      failWrite_ = true;
      return 0;
    }
    if (!(ctl & 0x80)) {
      const uint8_t code = ctl & 0x03;
      const uint8_t other = ctl & 0x04 ? 0xA6 : kind_.head;  // another kind's head now and then
      out[0] = 1;
      out[1] = other;
      out[2] = code;
      out[3] = static_cast<uint8_t>(code ^ 0xFF);
      out[4] = other == kind_.head ? kind_.tail : 0x6A;
      return static_cast<int>(length);
    }
    size_t count = ctl & 0x3F;
    if (count > length) count = length;
    const size_t avail = size_ - pos_ < count ? size_ - pos_ : count;
    std::memcpy(out, data_ + pos_, avail);
    pos_ += avail;
    return static_cast<int>(count);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  frames::DeviceKind kind_;
  bool failWrite_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte sets the block length (0..255 bytes, so the empty, short
  // and full last chunks all come up); the second the command.
  static const uint8_t kCodes[] = {frames::CmdWriteSettings, frames::CmdFirmwarePart1,
                                   frames::CmdFirmwarePart2};
  const int length = data[0];
  const uint8_t code = kCodes[data[1] % 3];
  VirtualClock clock;
  LinkState state;
  state.session.Busy = true;
  state.session.DeviceIdentified = true;
  state.session.InReportLength = 65;  // lets reads of 50 bytes and more through to be refused
  state.session.DeviceHandle = std::make_unique<ScriptedAdapter>(data + 2, size - 2, frames::KindEsc);
  Link link(state.session, clock, state.hooks());
  BlockTransfer transfer(link);
  // Exactly the block's bytes (never a null pointer, also when empty): a
  // read past them is caught by the sanitizer.
  std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(length)]);
  for (int i = 0; i < length; ++i) block[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  const bool sent = transfer.SendBlock(code, block.get(), 0, length);
  if (!sent && state.session.DeviceIdentified) std::abort();
  return 0;
}
