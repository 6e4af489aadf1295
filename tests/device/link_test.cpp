// The frame layer over the simulated adapter: which frame a command becomes,
// reads and acknowledgements, and refusal without an adapter.
#include "LinkFixture.h"

using namespace frames;

using LinkTest = LinkFixture;

// Each row sends one command under the given controller name and checks the single report written
// for it. The first seven rows leave the name empty; the last five show one code taking either a
// 9-byte frame under report id 3 or an 8-byte frame under report id 2, depending on the name.
TEST_F(LinkTest, CommandFrameByCodeAndName) {
  struct Row {
    const char* controller;
    uint8_t code;
    size_t length;
    // The first byte of the written report, compared at out[0].
    uint8_t reportId;
  };
  // length is the index of the tail byte, so {CmdHandshake, 4} expects the tail at out[4], and
  // {"CAR_ESC", CmdReadSettings, 9} expects it at out[9].
  const Row rows[] = {
      {"", CmdHandshake, 4, 1},
      {"", ReplyAccept, 4, 1},
      {"", ReplyRepeat, 4, 1},
      {"", CmdLinkClosed, 4, 1},
      {"", CmdIdentify, 8, 2},
      {"", CmdRecorderData, 8, 2},
      {"", CmdChannelPoll, 8, 2},
      {"CAR_ESC", CmdReadSettings, 9, 3},
      {"AIRPLANE_V2", CmdReadSettings, 9, 3},
      {"AIRPLANE", CmdReadSettings, 8, 2},
      {"AIRPLANE_PID", CmdFactoryDefault, 8, 2},
      {"AIRPLANE_PID_V2", CmdFactoryDefault, 9, 3},
  };
  for (const Row& r : rows) {
    state.session.ControllerName = QString::fromLatin1(r.controller);
    // Clearing the log before each send lets out[0] below always be this row's report, not an
    // earlier row's.
    dev.clearLog();
    ASSERT_TRUE(link().SendCommand(r.code)) << r.controller << " " << int(r.code);
    ASSERT_EQ(dev.outputReports().size(), 1u);
    const Report& out = dev.outputReports()[0];
    // The report keeps one fixed size whatever the frame length, so the bytes after the tail are
    // padding.
    EXPECT_EQ(out.size(), 65u);
    EXPECT_EQ(out[0], r.reportId) << r.controller << " " << int(r.code);
    EXPECT_EQ(out[r.length], 0x5A) << "tail at the end of the frame";
    EXPECT_EQ(out[2], r.code);
  }
}

// Mode, scan flag and sub byte are set on the owner state before sending, and each frame is
// compared whole against the helper that builds the expected bytes. The settings read, for
// example, must carry mode 2.
TEST_F(LinkTest, ModeByteScanFlagAndSubByteComeFromTheOwner) {
  state.mode = 2;
  state.scan = 1;
  state.sub = 1;
  ASSERT_TRUE(link().SendCommand(CmdReadSettings));
  ASSERT_TRUE(link().SendCommand(CmdIdentify));
  ASSERT_TRUE(link().SendCommandArg(CmdLinkMode, LinkModeOther));
  EXPECT_EQ(sent(CmdReadSettings).at(0), ModeFrame(KindEsc, CmdReadSettings, 2));
  EXPECT_EQ(sent(CmdIdentify).at(0), CrcFrame(KindEsc, CmdIdentify, 1));
  EXPECT_EQ(sent(CmdLinkMode).at(0), ArgFrame(KindEsc, CmdLinkMode, 1, LinkModeOther));
}

// Without a listed adapter every call fails at once: sends return false, both waits return
// AckNone, and the simulated device sees neither a write nor a read.
TEST_F(LinkTest, NothingIsWrittenWithoutAnAdapter) {
  state.listed = false;
  EXPECT_FALSE(link().SendCommand(CmdHandshake));
  EXPECT_FALSE(link().SendCommandArg(CmdChannelSelect, 1));
  EXPECT_EQ(link().WaitAck(CmdHandshake), AckNone);
  EXPECT_EQ(link().WaitAckRetry(CmdHandshake), AckNone);
  EXPECT_TRUE(dev.outputReports().empty());
  EXPECT_EQ(dev.readCalls(), 0);

  state.listed = true;
  state.session.DeviceHandle.reset();  // listed but not open
  // Having a listed adapter is not enough; a frame is refused while no handle is open, and so is a
  // read with a 150 ms timeout.
  EXPECT_FALSE(link().WriteFrame(ShortFrame(KindEsc, CmdHandshake)));
  uint8_t frame[kMaxFrame];
  EXPECT_FALSE(link().ReadFrame(frame, 150));
}

