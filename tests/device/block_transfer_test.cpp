// Chunked block transfer in both directions against the simulated device,
// with every scripted fault.
#include <cstring>
#include <numeric>

#include "LinkFixture.h"

using namespace frames;

namespace {

// Stands in for the transfer's UI: the getters return the flags and numbers a row sets,
// setProgressValue writes back into value, and the remaining members count or log each call so a
// test can check them afterwards.
struct RecordingUi : TransferUi {
  bool lcd = false;
  bool open = false;
  int value = 0, maximum = 0, raised = 0, lampOn = 0, lampOff = 0;
  bool blinking = false;
  std::vector<int> recorderCounts;
  // Counts each switch separately so a test can check that every on was paired with an off, not
  // just that the lamp ended dark.
  void setWorkLampBlinking(bool on) override {
    blinking = on;
    (on ? lampOn : lampOff)++;
  }
  bool lcdProgramBoxMode() const override { return lcd; }
  bool progressOpen() const override { return open; }
  int progressValue() const override { return value; }
  int progressMaximum() const override { return maximum; }
  void setProgressValue(int v) override { value = v; }
  void raiseProgress() override { ++raised; }
  void recorderSamples(const uint8_t*, int count) override { recorderCounts.push_back(count); }
};

// Byte i is seed + 7 * i, wrapping past 255; seed 1 gives 1, 8, 15, and at i = 37 gives 260 - 256
// = 4, so neighbouring bytes differ and a misplaced chunk shows.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

class BlockTransferTest : public LinkFixture {
 protected:
  // Every transfer here starts busy and identified, since the "not busy" and "not identified" rows
  // below show the transfer failing without them.
  BlockTransferTest() {
    state.session.Busy = true;
    state.session.DeviceIdentified = true;
  }
  // Built on first use over the fixture's link and the recording UI; one instance serves every row
  // of a test, so rows must reset the device and session state they change.
  BlockTransfer& bt() {
    if (!bt_) bt_ = std::make_unique<BlockTransfer>(link(), &ui);
    return *bt_;
  }
  // The chunks the PC wrote for code, as (index, n).
  std::vector<std::pair<int, int>> chunks(uint8_t code) const {
    std::vector<std::pair<int, int>> out;
    // Reads byte 2 as the command code, byte 3 as the chunk length n and bytes 4 and 5 as a
    // little-endian index; bytes 4 = 0x01 and 5 = 0x00 give index 1.
    for (const Report& r : dev.outputReports())
      if (r[2] == code) out.emplace_back(r[4] | (r[5] << 8), r[3]);
    return out;
  }
  std::vector<uint8_t> replies() const {
    // The PC's replies to received chunks, in order, as accept or repeat codes; other frames are
    // skipped.
    std::vector<uint8_t> out;
    for (const auto& f : dev.framesReceived())
      if (f[1] == ReplyAccept || f[1] == ReplyRepeat) out.push_back(f[1]);
    return out;
  }
  RecordingUi ui;
  // Prefilled with 0xEE so a test can tell which bytes a receive wrote and where it stopped.
  std::vector<uint8_t> out = std::vector<uint8_t>(kReceiveBuffer, 0xEE);

 private:
  std::unique_ptr<BlockTransfer> bt_;
};

}  // namespace

