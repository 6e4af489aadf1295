/*
 * Builds the link's command frames, packs them into HID output reports and checks input reports
 * and chunk frames coming back. Short frames carry the code and its complement as their check. The
 * other frames end in a CRC-16/XMODEM over all bytes before it, low byte first, and then the
 * kind's tail byte.
 */
#include "device/Frames.h"

#include <algorithm>
#include <cstring>

#include "device/Crc.h"

namespace frames {

// Example: a ShortFrame is 4 bytes (id 1), CrcFrame and ArgFrame 8 (id 2), ModeFrame 9 (id 3), and
// a full ChunkFrame 5 + 16 + 3 = 24 bytes (id 4).
uint8_t OutputReportId(size_t frameLength) {
  switch (frameLength) {
    case 4:
      return 1;
    case 8:
      return 2;
    case 9:
      return 3;
    default:
      return 4;
  }
}

// Ids 5 to 8 give the same lengths as 1 to 4, and unknown ids assume the longest frame, 48.
size_t InputFrameLength(uint8_t reportId) {
  switch (reportId) {
    case 1:
    case 5:
      return 4;
    case 2:
    case 6:
      return 8;
    case 3:
    case 7:
      return 9;
    case 4:
    case 8:
      return 24;
    default:
      return 48;
  }
}

namespace {
void AppendCrc(Frame& f) {
  const uint16_t crc = Crc16Xmodem(f.data(), f.size());
  f.push_back(static_cast<uint8_t>(crc & 0xFF));
  f.push_back(static_cast<uint8_t>(crc >> 8));
}
}  // namespace

Frame ShortFrame(DeviceKind kind, uint8_t code) {
  return {kind.head, code, static_cast<uint8_t>(code ^ 0xFF), kind.tail};
}

Frame ModeFrame(DeviceKind kind, uint8_t code, uint8_t mode) {
  Frame f{kind.head, code, 1, 0, 0, mode};
  AppendCrc(f);
  f.push_back(kind.tail);
  return f;
}

Frame CrcFrame(DeviceKind kind, uint8_t code, uint8_t scanFlag) {
  Frame f{kind.head, code, 0, 0, scanFlag};
  AppendCrc(f);
  f.push_back(kind.tail);
  return f;
}

Frame ArgFrame(DeviceKind kind, uint8_t code, uint8_t sub, uint8_t argument) {
  Frame f{kind.head, code, 0, sub, argument};
  AppendCrc(f);
  f.push_back(kind.tail);
  return f;
}

Frame ChunkFrame(DeviceKind kind, uint8_t code, uint16_t index, const uint8_t* data, size_t n) {
  // The length byte and the copy both use the clamped n, so a longer request still yields a
  // consistent 24-byte frame.
  n = std::min(n, kChunkData);
  Frame f{kind.head, code, static_cast<uint8_t>(n), static_cast<uint8_t>(index & 0xFF),
          static_cast<uint8_t>(index >> 8)};
  if (n) f.insert(f.end(), data, data + n);
  AppendCrc(f);
  f.push_back(kind.tail);
  return f;
}

std::array<uint8_t, kOutputReportSize> OutputReport(const uint8_t* frame, size_t length) {
  std::array<uint8_t, kOutputReportSize> report{};
  report[0] = OutputReportId(length);
  // A frame over 64 bytes is cut to fit after the id byte, and bytes past the frame stay zero.
  std::memcpy(report.data() + 1, frame, std::min(length, kOutputReportSize - 1));
  return report;
}

size_t ParseInputReport(const uint8_t* report, int count, DeviceKind kind, uint8_t* out) {
  // Refuses counts of 0 or 1 (no frame after the id) and of 50 or more; with a 48-byte frame,
  // report[48] is the last byte read, inside the 49-byte minimum.
  if (count <= 1 || count >= static_cast<int>(kMaxInputReport) + 1) return 0;
  const size_t length = InputFrameLength(report[0]);
  // The frame may reach past the bytes read: the report buffer is zeroed and
  // as long as the longest report, so those bytes read as zero.
  if (report[1] != kind.head || report[length] != kind.tail) return 0;
  std::memcpy(out, report + 1, length);
  return length;
}

bool IsShortFrame(const uint8_t* frame, DeviceKind kind, uint8_t code) {
  return frame[0] == kind.head && frame[1] == code && frame[2] == static_cast<uint8_t>(code ^ 0xFF) &&
         frame[3] == kind.tail;
}

ChunkView ParseChunk(const uint8_t* frame, size_t frameLength, DeviceKind kind, uint8_t code) {
  ChunkView v;
  if (frameLength < 8 || frame[0] != kind.head || frame[1] != code) return v;
  const size_t n = frame[2];
  if (n > kChunkData || n + 8 > frameLength) return v;
  // Example: n = 16 puts the CRC over bytes 0..20, the CRC at 21 and 22 and the tail at 23, and
  // the n + 8 check keeps byte n + 7 within frameLength.
  const uint16_t crc = Crc16Xmodem(frame, n + 5);
  if (frame[n + 5] != (crc & 0xFF) || frame[n + 6] != (crc >> 8) || frame[n + 7] != kind.tail) return v;
  v.valid = true;
  v.n = static_cast<uint8_t>(n);
  v.index = static_cast<uint16_t>(frame[3] | (frame[4] << 8));
  v.data = frame + 5;
  return v;
}

}  // namespace frames
