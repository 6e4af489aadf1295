// The channel module over the link, against the simulated module: channel
// select attempts, the raw pass-through reports and the Modbus registers of
// the ESC behind a channel.
#include <array>

#include "LinkFixture.h"
#include "device/ChannelCodec.h"
#include "device/ChannelLink.h"
#include "sim/ChannelModule.h"

using namespace frames;

namespace {

class ChannelLinkTest : public LinkFixture {
 protected:
  ChannelLinkTest() {
    module.attach(dev);
    module.setMode(ModuleMode::Settings);
    state.setKind(KindChannelModule);
    module.setChannel(3, PersonaKind::Standard);
  }
  int selectsSent() const { return static_cast<int>(sent(CmdChannelSelect).size()); }
  int rawReportsWritten() const {
    int n = 0;
    for (const Report& r : dev.outputReports())
      if (r[0] == RawReportId) ++n;
    return n;
  }

  SimChannelModule module;
};

}  // namespace

TEST_F(ChannelLinkTest, RegistersAreReadAndWrittenThroughTheChosenChannel) {
  module.registers(3) = {0x00A4, 0x1234, 0x5678, 0x0001};
  const channel::Bytes read = channel::ReadRequest();
  ASSERT_TRUE(SendChannelRequest(link(), 3, read.data(), read.size()));
  EXPECT_EQ(module.selected(), 3);
  std::array<uint8_t, channel::kReplySize> reply{};
  ASSERT_TRUE(ReadRawReply(link(), reply.data(), channel::kReplyTimeoutMs));
  const auto r = channel::ParseReadReply(reply.data());
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->red);
  EXPECT_FALSE(r->green);
  EXPECT_TRUE(r->blue);
  EXPECT_EQ(r->rotation, channel::Rotation::CounterClockwise);
  EXPECT_EQ(r->keep, (channel::Keep{0x12, 0x34, 0x56, 0x78}));

  // The raw report is the adapter's whole output report.
  const Report& out = dev.outputReports().back();
  EXPECT_EQ(out.size(), 65u);
  EXPECT_EQ(out[0], RawReportId);

  const channel::Bytes write = channel::WriteRequest(0x44, 0, r->keep);
  ASSERT_TRUE(SendChannelRequest(link(), 3, write.data(), write.size()));
  ASSERT_TRUE(ReadRawReply(link(), reply.data(), channel::kReplyTimeoutMs));
  EXPECT_TRUE(channel::WriteReplyOk(reply.data()));
  EXPECT_EQ(module.registers(3), (std::array<uint16_t, 4>{0x0044, 0x1234, 0x5678, 0x0000}));
  EXPECT_EQ(module.modbusRequests(3), 2);
}

TEST_F(ChannelLinkTest, SelectIsTriedSixTimesAndNothingIsSentUnaccepted) {
  module.refuseSelect(5);
  struct Row {
    int channel;
    bool accepted;
    int selects;
  } rows[] = {
      {3, true, 1},   // an ESC behind it
      {4, false, 6},  // empty: never answers
      {5, false, 6},  // the module refuses it
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.channel);
    dev.clearLog();
    const channel::Bytes read = channel::ReadRequest();
    EXPECT_EQ(SendChannelRequest(link(), row.channel, read.data(), read.size()), row.accepted);
    EXPECT_EQ(selectsSent(), row.selects);
    EXPECT_EQ(rawReportsWritten(), row.accepted ? 1 : 0);
    for (const Frame& f : sent(CmdChannelSelect))
      EXPECT_EQ(f, ArgFrame(KindChannelModule, CmdChannelSelect, 0, row.channel));
  }

  // A caller whose state went away ends the attempts at once.
  dev.clearLog();
  int asked = 0;
  EXPECT_FALSE(SelectChannel(link(), 4, channel::kSelectAttempts, [&asked] { return ++asked < 3; }));
  EXPECT_EQ(selectsSent(), 1);
}

TEST_F(ChannelLinkTest, OnlyARawReplyIsTakenAsReply) {
  std::array<uint8_t, channel::kReplySize> reply{};
  // Nothing pending.
  EXPECT_FALSE(ReadRawReply(link(), reply.data(), channel::kReplyTimeoutMs));
  // A frame of the link is not a reply.
  dev.queueFrame(ShortFrame(KindChannelModule, AckHandshake));
  EXPECT_FALSE(ReadRawReply(link(), reply.data(), channel::kReplyTimeoutMs));
  // A raw report of another slave is not either.
  Report other(49, 0);
  other[0] = RawReportId;
  other[1] = 2;
  dev.queueReport(other);
  EXPECT_FALSE(ReadRawReply(link(), reply.data(), channel::kReplyTimeoutMs));
  // Without an adapter nothing is read or written.
  state.session.DeviceHandle.reset();
  EXPECT_FALSE(ReadRawReply(link(), reply.data(), channel::kReplyTimeoutMs));
  const channel::Bytes read = channel::ReadRequest();
  EXPECT_FALSE(WriteRawReport(link(), read.data(), read.size()));
}

TEST_F(ChannelLinkTest, ARequestLongerThanTheReportIsNotSentCutShort) {
  state.session.OutReportLength = 9;
  const channel::Bytes read = channel::ReadRequest();
  const channel::Bytes write = channel::WriteRequest(0x04, 0, {});
  EXPECT_TRUE(WriteRawReport(link(), read.data(), read.size()));
  EXPECT_FALSE(WriteRawReport(link(), write.data(), write.size()));
  EXPECT_EQ(rawReportsWritten(), 1);
  EXPECT_EQ(module.registers(3)[0], 0x0064);
}
