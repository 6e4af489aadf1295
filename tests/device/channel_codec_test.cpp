// The channel page's Modbus frames, the raw reports that carry them and the
// multi-channel texts, without a window or a device.
#include <gtest/gtest.h>

#include <QStringList>
#include <array>
#include <vector>

#include "device/ChannelCodec.h"
#include "device/ChannelScan.h"
#include "device/Crc.h"
#include "device/Frames.h"

using namespace channel;

namespace {

// A read reply of registers 0 .. 3, padded to the 48 bytes a raw report
// carries.
std::array<uint8_t, kReplySize> ReadReply(const std::array<uint16_t, 4>& regs) {
  // The byte count 8 is four registers of two bytes each, so the frame is slave, function, count,
  // eight data bytes and then the CRC: 13 bytes, with the rest left zero up to kReplySize.
  Bytes f{kSlave, kReadHolding, 8};
  for (uint16_t v : regs) {
    // Each register goes high byte first, as Modbus sends it.
    f.push_back(static_cast<uint8_t>(v >> 8));
    f.push_back(static_cast<uint8_t>(v & 0xFF));
  }
  AppendModbusCrc(f);
  std::array<uint8_t, kReplySize> out{};
  std::copy(f.begin(), f.end(), out.begin());
  return out;
}

}  // namespace

// The read request asks slave 1, function 3, for four registers from address 0, and its last two
// bytes are the CRC with the low byte first.
TEST(ChannelCodec, RequestsCarryTheirCrcLowByteFirst) {
  EXPECT_EQ(ReadRequest(), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x04, 0x44, 0x09}));

  // The 17 bytes are seven of header (slave, function, start, count, byte count), eight of
  // register data and two of CRC; the colour lands in register 0's low byte, the four kept bytes
  // fill registers 1 and 2, and the rotation lands in register 3's low byte.
  const Bytes w = WriteRequest(0x24, 1, {0xDE, 0xAD, 0xBE, 0xEF});
  ASSERT_EQ(w.size(), 17u);
  EXPECT_EQ(Bytes(w.begin(), w.begin() + 15), (Bytes{0x01, 0x10, 0x00, 0x00, 0x00, 0x04, 0x08, 0x00, 0x24,
                                                     0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01}));
  // The CRC covers only the first 15 bytes, and the frame stores it low byte first.
  const uint16_t crc = Crc16Modbus(w.data(), 15);
  EXPECT_EQ(w[15], crc & 0xFF);
  EXPECT_EQ(w[16], crc >> 8);
  // ModbusCrcOk is given the CRC bytes too, so it must check the whole 17-byte frame.
  EXPECT_TRUE(ModbusCrcOk(w.data(), w.size()));
}

