/*
 * Builds and checks the Modbus RTU frames for the four holding registers and wraps them in raw HID
 * reports. Each request starts with a six-byte head (slave, function, start 0, count 4) and gets
 * its CRC appended. Each reply is checked field by field and by CRC before any register value is
 * taken from it.
 */
#include "device/ChannelCodec.h"

#include <cstring>

#include "device/Crc.h"
#include "device/Frames.h"

namespace channel {

void AppendModbusCrc(Bytes& frame) {
  const uint16_t crc = Crc16Modbus(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool ModbusCrcOk(const uint8_t* frame, size_t length) {
  // Fewer than three bytes cannot hold a data byte plus the two CRC bytes.
  if (length < 3) return false;
  const uint16_t crc = Crc16Modbus(frame, length - 2);
  return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

namespace {
Bytes Head(uint8_t function) {
  return {kSlave, function, 0x00, 0x00, 0x00, static_cast<uint8_t>(kRegisterCount)};
}
}  // namespace

Bytes ReadRequest() {
  Bytes f = Head(kReadHolding);
  AppendModbusCrc(f);
  return f;
}

Bytes WriteRequest(uint8_t colour, uint8_t rotation, const Keep& keep) {
  Bytes f = Head(kWriteMultiple);
  f.push_back(2 * kRegisterCount);
  f.insert(f.end(), {0x00, colour, keep[0], keep[1], keep[2], keep[3], 0x00, rotation});
  AppendModbusCrc(f);
  return f;
}

uint8_t ColourByte(bool red, bool green, bool blue) {
  // Example: red and blue give 0x04 | 0x20 | 0x80 = 0xA4.
  return static_cast<uint8_t>(kColourAlways | (red ? kColourRed : 0) | (green ? kColourGreen : 0) |
                              (blue ? kColourBlue : 0));
}

Rotation RotationOf(uint8_t value) {
  switch (value) {
    case 0:
      return Rotation::Clockwise;
    case 1:
      return Rotation::CounterClockwise;
    default:
      return Rotation::Unknown;
  }
}

std::optional<ChannelRegisters> ParseReadReply(const uint8_t* reply) {
  // slave, function, byte count, 8 register bytes, CRC
  constexpr size_t kLength = 3 + 2 * kRegisterCount + 2;
  if (reply[0] != kSlave || reply[1] != kReadHolding || reply[2] != 2 * kRegisterCount) return std::nullopt;
  if (!ModbusCrcOk(reply, kLength)) return std::nullopt;
  ChannelRegisters r;
  // Register bytes start at offset 3, two per register, big-endian. The low byte of register 0 is
  // at 4, registers 1 and 2 fill 5 to 8, and the low byte of register 3 is at 10.
  const uint8_t colour = reply[4];
  r.red = (colour & kColourRed) != 0;
  r.green = (colour & kColourGreen) != 0;
  r.blue = (colour & kColourBlue) != 0;
  std::memcpy(r.keep.data(), reply + 5, 4);
  r.rotationByte = reply[10];
  r.rotation = RotationOf(reply[10]);
  return r;
}

bool WriteReplyOk(const uint8_t* reply) {
  // slave, function, start, count, CRC: an echo of another start or count
  // confirms another write.
  return reply[0] == kSlave && reply[1] == kWriteMultiple && reply[2] == 0x00 && reply[3] == 0x00 &&
         reply[4] == 0x00 && reply[5] == kRegisterCount && ModbusCrcOk(reply, 8);
}

Bytes RawOutputReport(const uint8_t* request, size_t length, size_t reportLength) {
  // The extra byte is the report id, so the 17-byte write request needs a report of at least 18
  // bytes.
  if (length == 0 || length > kMaxRequest || length + 1 > reportLength) return {};
  Bytes report(reportLength, 0);
  report[0] = frames::RawReportId;
  std::memcpy(report.data() + 1, request, length);
  return report;
}

bool ParseRawReply(const uint8_t* report, int count, uint8_t* out) {
  // A timed-out read (count 0) or a report of any other length fails here. Byte 0, the report id,
  // is not copied into out.
  if (count != static_cast<int>(kRawReplyReport) || report[1] != kSlave) return false;
  std::memcpy(out, report + 1, kReplySize);
  return true;
}

}  // namespace channel
