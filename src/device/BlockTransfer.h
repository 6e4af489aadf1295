#pragma once
// Blocks larger than one frame travel as numbered 16-byte chunks, each
// answered by an accept or a repeat reply. A transfer stops when the
// owner's Busy flag is cleared: that is how an operation is cancelled.
#include <QString>
#include <cstdint>
#include <vector>

#include "device/Link.h"

// What a transfer shows while it runs. The window maps it to its progress
// dialog, its work lamp and the recorder grids; the defaults show nothing.
class TransferUi {
 public:
  virtual ~TransferUi() = default;
  virtual void setWorkLampBlinking(bool /*on*/) {}
  // The LCD program box kind is chosen: it does not accept the last chunk.
  virtual bool lcdProgramBoxMode() const { return false; }
  virtual bool progressOpen() const { return false; }
  virtual int progressValue() const { return 0; }
  virtual int progressMaximum() const { return 0; }
  virtual void setProgressValue(int /*value*/) {}
  virtual void raiseProgress() {}  // bring the dialog to the front
  virtual void repaintProgress() {}
  // Whole recorder samples received (count bytes, a multiple of 12 or not).
  virtual void recorderSamples(const uint8_t* /*data*/, int /*count*/) {}
  virtual void debugString(const QString& /*text*/) {}
};

class BlockTransfer {
 public:
  explicit BlockTransfer(Link& link, TransferUi* ui = nullptr);

  // Sends length bytes of block as chunks of code; waits postDelayMs once
  // after success. Needs Busy and DeviceIdentified; a failure clears
  // DeviceIdentified.
  bool SendBlock(uint8_t code, const uint8_t* block, unsigned postDelayMs, int length);
  // The device accepted the last chunk of the last SendBlock. The LCD
  // program box never does: its SendBlock succeeds once the chunk is
  // written, and only the box coming back tells that the block arrived.
  bool lastChunkAccepted() const { return lastChunkAccepted_; }
  // Asks for a block with code and collects it into out (kReceiveBuffer
  // bytes). waitFirst waits for an accept of the command before the chunks.
  bool ReceiveBlock(uint8_t code, uint8_t* out, bool waitFirst);

  static constexpr int kSendAttempts = 20;
  static constexpr int kReceiveAttempts = 10;
  static constexpr int kSilentReads = 10;
  // Restarts in a row without an attempt counted (asked for by the device,
  // or after a failed reply write), each reaching no further chunk.
  static constexpr int kFreeRestarts = 3;

 private:
  Link& link_;
  TransferUi defaultUi_;
  TransferUi* ui_;
  std::vector<uint8_t> buffer_;
  bool lastChunkAccepted_ = false;
};

// One 12-byte record of CmdRecorderData, big-endian on the wire.
struct RecorderRecord {
  int32_t rpm = 0;
  float voltage = 0;
  float current = 0;
};
constexpr int kRecorderRecordSize = 12;
RecorderRecord DecodeRecorderRecord(const uint8_t* bytes);

// The recorder statistics; while samples are added the averages hold sums.
struct RecorderStats {
  int rpmAvg = 0, rpmMax = 0, rpmMin = 0;
  float voltageAvg = 0, voltageMax = 0, voltageMin = 0;
  float currentAvg = 0, currentMax = 0, currentMin = 0;
};

// The sample grid as the recorder shows it: row 0 holds headings, one row
// per sample below.
class RecorderGrid {
 public:
  virtual ~RecorderGrid() = default;
  virtual int rowCount() const = 0;
  virtual void setRowCount(int rows) = 0;
  virtual QString cell(int column, int row) const = 0;
  virtual void setCell(int column, int row, const QString& text) = 0;
  virtual void sampleAdded() {}  // repaint the plot, serve events
};

// Appends the whole samples of data[0..count) to the grid and updates the
// statistics (averages over every sample row of the grid). Returns the new
// statistics grid texts, row 1..3 (RPM, voltage, current) x column 1..3
// (average, maximum, minimum).
struct RecorderSummary {
  QString cells[3][3];
};
RecorderSummary AddRecorderSamples(RecorderGrid& grid, RecorderStats& stats, const uint8_t* data, int count);