TEST_F(BlockTransferTest, SendSplitsIntoChunksEndingShort) {
  struct Row {
    int length;
    std::vector<std::pair<int, int>> chunks;  // (index, n)
    std::vector<uint8_t> reportIds;
  };
  // A block ending on a 16-byte boundary gets a trailing empty chunk (64 bytes: four full and an
  // empty one at index 4), and the report ID differs with the chunk's length, as listed.
  const Row rows[] = {
      {64, {{0, 16}, {1, 16}, {2, 16}, {3, 16}, {4, 0}}, {4, 4, 4, 4, 2}},
      {20, {{0, 16}, {1, 4}}, {4, 4}},
      {16, {{0, 16}, {1, 0}}, {4, 2}},
      {1, {{0, 1}}, {3}},
      {0, {{0, 0}}, {2}},
  };
  for (const Row& r : rows) {
    dev.clearLog();
    // One byte longer than the length sent, so the writtenBlock check proves the extra byte never
    // leaves.
    const auto block = Pattern(static_cast<size_t>(r.length) + 1);
    const uint64_t t0 = clock.tickMs();
    // 500 is the post-delay; for 64 bytes the clock moves 5 * 11 + 500 = 555 ms.
    ASSERT_TRUE(bt().SendBlock(CmdWriteSettings, block.data(), 500, r.length)) << r.length;
    EXPECT_EQ(chunks(CmdWriteSettings), r.chunks) << r.length;
    std::vector<uint8_t> ids;
    for (const Report& rep : dev.outputReports()) ids.push_back(rep[0]);
    EXPECT_EQ(ids, r.reportIds) << r.length;
    EXPECT_EQ(dev.writtenBlock(CmdWriteSettings),
              std::vector<uint8_t>(block.begin(), block.begin() + r.length));
    // Each chunk waits 10 ms before it goes, the accept takes 1 ms, then
    // the post-delay once.
    EXPECT_EQ(clock.tickMs() - t0, r.chunks.size() * 11 + 500) << r.length;
  }
  // Five rows, each switching the lamp on once for the send and off once at its end.
  EXPECT_EQ(ui.lampOn, 5);
  EXPECT_EQ(ui.lampOff, 5);
  EXPECT_FALSE(ui.blinking);
}

TEST_F(BlockTransferTest, SendRecoversFromDeviceFaults) {
  struct Row {
    const char* what;
    SimFault fault;
    int writes;  // chunk frames written in all
  };
  // 90 bytes make six chunks (five of 16 and one of 10), so one repeated chunk gives 7 writes, and
  // a write failing 19 times at chunk 5 gives 6 + 19 = 25.
  const Row rows[] = {
      {"repeat reply", {SimFaultKind::RepeatReply, CmdFirmwarePart1, 1}, 7},
      {"lost accept", {SimFaultKind::LostAccept, CmdFirmwarePart1, 2}, 7},
      {"silence", {SimFaultKind::Silence, CmdFirmwarePart1, 0}, 7},
      {"failed write", {SimFaultKind::WriteFault, CmdFirmwarePart1, 3}, 7},
      {"failed write, 19 times", {SimFaultKind::WriteFault, CmdFirmwarePart1, 5, 19}, 25},
  };
  const auto block = Pattern(90);
  for (const Row& r : rows) {
    dev.clearLog();
    dev.addFault(r.fault);
    // The bar is open with a maximum of 90 so the test can see repeats advance it without passing
    // the maximum.
    ui.open = true;
    ui.value = 0;
    ui.maximum = 90;
    ASSERT_TRUE(bt().SendBlock(CmdFirmwarePart1, block.data(), 0, 90)) << r.what;
    EXPECT_EQ(static_cast<int>(chunks(CmdFirmwarePart1).size()), r.writes) << r.what;
    EXPECT_EQ(dev.writtenBlock(CmdFirmwarePart1), block) << r.what;
    EXPECT_TRUE(state.session.DeviceIdentified) << r.what;
    // Repeated chunks advance the bar as well, but never past its maximum.
    EXPECT_LE(ui.value, 90) << r.what;
    EXPECT_GE(ui.value, 80) << r.what;
  }
}

TEST_F(BlockTransferTest, SendGivesUpAndDropsTheIdentification) {
  const auto block = Pattern(40);
  struct Row {
    const char* what;
    std::function<void()> arrange;
  };
  const Row rows[] = {
      {"twenty failed attempts on one chunk",
       [&] {
         dev.addFault({SimFaultKind::LostAccept, 0xFF, 1, 20});
       }},
      {"unplugged at chunk 1",
       [&] {
         dev.addFault({SimFaultKind::Unplug, 0xFF, 1});
       }},
      {"busy cleared by an arrival at chunk 1",
       [&] {
         dev.addFault({SimFaultKind::Arrival, 0xFF, 1});
         dev.onArrival = [&] { state.session.Busy = false; };
       }},
      {"not identified", [&] { state.session.DeviceIdentified = false; }},
      {"not busy", [&] { state.session.Busy = false; }},
  };
  for (const Row& r : rows) {
    // Each row starts plugged, busy, identified and with no arrival hook, because the previous
    // row's failure dropped the identification and may have unplugged the device.
    dev.setPlugged(true);
    state.session.Busy = true;
    state.session.DeviceIdentified = true;
    dev.onArrival = nullptr;
    r.arrange();
    dev.clearLog();
    EXPECT_FALSE(bt().SendBlock(CmdWriteSettings, block.data(), 500, 40)) << r.what;
    EXPECT_FALSE(state.session.DeviceIdentified) << r.what;
    EXPECT_FALSE(ui.blinking) << r.what;
    // Retries are bounded: a chunk that keeps failing ends the send instead of looping.
    EXPECT_LE(chunks(CmdWriteSettings).size(), 22u) << r.what;
  }
}

