#pragma once
// Command frames of the adapter link and the HID reports that carry them.
// Pure functions: no device, no window, no flags.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace frames {

// Command codes (one byte). Acknowledgements are short frames of the code.
enum Code : uint8_t {
  CmdHandshake = 0,
  AckHandshake = 1,
  ReplyAccept = 2,
  ReplyRepeat = 3,
  CmdFirmwarePart2 = 4,
  CmdLinkClosed = 5,
  CmdIdentify = 7,
  CmdWriteSettings = 8,
  CmdReadSettings = 9,
  CmdFactoryDefault = 10,
  CmdFirmwarePart1 = 12,
  CmdRecorderData = 14,
  CmdChannelPoll = 17,
  CmdChannelSelect = 18,
  CmdLinkMode = 21,
};

// Arguments of CmdLinkMode.
enum LinkMode : uint8_t { LinkModePlain = 1, LinkModeOther = 2, LinkModeSettings = 3 };

// The channel page's raw pass-through reports bypass the frame layer.
constexpr uint8_t RawReportId = 0x0A;

// Device kind: the head byte opening and the tail byte closing every frame.
struct DeviceKind {
  uint8_t head;
  uint8_t tail;
};
constexpr DeviceKind KindEsc{0xA5, 0x5A};
constexpr DeviceKind KindMotorChecker{0xA6, 0x6A};
constexpr DeviceKind KindLcdProgramBox{0xC3, 0x3C};
constexpr DeviceKind KindChannelModule{0xA8, 0x8A};

constexpr size_t kOutputReportSize = 65;  // report buffer the frames are packed in
constexpr size_t kMaxInputReport = 49;    // reads of 50 bytes or more are refused
constexpr size_t kMaxFrame = 48;          // longest frame an input report carries
constexpr size_t kChunkData = 16;         // data bytes of a full chunk
constexpr size_t kReceiveBuffer = 32768;  // block receive buffer
constexpr int kRecorderSlots = 12;        // ring of chunks for CmdRecorderData

using Frame = std::vector<uint8_t>;

// Report id of an output report by the frame length alone: 4 -> 1, 8 -> 2,
// 9 -> 3, anything else -> 4.
uint8_t OutputReportId(size_t frameLength);
// Frame length carried by an input report id: 1,5 -> 4; 2,6 -> 8; 3,7 -> 9;
// 4,8 -> 24; any other -> 48.
size_t InputFrameLength(uint8_t reportId);

// head, code, code XOR 0xFF, tail
Frame ShortFrame(DeviceKind kind, uint8_t code);
// head, code, 1, 0, 0, mode, CRC lo, CRC hi, tail
Frame ModeFrame(DeviceKind kind, uint8_t code, uint8_t mode);
// head, code, 0, 0, scan flag, CRC lo, CRC hi, tail
Frame CrcFrame(DeviceKind kind, uint8_t code, uint8_t scanFlag);
// head, code, 0, sub, argument, CRC lo, CRC hi, tail
Frame ArgFrame(DeviceKind kind, uint8_t code, uint8_t sub, uint8_t argument);
// head, code, n, index lo, index hi, n data bytes, CRC lo, CRC hi, tail.
// n is clamped to 16.
Frame ChunkFrame(DeviceKind kind, uint8_t code, uint16_t index, const uint8_t* data, size_t n);

// The 65-byte output report: report id by length, then the frame, zeroes.
std::array<uint8_t, kOutputReportSize> OutputReport(const uint8_t* frame, size_t length);

// Checks one input report of count bytes (report id in byte 0; the buffer
// holds at least kMaxInputReport bytes, zero past count) as a frame of
// the given kind; on success copies the frame to out (at least kMaxFrame
// bytes) and returns its length, else returns 0.
size_t ParseInputReport(const uint8_t* report, int count, DeviceKind kind, uint8_t* out);

// frame[0..3] == head, code, code^0xFF, tail
bool IsShortFrame(const uint8_t* frame, DeviceKind kind, uint8_t code);

// A chunk-shaped frame (chunk or end frame) of the given code, checked for
// n <= 16, its CRC and its tail. frameLength bounds every byte looked at.
struct ChunkView {
  bool valid = false;
  uint8_t n = 0;
  uint16_t index = 0;
  const uint8_t* data = nullptr;
};
ChunkView ParseChunk(const uint8_t* frame, size_t frameLength, DeviceKind kind, uint8_t code);

}  // namespace frames
