/*
 * Moves blocks over the link as numbered 16-byte chunks. SendBlock writes each chunk and waits for
 * an accept before the next one, retrying a chunk up to kSendAttempts times. ReceiveBlock sends
 * the command, collects the chunks in order into a zeroed buffer and answers each one with an
 * accept or a repeat. Both blink the work lamp and move the progress dialog through TransferUi,
 * and both stop once the link's busy flag is cleared. The recorder helpers decode 12-byte records
 * into a grid and keep running statistics.
 */
#include "device/BlockTransfer.h"

#include <algorithm>
#include <cstring>

#include "app/Clock.h"

using namespace frames;

BlockTransfer::BlockTransfer(Link& link, TransferUi* ui)
    : link_(link), ui_(ui ? ui : &defaultUi_), buffer_(kReceiveBuffer) {}

bool BlockTransfer::SendBlock(uint8_t code, const uint8_t* block, unsigned postDelayMs, int length) {
  Clock& clock = link_.clock();
  ui_->setWorkLampBlinking(true);
  int attempts = 0;
  int index = 0;
  bool result = false;
  lastChunkAccepted_ = false;
  uint64_t attemptStart = clock.tickMs();
  // Chunk sizes for some lengths: 40 bytes go as 16, 16 and 8. 32 bytes go as 16, 16 and then an
  // empty chunk, because only a chunk shorter than 16 ends the block. 0 bytes go as one empty
  // chunk.
  length = std::max(length, 0);
  for (;;) {
    link_.Pump();
    // Every failure leaves through here and clears DeviceIdentified: Busy cancelled, the device
    // lost, or the 20th failed try of one chunk. Successes leave the loop further down.
    if (attempts >= kSendAttempts || !link_.deviceIdentified() || !link_.busy()) {
      link_.setDeviceIdentified(false);
      break;
    }
    if (attempts > 0) {
      const uint64_t elapsed = clock.tickMs() - attemptStart;
      // Retries of a chunk are spaced at least 150 ms apart, counted from the start of the
      // previous try.
      if (elapsed < 150) clock.waitMs(static_cast<unsigned>(150 - elapsed));
    }
    attemptStart = clock.tickMs();
    const int n = std::min(16, length - 16 * index);
    const bool lastChunk = n < 16;
    const bool lcd = ui_->lcdProgramBoxMode();
    if (lcd && lastChunk) ui_->raiseProgress();
    if (ui_->progressOpen()) {
      if (ui_->progressValue() + n <= ui_->progressMaximum()) ui_->setProgressValue(ui_->progressValue() + n);
      ui_->repaintProgress();
    }
    const Frame f = ChunkFrame(link_.kind(), code, static_cast<uint16_t>(index), block + 16 * index,
                               static_cast<size_t>(n));
    link_.WaitMs(10);
    if (!link_.WriteFrame(f)) {
      ++attempts;
      continue;
    }
    // The LCD program box sends no accept for the last chunk, so writing it counts as success and
    // lastChunkAccepted_ stays false.
    if (lcd && lastChunk) {
      result = true;
      break;
    }
    if (link_.WaitAckRetry(ReplyAccept) != AckOk) {
      ui_->debugString(QStringLiteral("Recv Error"));
      ++attempts;
      continue;
    }
    if (lastChunk) {
      result = true;
      lastChunkAccepted_ = true;
      break;
    }
    // Attempts are counted per chunk: each accepted chunk starts the count again.
    attempts = 0;
    ++index;
  }
  if (result && postDelayMs > 0) link_.WaitMs(postDelayMs);
  ui_->setWorkLampBlinking(false);
  return result;
}

