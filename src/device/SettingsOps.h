#pragma once
// Reading, writing and restoring the device's settings block over the link:
// the retry loops around the handshake, the block transfers and their error
// texts. The owner supplies the connection lamp, the progress dialog and the
// collection of the widgets, so the window and a benchmark run the same
// loops.
#include <QString>
#include <cstdint>
#include <functional>

class Link;
class BlockTransfer;

struct SettingsOpsUi {
  // The connection lamp is lit: an identified device with the link on.
  std::function<bool()> connectionLit;
  // The connection lamp blinks while the block is read.
  std::function<void(bool)> setConnectionBlinking;
  // Opens a fresh progress dialog with the given bar maximum / frees it.
  std::function<void(int)> openProgress;
  std::function<void()> closeProgress;
};

class SettingsOps {
 public:
  SettingsOps(Link& link, BlockTransfer& transfer, SettingsOpsUi ui);

  static constexpr int kAttempts = 10;
  static constexpr unsigned kRetryPauseMs = 50;
  static constexpr unsigned kWritePostDelayMs = 500;

  // Reads the whole block into block (32768 bytes). The caller holds Busy.
  // Returns "" or the error text.
  QString ReadSettings(const QString& controller, const QString& hardware, uint8_t* block);

  // collect() puts the widgets into block first; then bytes
  // [writeStart, writeStart + writeLength) are sent. The caller holds Busy.
  QString WriteSettings(const QString& controller, const QString& hardware,
                        const std::function<void()>& collect, const uint8_t* block, int writeStart,
                        int writeLength);

  // Asks the device to restore its defaults; once it accepted, opens the
  // progress dialog with progressMax and returns what reread() returns (the
  // re-read and its display). A run that ends without the device's accept,
  // also one cancelled by a reset of the device state, is a failure.
  QString FactoryDefault(int progressMax, const std::function<QString()>& reread);

 private:
  bool connectionLit() const { return !ui_.connectionLit || ui_.connectionLit(); }
  Link& link_;
  BlockTransfer& transfer_;
  SettingsOpsUi ui_;
};
