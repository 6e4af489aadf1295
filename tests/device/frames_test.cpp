// Frame bytes, report ids, CRCs and the checks on incoming reports.
#include "device/Frames.h"

#include <gtest/gtest.h>

#include "device/Crc.h"

using namespace frames;

namespace {
// Builds a Frame from int literals so the expected bytes in the tables can be written as plain
// hex; each value is cut to its low eight bits by the cast.
Frame Bytes(std::initializer_list<int> v) {
  Frame f;
  for (int b : v) f.push_back(static_cast<uint8_t>(b));
  return f;
}
}  // namespace

// The nine ASCII digits are the usual CRC check input. An empty input returns each variant's
// initial value: 0x0000 for XMODEM and 0xFFFF for Modbus.
TEST(Crc, CheckValuesAndWorkedFrames) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc16Xmodem(digits, 9), 0x31C3);
  EXPECT_EQ(Crc16Modbus(digits, 9), 0x4B37);
  EXPECT_EQ(Crc16Xmodem(digits, 0), 0x0000);
  EXPECT_EQ(Crc16Modbus(digits, 0), 0xFFFF);
  // A Modbus "read four holding registers" request: 01 03 00 00 00 04 | 44 09.
  const uint8_t request[] = {1, 3, 0, 0, 0, 4};
  // Modbus sends its CRC low byte first, so the trailing bytes 44 09 of the request read as the
  // value 0x0944.
  EXPECT_EQ(Crc16Modbus(request, 6), 0x0944);

  // An MSB-first table for polynomial 0x1021, so entry 1 is the polynomial itself. Entry 0x80
  // starts as 0x8000 and is shifted eight times, with the polynomial folded in on each carry,
  // ending at 0x9188.
  uint16_t table[256];
  MakeCrc16Table(0x1021, table);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 0x1021);
  EXPECT_EQ(table[0x80], 0x9188);
}

// Each builder's output is compared byte for byte and then wrapped by OutputReport. In these rows
// the 4-byte frames get report id 1, the 8-byte ones id 2, the 9-byte ones id 3 and the 12-byte
// chunk id 4.
TEST(Frames, EveryKindHasItsBytes) {
  const uint8_t data[] = {1, 2, 3, 4};
  struct Row {
    const char* what;
    Frame built;
    Frame expected;
    uint8_t reportId;
  };
  const Row rows[] = {
      {"handshake", ShortFrame(KindEsc, CmdHandshake), Bytes({0xA5, 0x00, 0xFF, 0x5A}), 1},
      {"accept, LCD box", ShortFrame(KindLcdProgramBox, ReplyAccept), Bytes({0xC3, 0x02, 0xFD, 0x3C}), 1},
      {"read settings, mode 0xFF", ModeFrame(KindEsc, CmdReadSettings, 0xFF),
       Bytes({0xA5, 0x09, 0x01, 0x00, 0x00, 0xFF, 0x11, 0x62, 0x5A}), 3},
      {"read settings, mode 3, LCD box", ModeFrame(KindLcdProgramBox, CmdReadSettings, 3),
       Bytes({0xC3, 0x09, 0x01, 0x00, 0x00, 0x03, 0x7B, 0x9E, 0x3C}), 3},
      {"identify", CrcFrame(KindEsc, CmdIdentify, 0), Bytes({0xA5, 0x07, 0x00, 0x00, 0x00, 0x1E, 0x58, 0x5A}),
       2},
      {"channel poll with scan flag", CrcFrame(KindMotorChecker, CmdChannelPoll, 1),
       Bytes({0xA6, 0x11, 0x00, 0x00, 0x01, 0xD3, 0x9A, 0x6A}), 2},
      {"link mode other", ArgFrame(KindChannelModule, CmdLinkMode, 0, 2),
       Bytes({0xA8, 0x15, 0x00, 0x00, 0x02, 0xE9, 0xAF, 0x8A}), 2},
      {"link mode other, sub 1", ArgFrame(KindChannelModule, CmdLinkMode, 1, 2),
       Bytes({0xA8, 0x15, 0x00, 0x01, 0x02, 0xD8, 0x9C, 0x8A}), 2},
      {"empty chunk 4", ChunkFrame(KindEsc, CmdWriteSettings, 4, data, 0),
       Bytes({0xA5, 0x08, 0x00, 0x04, 0x00, 0x34, 0x40, 0x5A}), 2},
      {"4-byte chunk 1", ChunkFrame(KindEsc, CmdWriteSettings, 1, data, 4),
       Bytes({0xA5, 0x08, 0x04, 0x01, 0x00, 0x01, 0x02, 0x03, 0x04, 0x3D, 0xF8, 0x5A}), 4},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.built, r.expected) << r.what;
    // The report's first byte is the id and the frame follows it directly.
    const auto report = OutputReport(r.built.data(), r.built.size());
    EXPECT_EQ(report[0], r.reportId) << r.what;
    EXPECT_TRUE(std::equal(r.built.begin(), r.built.end(), report.begin() + 1)) << r.what;
    // Every byte after the frame must be zero padding, whatever the report's total size.
    EXPECT_TRUE(std::all_of(report.begin() + 1 + static_cast<long>(r.built.size()), report.end(),
                            [](uint8_t b) { return b == 0; }))
        << r.what;
  }
}

