// Feeds arbitrary input reports to ReceiveBlock through a fake adapter: it
// must neither crash nor write outside the block, whatever the device sends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/BlockTransfer.h"
#include "device/Crc.h"
#include "device/Frames.h"
#include "device/Link.h"
#include "sim/VirtualClock.h"

namespace {

// Each record: one control byte, then report bytes. The low six bits of the
// control byte give the byte count; bit 6 asks for a well-formed head, CRC
// and tail (so the fuzzer reaches the chunk paths); 0xFF is a read fault.
class ScriptedAdapter : public HidDevice {
 public:
  ScriptedAdapter(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int writeTo(const uint8_t*, size_t length, int) override { return static_cast<int>(length); }
  int readTimeout(uint8_t* out, size_t length, int) override {
    if (pos_ >= size_) return 0;
    const uint8_t ctl = data_[pos_++];
    if (ctl == 0xFF) return -1;
    size_t count = ctl & 0x3F;
    if (count > length) count = length;
    const size_t avail = size_ - pos_ < count ? size_ - pos_ : count;
    std::memset(out, 0, length);
    std::memcpy(out, data_ + pos_, avail);
    pos_ += avail;
    if ((ctl & 0x40) && count >= 2) {
      uint8_t* f = out + 1;
      const size_t room = length - 1;
      f[0] = frames::KindEsc.head;
      const size_t n = f[2] % 17;
      if (n + 8 <= room) {
        const uint16_t crc = Crc16Xmodem(f, n + 5);
        f[n + 5] = crc & 0xFF;
        f[n + 6] = crc >> 8;
        f[n + 7] = frames::KindEsc.tail;
      }
      const size_t l = frames::InputFrameLength(out[0]);
      if (l < length) out[l] = frames::KindEsc.tail;
    }
    return static_cast<int>(count);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const uint8_t kCodes[] = {frames::CmdIdentify, frames::CmdReadSettings, frames::CmdRecorderData};
  const uint8_t code = kCodes[data[0] % 3];
  const bool waitFirst = data[0] & 0x80;
  VirtualClock clock;
  LinkState state;
  state.session.InReportLength = 65;  // lets reads of 50 bytes and more through to be refused
  state.session.DeviceHandle = std::make_unique<ScriptedAdapter>(data + 1, size - 1);
  Link link(state.session, clock, state.hooks());
  BlockTransfer transfer(link);
  std::vector<uint8_t> out(frames::kReceiveBuffer);
  transfer.ReceiveBlock(code, out.data(), waitFirst);
  return 0;
}