TEST_F(LinkTest, HandshakeIsAcknowledged) {
  ASSERT_TRUE(link().SendCommand(CmdHandshake));
  // The simulated adapter answers the handshake it was sent, so the first wait consumes that
  // answer.
  EXPECT_EQ(link().WaitAck(AckHandshake), AckOk);
  // Nothing more comes: one 200 ms read.
  const uint64_t t0 = clock.tickMs();
  EXPECT_EQ(link().WaitAck(AckHandshake), AckNone);
  // The clock is simulated, so an empty wait advances it by exactly its timeout.
  EXPECT_EQ(clock.tickMs() - t0, 200u);
  // Ten 150 ms reads.
  const uint64_t t1 = clock.tickMs();
  EXPECT_EQ(link().WaitAckRetry(ReplyAccept), AckNone);
  EXPECT_EQ(clock.tickMs() - t1, 1500u);
  // Another frame decides at once.
  ASSERT_TRUE(link().SendCommand(CmdHandshake));
  // A queued frame that is not the awaited code ends the retry loop on the first read with
  // AckOther instead of spending the ten reads.
  EXPECT_EQ(link().WaitAckRetry(ReplyAccept), AckOther);
}

TEST_F(LinkTest, DeviceOfAnotherKindIsNotHeard) {
  // A frame from a device of another kind is skipped as if nothing arrived: all ten reads are
  // spent and the result is AckNone.
  state.setKind(KindMotorChecker);
  dev.queueFrame(ShortFrame(KindEsc, AckHandshake));
  EXPECT_EQ(link().WaitAckRetry(AckHandshake), AckNone);
  dev.queueFrame(ShortFrame(KindMotorChecker, AckHandshake));
  EXPECT_EQ(link().WaitAckRetry(AckHandshake), AckOk);
}

TEST_F(LinkTest, ChannelAnswerFillsTheFlags) {
  // The simulated device answers the poll with these bytes; 7 is read as present, so each nonzero
  // flag becomes 1 in ChannelPresent.
  const uint8_t flags[8] = {1, 0, 7, 0, 0, 0, 0, 1};
  dev.setKinds({KindMotorChecker});
  dev.setChannelFlags(flags);
  state.setKind(KindMotorChecker);
  // The poll answer overwrites all eight entries, so this stale 1 must read 0 afterwards.
  state.session.ChannelPresent[1] = 1;  // stale
  ASSERT_TRUE(link().SendCommand(CmdChannelPoll));
  EXPECT_EQ(link().WaitAck(CmdChannelPoll), AckOk);
  const uint8_t expected[8] = {1, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_TRUE(std::equal(expected, expected + 8, state.session.ChannelPresent));
  // The 24-byte answer of another code is just another frame.
  ASSERT_TRUE(link().SendCommand(CmdChannelPoll));
  EXPECT_EQ(link().WaitAck(CmdChannelSelect), AckOther);
}

TEST_F(LinkTest, IdentifiedDeviceRetriesAFailedWrite) {
  state.session.DeviceIdentified = true;
  // The fault makes one handshake write fail. An identified device retries, so the send still
  // succeeds.
  dev.addFault({SimFaultKind::WriteFault, CmdHandshake, -1, 1});
  const uint64_t t0 = clock.tickMs();
  EXPECT_TRUE(link().SendCommand(CmdHandshake));
  EXPECT_EQ(clock.tickMs() - t0, 150u) << "the second attempt waits out 150 ms";

  // A write that keeps failing gives up after ten attempts or 1.5 s.
  dev.addFault({SimFaultKind::WriteFault, CmdHandshake, -1, 100});
  EXPECT_FALSE(link().SendCommand(CmdHandshake));
  // t0 was taken before the first send, so the bound adds that send's 150 ms to the 1.5 s allowed
  // for the second.
  EXPECT_LE(clock.tickMs() - t0, 150u + 1501u);

  // Not identified: one write only.
  state.session.DeviceIdentified = false;
  dev.clearLog();
  EXPECT_FALSE(link().SendCommand(CmdHandshake));
  // The remaining fault still fails the write, and with no identified device the write is not
  // repeated, leaving exactly one report.
  EXPECT_EQ(dev.outputReports().size(), 1u);
}

TEST_F(LinkTest, ReadFaultDropsTheAdapterAndTellsTheOwner) {
  // One failing read while waiting for the handshake answer.
  dev.addFault({SimFaultKind::ReadFault, CmdHandshake, -1, 1});
  ASSERT_TRUE(link().SendCommand(CmdHandshake));
  EXPECT_EQ(link().WaitAck(AckHandshake), AckNone);
  // The owner is told of the failed read once, and its handle is reset, so the next send fails
  // like one without an adapter.
  EXPECT_EQ(state.readFaults, 1);
  EXPECT_EQ(state.session.DeviceHandle, nullptr);
  EXPECT_FALSE(link().SendCommand(CmdHandshake));
}