// ChunkFrame lays out head, command, data length, a 16-bit index low byte first, the data, two CRC
// bytes and the tail. With 16 data bytes that gives 5 + 16 + 3 = 24 bytes, which takes report id
// 4.
TEST(Frames, ChunkLayoutAndLimits) {
  uint8_t data[20];
  for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(0x30 + i);
  const Frame full = ChunkFrame(KindEsc, CmdFirmwarePart1, 0x1234, data, 16);
  ASSERT_EQ(full.size(), 24u);
  EXPECT_EQ(full[2], 16);
  EXPECT_EQ(full[3], 0x34);  // index low byte first
  EXPECT_EQ(full[4], 0x12);
  EXPECT_EQ(full.back(), 0x5A);
  EXPECT_EQ(OutputReportId(full.size()), 4);
  // More than 16 data bytes never go into one chunk.
  EXPECT_EQ(ChunkFrame(KindEsc, CmdFirmwarePart1, 0, data, 20).size(), 24u);

  // ParseChunk accepts the frame only for the kind and command it was built with. The view then
  // gives the length, the index and the data, where data[15] is 0x30 + 15.
  const ChunkView v = ParseChunk(full.data(), full.size(), KindEsc, CmdFirmwarePart1);
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.n, 16);
  EXPECT_EQ(v.index, 0x1234);
  EXPECT_EQ(v.data[15], 0x3F);
  EXPECT_FALSE(ParseChunk(full.data(), full.size(), KindEsc, CmdFirmwarePart2).valid);
  EXPECT_FALSE(ParseChunk(full.data(), full.size(), KindMotorChecker, CmdFirmwarePart1).valid);
  Frame bad = full;
  // Offset 10 is the sixth data byte; flipping one bit there breaks the CRC check.
  bad[10] ^= 1;
  EXPECT_FALSE(ParseChunk(bad.data(), bad.size(), KindEsc, CmdFirmwarePart1).valid);
  // A length byte above 16 is refused even when the bytes behind it agree.
  Frame big = {0xA5, 0x09, 40, 0, 0};
  big.resize(45, 0x11);
  // The CRC covers every byte from the head through the data and is appended low byte first before
  // the tail. That leaves only the length limit to reject this frame.
  const uint16_t crc = Crc16Xmodem(big.data(), big.size());
  big.push_back(crc & 0xFF);
  big.push_back(crc >> 8);
  big.push_back(0x5A);
  EXPECT_FALSE(ParseChunk(big.data(), big.size(), KindEsc, CmdReadSettings).valid);
  // A length that reaches past the frame read is refused.
  const Frame shortFrame = ShortFrame(KindEsc, 0x09);
  // ShortFrame is four bytes long, so any length value leaves no room for the data, CRC and tail
  // it promises.
  EXPECT_FALSE(ParseChunk(shortFrame.data(), shortFrame.size(), KindEsc, 0x09).valid);
}

// InputFrameLength maps report ids 1 to 4 to the lengths 4, 8, 9 and 24, and ids 5 to 8 to the
// same four again. Any other id, including 0 and 255, gives 48.
TEST(Frames, InputReportIdsAndValidation) {
  struct Row {
    uint8_t id;
    size_t length;
  };
  const Row ids[] = {{1, 4},  {5, 4},  {2, 8},  {6, 8},  {3, 9},     {7, 9},
                     {4, 24}, {8, 24}, {0, 48}, {9, 48}, {0x0A, 48}, {255, 48}};
  for (const Row& r : ids) EXPECT_EQ(InputFrameLength(r.id), r.length) << int(r.id);

  // Builds a 65-byte input report with the id at byte 0 and the listed bytes set; every other byte
  // stays zero.
  auto report = [](uint8_t id, std::initializer_list<std::pair<int, uint8_t>> bytes) {
    std::vector<uint8_t> r(65, 0);
    r[0] = id;
    for (auto [at, v] : bytes) r[static_cast<size_t>(at)] = v;
    return r;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int count;
    size_t expected;
  };
  // A report passes when its first frame byte is the kind's head and the byte at the id's frame
  // length is the tail; the result is that length, or 0 on failure. A count of 0, 1, -1 or 50
  // gives 0 even around a good frame, while 49 still passes.
  const Case cases[] = {
      {"ack, id 1", report(1, {{1, 0xA5}, {2, 1}, {3, 0xFE}, {4, 0x5A}}), 49, 4},
      {"8-byte frame, id 2", report(2, {{1, 0xA5}, {8, 0x5A}}), 49, 8},
      {"id 2 whose eighth frame byte is not the tail", report(2, {{1, 0xA5}, {8, 0x00}, {9, 0x5A}}), 49, 0},
      {"another kind's head", report(2, {{1, 0xA6}, {8, 0x5A}}), 49, 0},
      {"9-byte frame, id 7", report(7, {{1, 0xA5}, {9, 0x5A}}), 49, 9},
      {"24-byte frame, id 4", report(4, {{1, 0xA5}, {24, 0x5A}}), 49, 24},
      {"48-byte frame, id 0", report(0, {{1, 0xA5}, {48, 0x5A}}), 49, 48},
      {"one byte only", report(1, {{1, 0xA5}, {4, 0x5A}}), 1, 0},
      {"nothing", report(1, {{1, 0xA5}, {4, 0x5A}}), 0, 0},
      {"fault", report(1, {{1, 0xA5}, {4, 0x5A}}), -1, 0},
      {"two bytes: the rest reads as zero", report(1, {{1, 0xA5}}), 2, 0},
      {"50 bytes", report(1, {{1, 0xA5}, {4, 0x5A}}), 50, 0},
      {"49 bytes", report(1, {{1, 0xA5}, {4, 0x5A}}), 49, 4},
  };
  for (const Case& c : cases) {
    // The frame is copied into out without the report id, so out[0] is the head.
    uint8_t out[kMaxFrame] = {};
    EXPECT_EQ(ParseInputReport(c.bytes.data(), c.count, KindEsc, out), c.expected) << c.what;
    if (c.expected) {
      EXPECT_EQ(out[0], 0xA5) << c.what;
    }
  }
}
