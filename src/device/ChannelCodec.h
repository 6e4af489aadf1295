#pragma once
// The channel page's Modbus RTU requests and replies, and the raw reports
// that carry them through the channel module. Pure functions: no device, no
// window.
//
// The ESC behind a channel holds four registers (slave 1, big-endian):
//   0  low byte: colour bits (0x20 red, 0x40 green, 0x80 blue; 0x04 always
//      set when written)
//   1, 2  kept: written back as they were read
//   3  low byte: rotation (0 clockwise, 1 counter-clockwise)
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace channel {

constexpr int kChannels = 8;
// Attempts at a channel select before the channel counts as unreachable.
constexpr int kSelectAttempts = 6;
constexpr int kRawWriteTimeoutMs = 300;
constexpr int kReplyTimeoutMs = 150;

constexpr uint8_t kSlave = 1;
constexpr uint8_t kReadHolding = 0x03;
constexpr uint8_t kWriteMultiple = 0x10;
constexpr uint8_t kExceptionFlag = 0x80;
constexpr uint16_t kRegisterCount = 4;

constexpr uint8_t kColourAlways = 0x04;
constexpr uint8_t kColourRed = 0x20;
constexpr uint8_t kColourGreen = 0x40;
constexpr uint8_t kColourBlue = 0x80;

constexpr size_t kReplySize = 48;       // Modbus bytes a raw input report carries
constexpr size_t kRawReplyReport = 49;  // report id + kReplySize
constexpr size_t kMaxRequest = 48;

using Bytes = std::vector<uint8_t>;
using Keep = std::array<uint8_t, 4>;  // registers 1 and 2 as read

// Appends the CRC-16/MODBUS of the bytes so far, low byte first.
void AppendModbusCrc(Bytes& frame);
// The last two of the first length bytes are the CRC of the bytes before.
bool ModbusCrcOk(const uint8_t* frame, size_t length);

// Read registers 0 to 3 of slave 1 (8 bytes).
Bytes ReadRequest();
// Write registers 0 to 3 of slave 1 (17 bytes): 0, colour, keep, 0, rotation.
Bytes WriteRequest(uint8_t colour, uint8_t rotation, const Keep& keep);

// The colour byte written: 0x04 plus the bits of the chosen colours.
uint8_t ColourByte(bool red, bool green, bool blue);

enum class Rotation { Clockwise, CounterClockwise, Unknown };
Rotation RotationOf(uint8_t value);

struct ChannelRegisters {
  bool red = false;
  bool green = false;
  bool blue = false;
  Rotation rotation = Rotation::Unknown;
  uint8_t rotationByte = 0;  // as read: written back unless a direction is picked
  Keep keep{};
};

// The registers of a read reply (kReplySize bytes), or nothing when the
// reply is not slave 1, function 3, byte count 8 with a right CRC: an
// exception or a garbled reply must never reach the registers written back.
std::optional<ChannelRegisters> ParseReadReply(const uint8_t* reply);
// A write reply (kReplySize bytes) that confirms the write: slave 1,
// function 16, the start address and register count of the request, and a
// right CRC.
bool WriteReplyOk(const uint8_t* reply);

// The raw output report: RawReportId, the request, zeroes up to
// reportLength. Empty when the request is empty, longer than kMaxRequest or
// does not fit the report.
Bytes RawOutputReport(const uint8_t* request, size_t length, size_t reportLength);
// Takes a raw input report of count bytes: exactly kRawReplyReport bytes
// with slave 1 in byte 1. Copies bytes 1 .. 48 into out (kReplySize bytes).
bool ParseRawReply(const uint8_t* report, int count, uint8_t* out);

}  // namespace channel