bool BlockTransfer::ReceiveBlock(uint8_t code, uint8_t* out, bool waitFirst) {
  std::fill(buffer_.begin(), buffer_.end(), 0);
  uint8_t* buf = buffer_.data();
  ui_->setWorkLampBlinking(true);
  bool result = false;
  int attempts = 0;
  const bool recorder = code == CmdRecorderData;
  const DeviceKind kind = link_.kind();
  // A restart asked for by the device, or after a reply that could not be
  // written, costs no attempt; one that comes on every pass would keep the
  // read going for ever. Restarts that brought no chunk beyond the furthest
  // pass so far are free only a few times in a row.
  int furthest = 0;
  int idleRestarts = 0;
  // Example: restarts that reach chunk 0 three times in a row are free. The fourth restart with no
  // new chunk costs an attempt, and so does each one after it, until a restart gets past furthest.
  auto restartWithoutAttempt = [&](int reached) {
    if (reached > furthest) {
      furthest = reached;
      idleRestarts = 0;
    } else if (++idleRestarts > kFreeRestarts) {
      ++attempts;
    }
  };

  while (!result) {
    link_.Pump();
    if (attempts >= kReceiveAttempts || !link_.busy()) break;
    int expected = 0;
    int byteCount = 0;
    // A command that cannot be written at all (adapter gone, none listed)
    // must not spin here for ever: it uses up an attempt.
    if (!link_.SendCommand(code)) {
      ++attempts;
      continue;
    }
    if (waitFirst && link_.WaitAckRetry(ReplyAccept) != AckOk) {
      ++attempts;
      continue;
    }
    int silent = 0;
    // Before the first chunk there is nothing to accept; asking again is
    // the only useful reply.
    uint8_t lastReply = ReplyRepeat;
    for (;;) {
      link_.Pump();
      if (ui_->progressOpen()) {
        if (byteCount <= ui_->progressMaximum()) ui_->setProgressValue(byteCount);
        ui_->repaintProgress();
      }
      if (silent >= kSilentReads || !link_.busy()) {
        ++attempts;
        break;
      }
      uint8_t frame[kMaxFrame] = {};
      size_t frameLength = 0;
      if (!link_.ReadFrame(frame, 150, &frameLength)) {
        ++silent;
        // After every third silent 150 ms read, the last reply is sent again. If that write fails,
        // the block restarts.
        if (silent % 3 == 0 && !link_.SendCommand(lastReply)) {
          restartWithoutAttempt(expected);
          break;
        }
        continue;
      }
      if (IsShortFrame(frame, kind, ReplyRepeat)) {
        ++silent;
        restartWithoutAttempt(expected);
        break;  // the device restarts the block
      }
      int n = 0;
      const ChunkView chunk = ParseChunk(frame, frameLength, kind, code);
      // The end frame carries the command code plus one. It is parsed only when the frame is not a
      // chunk of the code.
      const ChunkView end = chunk.valid ? ChunkView{} : ParseChunk(frame, frameLength, kind, code + 1);
      if (chunk.valid && chunk.index == expected) {
        n = chunk.n;
        // A chunk must land inside the receive buffer; the recorder's ring
        // always does.
        const size_t offset = recorder ? 16u * (chunk.index % kRecorderSlots) : 16u * chunk.index;
        if (offset + chunk.n <= kReceiveBuffer) {
          silent = 0;
          lastReply = ReplyAccept;
          std::memcpy(buf + offset, chunk.data, chunk.n);
          byteCount += chunk.n;
          ++expected;
        } else {
          ++silent;
          lastReply = ReplyRepeat;
        }
      } else if (end.valid && end.index == expected) {
        // When the end frame arrives, its first 16 bytes become out, not the buffer.
        std::memcpy(out, frame, 16);
        result = true;
        break;
      } else {
        // For any other frame, byte 2 is taken as its length. The raised silent count keeps such a
        // frame from ending the block or flushing samples.
        n = frame[2];
        ++silent;
        lastReply = ReplyRepeat;
      }
      if (!link_.SendCommand(lastReply)) {
        restartWithoutAttempt(expected);
        break;
      }
      // The recorder hands over its samples when the ring is full or a short chunk arrives.
      // byteCount then restarts at 0.
      if (recorder && (byteCount == kRecorderSlots * 16 || n < 16) && silent == 0) {
        ui_->recorderSamples(buf, byteCount);
        byteCount = 0;
      }
      // Only an accepted chunk shorter than 16 ends the block. For example, 40 bytes arrive as 16,
      // 16 and 8, and the block finishes with byteCount 40.
      if (n < 16 && silent == 0) {
        std::memcpy(out, buf, static_cast<size_t>(byteCount));
        result = true;
        break;
      }
    }
  }
  ui_->setWorkLampBlinking(false);
  return result;
}