TEST_F(BlockTransferTest, LcdProgramBoxDoesNotAcceptTheLastChunk) {
  dev.setKinds({KindLcdProgramBox});
  state.setKind(KindLcdProgramBox);
  ui.lcd = true;
  // 36 bytes go as chunks of 16, 16 and 4, so the expected time is 11 + 11 + 10 ms: the last chunk
  // waits only its 10 ms before it goes.
  const auto block = Pattern(36);
  const uint64_t t0 = clock.tickMs();
  ASSERT_TRUE(bt().SendBlock(CmdFirmwarePart2, block.data(), 0, 36));
  EXPECT_EQ(dev.writtenBlock(CmdFirmwarePart2), block);
  EXPECT_EQ(chunks(CmdFirmwarePart2).size(), 3u);
  EXPECT_EQ(clock.tickMs() - t0, 11u + 11u + 10u) << "no wait for an accept of the last chunk";
  // The progress window is raised once during the LCD box send.
  EXPECT_EQ(ui.raised, 1);
}

TEST_F(BlockTransferTest, ReceiveCollectsTheBlock) {
  // Lengths cover an empty block, a short one, an exact chunk and longer blocks; 100 bytes arrive
  // as six full chunks and a 4-byte one, 7 in all.
  for (size_t length : {80u, 0u, 5u, 16u, 100u}) {
    const auto block = Pattern(length, static_cast<uint8_t>(length));
    dev.setReadBlock(CmdIdentify, block);
    dev.clearLog();
    std::fill(out.begin(), out.end(), 0xEE);
    ui.open = true;
    ui.value = 0;
    ui.maximum = 240;
    ASSERT_TRUE(bt().ReceiveBlock(CmdIdentify, out.data(), false)) << length;
    EXPECT_TRUE(std::equal(block.begin(), block.end(), out.begin())) << length;
    EXPECT_EQ(out[length], 0xEE) << "nothing written past the block";
    EXPECT_EQ(dev.chunksSent(), static_cast<int>(length / 16 + 1)) << length;
    EXPECT_EQ(replies(), std::vector<uint8_t>(length / 16 + 1, ReplyAccept)) << length;
    // For 100 bytes the bar stops at 96: only full chunks move it.
    EXPECT_EQ(ui.value, static_cast<int>(length - length % 16)) << "bar follows the bytes received";
  }
  // The command that starts a receive goes as a CRC frame of the ESC kind with argument 0.
  EXPECT_EQ(sent(CmdIdentify).at(0), CrcFrame(KindEsc, CmdIdentify, 0));
}