// Colour and rotation both ways: the register bytes shown as boxes, and the
// boxes turned back into the bytes written.
TEST(ChannelCodec, ColourAndRotationTable) {
  // The rows imply red 0x20, green 0x40 and blue 0x80, with 0x04 always set on the way back. For
  // example, 0xA0 reads as red and blue and is written as 0xA4, and 0x1B holds none of the three
  // colour bits, so it is written as 0x04.
  struct Row {
    uint8_t colour;    // register 0 low byte as read
    uint8_t rotation;  // register 3 low byte as read
    bool red, green, blue;
    Rotation shown;
    uint8_t written;  // colour byte written back from the boxes
  } rows[] = {
      {0x64, 0, true, true, false, Rotation::Clockwise, 0x64},
      {0xA0, 1, true, false, true, Rotation::CounterClockwise, 0xA4},
      {0x04, 2, false, false, false, Rotation::Unknown, 0x04},
      {0x24, 0, true, false, false, Rotation::Clockwise, 0x24},
      {0x84, 1, false, false, true, Rotation::CounterClockwise, 0x84},
      {0xFF, 0xFF, true, true, true, Rotation::Unknown, 0xE4},
      {0x1B, 0, false, false, false, Rotation::Clockwise, 0x04},  // bits outside the three colours
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "colour 0x" << std::hex << int(row.colour) << " rotation "
                                    << int(row.rotation));
    // The high byte 0x01 in registers 0 and 3 must not change the result; only their low bytes
    // reach the boxes.
    const auto reply = ReadReply({static_cast<uint16_t>(0x0100 | row.colour), 0x1234, 0x5678,
                                  static_cast<uint16_t>(0x0100 | row.rotation)});
    const auto r = ParseReadReply(reply.data());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->red, row.red);
    EXPECT_EQ(r->green, row.green);
    EXPECT_EQ(r->blue, row.blue);
    EXPECT_EQ(r->rotation, row.shown);
    // The kept bytes are registers 1 and 2 high byte first, so 0x1234 and 0x5678 give 12 34 56 78.
    EXPECT_EQ(r->keep, (Keep{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(ColourByte(r->red, r->green, r->blue), row.written);
  }
}

// A reply is taken only whole and right: anything else must not reach the
// registers that the next write sends back.
TEST(ChannelCodec, ReadReplyIsTakenOnlyWhenWholeAndRight) {
  const auto good = ReadReply({0x0064, 0x1234, 0x5678, 0x0001});
  ASSERT_TRUE(ParseReadReply(good.data()));

  // Each row damages one field of a good reply.
  struct Row {
    const char* name;
    void (*spoil)(std::array<uint8_t, kReplySize>&);
  } rows[] = {
      {"exception",
       [](auto& r) {
         // The frame is zeroed first so that none of the good reply's bytes remain after the short
         // exception frame. In Modbus, 0x83 is the read function with its exception bit set.
         r = {};
         Bytes e{kSlave, 0x83, 0x02};
         AppendModbusCrc(e);
         std::copy(e.begin(), e.end(), r.begin());
       }},
      {"other slave",
       [](auto& r) {
         // The CRC is recomputed over the 11 reply bytes so that only the slave field is wrong.
         r[0] = 2;
         const uint16_t crc = Crc16Modbus(r.data(), 11);
         r[11] = crc & 0xFF, r[12] = crc >> 8;
       }},
      {"write function",
       [](auto& r) {
         r[1] = kWriteMultiple;
         const uint16_t crc = Crc16Modbus(r.data(), 11);
         r[11] = crc & 0xFF, r[12] = crc >> 8;
       }},
      {"byte count 6",
       [](auto& r) {
         // A count of 6 claims three registers while eight data bytes still follow.
         r[2] = 6;
         const uint16_t crc = Crc16Modbus(r.data(), 11);
         r[11] = crc & 0xFF, r[12] = crc >> 8;
       }},
      {"CRC low byte", [](auto& r) { r[11] ^= 0x01; }},
      {"CRC high byte", [](auto& r) { r[12] ^= 0x80; }},
      {"kept byte changed on the way", [](auto& r) { r[6] ^= 0x10; }},
      {"all zero", [](auto& r) { r = {}; }},
  };
  // The rows list the slave, function, count and CRC faults, an altered data byte (r[6], register
  // 1's low byte, without a fresh CRC so the CRC must catch it), and an all-zero buffer.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh copy, so the damage from one row never carries into the next.
    auto reply = good;
    row.spoil(reply);
    EXPECT_FALSE(ParseReadReply(reply.data()));
  }
}