RecorderRecord DecodeRecorderRecord(const uint8_t* b) {
  // Each field is four big-endian bytes: rpm at 0, voltage at 4 and current at 8. The two floats
  // are their bit patterns copied into float.
  auto be32 = [](const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
  };
  RecorderRecord s;
  s.rpm = static_cast<int32_t>(be32(b));
  const uint32_t v = be32(b + 4), c = be32(b + 8);
  std::memcpy(&s.voltage, &v, 4);
  std::memcpy(&s.current, &c, 4);
  return s;
}

RecorderSummary AddRecorderSamples(RecorderGrid& grid, RecorderStats& s, const uint8_t* data, int count) {
  // Row 0 holds headings, so r counts the rows below it. Multiplying by r turns the stored
  // averages back into sums.
  const int r = grid.rowCount() - 1;
  s.rpmAvg *= r;
  s.voltageAvg *= static_cast<float>(r);
  s.currentAvg *= static_cast<float>(r);
  // An empty first cell in the last row means that row is unused, so the first new sample goes
  // there instead of into a new row.
  int m = grid.cell(0, r).isEmpty() ? r : r + 1;
  // Only whole 12-byte records are added: a count of 30 adds two records and ignores 6 bytes.
  for (int at = 0; at + kRecorderRecordSize <= count; at += kRecorderRecordSize) {
    const RecorderRecord x = DecodeRecorderRecord(data + at);
    grid.setRowCount(m + 1);
    grid.setCell(0, m, QString::number(m));
    grid.setCell(1, m, QString::number(x.rpm));
    grid.setCell(2, m, QString::number(x.voltage, 'f', 2));
    grid.setCell(3, m, QString::number(x.current, 'f', 2));
    grid.sampleAdded();
    if (x.rpm > s.rpmMax) s.rpmMax = x.rpm;
    if (x.rpm < s.rpmMin) s.rpmMin = x.rpm;
    s.rpmAvg += x.rpm;
    if (x.voltage > s.voltageMax) s.voltageMax = x.voltage;
    if (x.voltage < s.voltageMin) s.voltageMin = x.voltage;
    s.voltageAvg += x.voltage;
    if (x.current > s.currentMax) s.currentMax = x.current;
    if (x.current < s.currentMin) s.currentMin = x.current;
    s.currentAvg += x.current;
    ++m;
  }
  // Example: 3 sample rows averaging 100 rpm give a sum of 300. Adding samples of 110 and 130
  // makes m 6 and rows 5, so rpmAvg = 540 / 5 = 108, using integer division.
  const int rows = m - 1;
  if (rows > 0) {
    s.rpmAvg /= rows;
    s.voltageAvg /= static_cast<float>(rows);
    s.currentAvg /= static_cast<float>(rows);
  }
  RecorderSummary out;
  auto f2 = [](float v) { return QString::number(v, 'f', 2); };
  out.cells[0][0] = QString::number(s.rpmAvg);
  out.cells[0][1] = QString::number(s.rpmMax);
  out.cells[0][2] = QString::number(s.rpmMin);
  out.cells[1][0] = f2(s.voltageAvg);
  out.cells[1][1] = f2(s.voltageMax);
  out.cells[1][2] = f2(s.voltageMin);
  out.cells[2][0] = f2(s.currentAvg);
  out.cells[2][1] = f2(s.currentMax);
  out.cells[2][2] = f2(s.currentMin);
  return out;
}