TEST_F(BlockTransferTest, ReceiveRecoversFromDeviceFaults) {
  struct Row {
    const char* what;
    SimFault fault;
    int chunksSent;
    int commands;  // times the command was sent
  };
  // The third number is the chunk where the fault hits; -1 in a column skips that check. A repeat
  // at chunk 3 gives 3 chunks, then the full 6 again after the command is resent.
  const Row rows[] = {
      {"repeat reply restarts the block", {SimFaultKind::RepeatReply, CmdReadSettings, 3}, 3 + 6, 2},
      {"bad CRC", {SimFaultKind::BadCrc, CmdReadSettings, 1}, 7, 1},
      // Unread, the chunk is waited for; the repeated accept moves the device
      // on past it, so the block starts again.
      {"wrong tail", {SimFaultKind::WrongTail, CmdReadSettings, 2}, -1, 2},
      {"stray frame of another kind", {SimFaultKind::StrayFrame, CmdReadSettings, 2}, 6, 1},
      {"oversize chunk", {SimFaultKind::OversizeChunk, CmdReadSettings, 1}, 7, 1},
      {"silent chunk, then a restart", {SimFaultKind::Silence, CmdReadSettings, 4}, -1, 2},
      {"stray short frame", {SimFaultKind::StrayShort, CmdReadSettings, 2}, -1, -1},
  };
  const auto block = Pattern(90);
  dev.setReadBlock(CmdReadSettings, block);
  for (const Row& r : rows) {
    dev.clearLog();
    // Puts the device's chunk position back to the start, so a fault from the previous row does
    // not carry over.
    dev.resetLink();
    dev.addFault(r.fault);
    std::fill(out.begin(), out.end(), 0xEE);
    ASSERT_TRUE(bt().ReceiveBlock(CmdReadSettings, out.data(), false)) << r.what;
    EXPECT_TRUE(std::equal(block.begin(), block.end(), out.begin())) << r.what;
    EXPECT_EQ(out[90], 0xEE) << r.what;
    if (r.chunksSent >= 0) {
      EXPECT_EQ(dev.chunksSent(), r.chunksSent) << r.what;
    }
    if (r.commands >= 0) {
      EXPECT_EQ(dev.countReceived(CmdReadSettings), r.commands) << r.what;
    }
  }
}

TEST_F(BlockTransferTest, RestartsThatGetFurtherAreNeverCounted) {
  // Each pass reaches one chunk further before the device asks for a
  // restart: more restarts than attempts, and still the whole block.
  const auto block = Pattern(240);
  dev.setReadBlock(CmdReadSettings, block);
  // Faults at chunks 1 through 14, each firing once; 14 restarts plus the final pass give the 15
  // commands checked below.
  for (int k = 1; k <= 14; ++k) dev.addFault({SimFaultKind::RepeatReply, CmdReadSettings, k});
  ASSERT_TRUE(bt().ReceiveBlock(CmdReadSettings, out.data(), false));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), out.begin()));
  EXPECT_EQ(dev.countReceived(CmdReadSettings), 15);
}

TEST_F(BlockTransferTest, WrongIndexIsRepeatedNotStored) {
  const auto a = Pattern(16, 0x40), b = Pattern(4, 0x80);
  // The device answers with chunk index 1 before chunk 0; the out-of-order chunk gets a repeat and
  // is dropped, then the 4-byte chunk 0 ends the block.
  dev.setHandler(CmdIdentify, [&](const Frame&) {
    return std::vector<Frame>{ChunkFrame(KindEsc, CmdIdentify, 1, a.data(), 16),
                              ChunkFrame(KindEsc, CmdIdentify, 0, b.data(), 4)};
  });
  ASSERT_TRUE(bt().ReceiveBlock(CmdIdentify, out.data(), false));
  EXPECT_EQ(replies(), (std::vector<uint8_t>{ReplyRepeat, ReplyAccept}));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), out.begin()));
  EXPECT_EQ(out[4], 0xEE) << "only the 4 bytes counted are copied out";
}