TEST(ChannelCodec, WriteReplyNeedsSlaveFunctionEchoAndCrc) {
  // A write reply echoes the slave, the function, the start address and the register count, then
  // adds its CRC: eight bytes in all.
  Bytes ok{kSlave, kWriteMultiple, 0x00, 0x00, 0x00, 0x04};
  AppendModbusCrc(ok);
  std::array<uint8_t, kReplySize> r{};
  std::copy(ok.begin(), ok.end(), r.begin());
  EXPECT_TRUE(WriteReplyOk(r.data()));

  // These flips hit the slave, the function and both CRC bytes without recomputing the CRC.
  for (size_t byte : {0u, 1u, 6u, 7u}) {
    SCOPED_TRACE(byte);
    auto bad = r;
    bad[byte] ^= 0x01;
    EXPECT_FALSE(WriteReplyOk(bad.data()));
  }
  // An echo of another start address or register count, with its CRC right.
  for (size_t byte : {2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(byte);
    // Only the six echo bytes are copied, so the CRC appended after the flip is right and the echo
    // field alone differs.
    Bytes other(ok.begin(), ok.begin() + 6);
    other[byte] ^= 0x01;
    AppendModbusCrc(other);
    std::array<uint8_t, kReplySize> o{};
    std::copy(other.begin(), other.end(), o.begin());
    EXPECT_FALSE(WriteReplyOk(o.data()));
  }
  // 0x90 is the write function 0x10 with the Modbus exception bit set.
  Bytes exception{kSlave, 0x90, 0x04};
  AppendModbusCrc(exception);
  std::array<uint8_t, kReplySize> e{};
  std::copy(exception.begin(), exception.end(), e.begin());
  EXPECT_FALSE(WriteReplyOk(e.data()));
}

TEST(ChannelCodec, RawReports) {
  const Bytes request = ReadRequest();
  // Byte 0 holds the report id, the eight request bytes go at 1 to 8, and zeros fill the report
  // out to 65 bytes.
  const Bytes report = RawOutputReport(request.data(), request.size(), 65);
  ASSERT_EQ(report.size(), 65u);
  EXPECT_EQ(report[0], frames::RawReportId);
  EXPECT_TRUE(std::equal(request.begin(), request.end(), report.begin() + 1));
  EXPECT_TRUE(std::all_of(report.begin() + 9, report.end(), [](uint8_t b) { return b == 0; }));
  // What does not fit is not sent cut short.
  EXPECT_TRUE(RawOutputReport(request.data(), request.size(), 8).empty());
  EXPECT_EQ(RawOutputReport(request.data(), request.size(), 9).size(), 9u);
  // A request one byte longer than kMaxRequest is refused even when the report is 65 bytes long.
  const Bytes longest(kMaxRequest + 1, 0x11);
  EXPECT_TRUE(RawOutputReport(longest.data(), longest.size(), 65).empty());

  // Replies: exactly 49 bytes with slave 1 in byte 1.
  std::array<uint8_t, 65> in{};
  // The reply report's bytes 1 to 48 become the 48-byte reply, so in[48] ends up at out[47].
  in[0] = frames::RawReportId;
  in[1] = kSlave;
  in[2] = kReadHolding;
  in[48] = 0x77;
  std::array<uint8_t, kReplySize> out{};
  EXPECT_TRUE(ParseRawReply(in.data(), 49, out.data()));
  EXPECT_EQ(out[0], kSlave);
  EXPECT_EQ(out[1], kReadHolding);
  EXPECT_EQ(out[47], 0x77);
  // A report length of 48, 50 or 0 is rejected, and so is a report whose slave byte is not kSlave.
  EXPECT_FALSE(ParseRawReply(in.data(), 48, out.data()));
  EXPECT_FALSE(ParseRawReply(in.data(), 50, out.data()));
  EXPECT_FALSE(ParseRawReply(in.data(), 0, out.data()));
  in[1] = 2;
  EXPECT_FALSE(ParseRawReply(in.data(), 49, out.data()));
}

TEST(ChannelScanTexts, SummaryWithTheBuiltInTexts) {
  // builtIn returns each default unchanged, so the expected texts are the built-in ones.
  const CommonText builtIn = [](const QString&, const QString& def) { return def; };
  // The lang.ini reader hands texts over without their edge blanks.
  const CommonText trimmed = [](const QString&, const QString& def) { return def.trimmed(); };
  struct Row {
    int succeeded, failed;
    bool chinese;
    const char* expected;
  } rows[] = {
      {1, 1, false, "Update the firmware successfully 1 channels, Update the firmware failed 1 channels"},
      {3, 0, false, "Update the firmware successfully 3 channels, Update the firmware failed 0 channels"},
      {0, 2, false, "No update any channel"},
      {0, 0, false, "No update any channel"},
      {1, 1, true, "1个通道更新固件完成，1个通道更新固件失败"},
      {0, 5, true, "没有更新任何通道"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(ChannelUpgradeSummary(row.succeeded, row.failed, row.chinese, builtIn),
              QString::fromUtf8(row.expected));
    // Words stay apart when the texts come without their edge blanks.
    EXPECT_EQ(ChannelUpgradeSummary(row.succeeded, row.failed, row.chinese, trimmed),
              QString::fromUtf8(row.expected));
  }

  // Skipped channels follow, named with their reasons.
  const std::vector<SkippedChannel> skipped = {{"channel 4", ChannelSkip::OtherDevice, "Calvoren_V4 CV4-HW1"},
                                               {"channel 6", ChannelSkip::NotSelected, {}},
                                               {"channel 7", ChannelSkip::NoAnswer, {}},
                                               {"channel 8", ChannelSkip::NotReached, {}}};
  // The skipped channels follow the counts after ". Skipped: ". Each one is named with its reason
  // in parentheses, and the model text appears only for ChannelSkip::OtherDevice.
  EXPECT_EQ(ChannelUpgradeSummary(1, 0, false, trimmed, skipped),
            "Update the firmware successfully 1 channels, Update the firmware failed 0 channels. Skipped: "
            "channel 4 (another device: Calvoren_V4 CV4-HW1), channel 6 (could not be selected), channel 7 "
            "(no answer), channel 8 (not reached).");
  EXPECT_EQ(ChannelUpgradeSummary(0, 0, false, builtIn, {skipped[1]}),
            "No update any channel. Skipped: channel 6 (could not be selected).");
  EXPECT_EQ(
      ChannelUpgradeSummary(1, 0, true, trimmed, skipped),
      QString::fromUtf8("1个通道更新固件完成，0个通道更新固件失败。跳过：channel 4（其他设备：Calvoren_V4 "
                        "CV4-HW1），channel 6（无法选择），channel 7（无应答），channel 8（未执行）。"));

  // The keys are read as they stand, without a language prefix added.
  QStringList keys;
  // record notes every key the summary asks for and still answers with the default.
  const CommonText record = [&keys](const QString& key, const QString& def) {
    keys << key;
    return def;
  };
  // With successes, each call reads a finish key and a fail key in its language. With none, the
  // Chinese call reads only chsChannelUF. That gives 2 + 2 + 1 keys.
  ChannelUpgradeSummary(2, 1, false, record);
  ChannelUpgradeSummary(2, 1, true, record);
  ChannelUpgradeSummary(0, 1, true, record);
  // Sorting makes the check independent of the order in which the keys were read, while a
  // duplicate read would still show as an extra entry.
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"chsChannelFail", "chsChannelFinish", "chsChannelUF", "engChannelFail",
                               "engChannelFinish"}));
}