TEST_F(BlockTransferTest, ReceiveFailsWhenTheDeviceIsGone) {
  struct Row {
    const char* what;
    std::function<void()> arrange;
    int readFaults;
  };
  // The last number counts the read faults the session records; only the read fault and the unplug
  // add one.
  const Row rows[] = {
      {"silent device", [&] { dev.setSilent(true); }, 0},
      {"read fault at chunk 2",
       [&] {
         dev.addFault({SimFaultKind::ReadFault, 0xFF, 2});
       },
       1},
      {"unplugged at chunk 2",
       [&] {
         dev.addFault({SimFaultKind::Unplug, 0xFF, 2});
       },
       1},
      {"busy cleared by an arrival at chunk 2",
       [&] {
         dev.addFault({SimFaultKind::Arrival, 0xFF, 2});
         dev.onArrival = [&] { state.session.Busy = false; };
       },
       0},
      {"not busy", [&] { state.session.Busy = false; }, 0},
      {"no adapter listed", [&] { state.listed = false; }, 0},
      // A restart request on every pass: free a few times, then attempts.
      {"restart at chunk 0 for good",
       [&] {
         dev.addFault({SimFaultKind::RepeatReply, 0xFF, 0, SimFault::kForGood});
       },
       0},
      {"restart at chunk 3 for good",
       [&] {
         dev.addFault({SimFaultKind::RepeatReply, 0xFF, 3, SimFault::kForGood});
       },
       0},
      {"reply to chunk 2 never written",
       [&] {
         dev.addFault({SimFaultKind::WriteFault, CmdIdentify, 2, SimFault::kForGood});
       },
       0},
  };
  dev.setReadBlock(CmdIdentify, Pattern(80));
  for (const Row& r : rows) {
    dev.setSilent(false);
    dev.setPlugged(true);
    // Every row starts from a fresh handle on a plugged, talking device, busy, listed, with no
    // faults or read faults counted.
    state.session.DeviceHandle = api.openPath("/dev/hidraw0");
    state.session.Busy = true;
    state.listed = true;
    state.readFaults = 0;
    dev.onArrival = nullptr;
    dev.resetLink();
    dev.clearFaults();
    r.arrange();
    std::fill(out.begin(), out.end(), 0xEE);
    const uint64_t t0 = clock.tickMs();
    // On each of these failures nothing reaches the output buffer, whose first byte keeps its
    // 0xEE.
    EXPECT_FALSE(bt().ReceiveBlock(CmdIdentify, out.data(), false)) << r.what;
    EXPECT_EQ(state.readFaults, r.readFaults) << r.what;
    EXPECT_EQ(out[0], 0xEE) << r.what;
    EXPECT_FALSE(ui.blinking);
    // Ten attempts of ten silent 150 ms reads at most.
    EXPECT_LE(clock.tickMs() - t0, 10u * (10 * 150 + 200)) << r.what;
  }
}

TEST_F(BlockTransferTest, ChunksBeyondTheReceiveBufferAreRefused) {
  // 32768 bytes fill the buffer exactly: 2048 chunks and an empty one.
  const auto full = Pattern(kReceiveBuffer, 3);
  dev.setReadBlock(CmdReadSettings, full);
  ASSERT_TRUE(bt().ReceiveBlock(CmdReadSettings, out.data(), false));
  EXPECT_EQ(out, full);
  // One byte more cannot be placed: refused, never written.
  auto over = Pattern(kReceiveBuffer + 1, 5);
  dev.setReadBlock(CmdReadSettings, over);
  std::fill(out.begin(), out.end(), 0xEE);
  // The receive fails and, as the next check shows, the first byte of the buffer keeps its 0xEE.
  EXPECT_FALSE(bt().ReceiveBlock(CmdReadSettings, out.data(), false));
  EXPECT_EQ(out[0], 0xEE);
}

TEST_F(BlockTransferTest, EndFrameClosesTheBlock) {
  const auto block = Pattern(40);
  dev.setReadBlock(CmdIdentify, block);
  dev.setEndFrame(CmdIdentify, true);
  ASSERT_TRUE(bt().ReceiveBlock(CmdIdentify, out.data(), false));
  // For 40 bytes, chunks 0 and 1 are full and the remaining 8 bytes, from offset 32, come in chunk
  // 2 under the next command code.
  const Frame end = ChunkFrame(KindEsc, CmdIdentify + 1, 2, block.data() + 32, 8);
  EXPECT_TRUE(std::equal(end.begin(), end.begin() + 16, out.begin())) << "the end frame itself is handed out";
  EXPECT_EQ(out[16], 0xEE);
}

TEST_F(BlockTransferTest, RecorderWaitsForAcceptAndShowsGroups) {
  // Two groups of 16 samples (twelve full chunks each), then an empty chunk.
  const auto stream = Pattern(2 * 192, 9);
  dev.setReadBlock(CmdRecorderData, stream);
  ASSERT_TRUE(bt().ReceiveBlock(CmdRecorderData, out.data(), true));
  EXPECT_EQ(ui.recorderCounts, (std::vector<int>{192, 192, 0}));

  // Without the accept of the command every attempt fails.
  dev.setHandler(CmdRecorderData, [](const Frame&) { return std::vector<Frame>{}; });
  EXPECT_FALSE(bt().ReceiveBlock(CmdRecorderData, out.data(), true));
  // The command goes once and then ten more times before the receive gives up: 11 in all.
  EXPECT_EQ(dev.countReceived(CmdRecorderData), 1 + 10);
}

namespace {
// Starts with two rows of four columns, headings and one empty row; setRowCount keeps existing
// cells and pads new rows with empty ones, and cells are addressed column first.
struct FakeGrid : RecorderGrid {
  std::vector<std::vector<QString>> rows = std::vector<std::vector<QString>>(2, std::vector<QString>(4));
  int rowCount() const override { return static_cast<int>(rows.size()); }
  void setRowCount(int n) override { rows.resize(static_cast<size_t>(n), std::vector<QString>(4)); }
  QString cell(int c, int r) const override { return rows[static_cast<size_t>(r)][static_cast<size_t>(c)]; }
  void setCell(int c, int r, const QString& t) override {
    rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = t;
  }
};

// Writes one 12-byte sample as three big-endian 32-bit fields: rpm, then the raw bits of voltage
// and current; rpm 3200 = 0x00000C80 gives bytes 00 00 0C 80.
void PutSample(uint8_t* p, int32_t rpm, float v, float c) {
  auto be = [](uint8_t* q, uint32_t x) {
    q[0] = x >> 24, q[1] = (x >> 16) & 0xFF, q[2] = (x >> 8) & 0xFF, q[3] = x & 0xFF;
  };
  uint32_t vb, cb;
  std::memcpy(&vb, &v, 4);
  std::memcpy(&cb, &c, 4);
  be(p, static_cast<uint32_t>(rpm));
  be(p + 4, vb);
  be(p + 8, cb);
}
}  // namespace

TEST(RecorderSamples, TwoGroupsFillRowsAndAverageOverAll) {
  FakeGrid grid;  // headings in row 0, one empty row
  // Extremes start past any sample value, so the first sample sets both minimum and maximum.
  RecorderStats stats;
  stats.currentMax = -1e9f;
  stats.rpmMin = 1'000'000;
  stats.voltageMin = stats.currentMin = 1e9f;
  uint8_t group[192];
  for (int g = 0; g < 2; ++g) {
    for (int i = 0; i < 16; ++i) {
      // Sample k has rpm k * 100, voltage k / 2 and current -k; row 3 thus shows voltage 1.50 and
      // row 2 current -2.00.
      const int k = g * 16 + i + 1;  // 1..32
      PutSample(group + 12 * i, k * 100, static_cast<float>(k) / 2, -static_cast<float>(k));
    }
    AddRecorderSamples(grid, stats, group, 192);
  }
  // 33 rows: the empty row 1 takes the first sample and 31 more are added for the other samples.
  ASSERT_EQ(grid.rowCount(), 33);
  EXPECT_EQ(grid.cell(0, 1), "1");
  EXPECT_EQ(grid.cell(0, 32), "32");
  EXPECT_EQ(grid.cell(1, 32), "3200");
  EXPECT_EQ(grid.cell(2, 3), "1.50");
  EXPECT_EQ(grid.cell(3, 2), "-2.00");
  EXPECT_EQ(stats.rpmMax, 3200);
  EXPECT_EQ(stats.rpmMin, 100);
  EXPECT_EQ(stats.rpmAvg, 1650);  // (100 + ... + 3200) / 32
  // The voltages run 0.5 to 16 in even steps, so their mean is (0.5 + 16) / 2 = 8.25.
  EXPECT_FLOAT_EQ(stats.voltageAvg, 8.25f);
  EXPECT_FLOAT_EQ(stats.currentMax, -1.0f);
  EXPECT_FLOAT_EQ(stats.currentMin, -32.0f);
  // An empty group changes nothing.
  const RecorderSummary s = AddRecorderSamples(grid, stats, group, 0);
  EXPECT_EQ(grid.rowCount(), 33);
  EXPECT_EQ(stats.rpmAvg, 1650);
  EXPECT_EQ(s.cells[0][0], "1650");
  EXPECT_EQ(s.cells[1][1], "16.00");
}
