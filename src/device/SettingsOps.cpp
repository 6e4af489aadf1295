/*
 * Each operation first handshakes with the device in a bounded retry loop and then does its block
 * transfer, turning every failure into the returned text; an empty text means success.
 * ReadSettings and WriteSettings stop trying once the link is no longer busy. FactoryDefault also
 * stops once identification is cleared, and then clears it itself and reports a failure. The UI
 * hooks are optional: a missing one is skipped, and a missing lamp query counts as lit.
 */
#include "device/SettingsOps.h"

#include <utility>

#include "device/BlockTransfer.h"
#include "device/Frames.h"
#include "device/Link.h"

using namespace frames;

SettingsOps::SettingsOps(Link& link, BlockTransfer& transfer, SettingsOpsUi ui)
    : link_(link), transfer_(transfer), ui_(std::move(ui)) {}

QString SettingsOps::ReadSettings(const QString& controller, const QString& hardware, uint8_t* block) {
  if (!connectionLit() || controller.isEmpty() || hardware.isEmpty()) return QStringLiteral("USB Error");
  if (ui_.setConnectionBlinking) ui_.setConnectionBlinking(true);
  QString error = QStringLiteral("Error.");
  // If Busy is already off, no attempt runs and "Error." is returned. A send failure ends at once.
  // A missing handshake ack pauses and tries again. Once the handshake is acked, the single block
  // transfer decides the result, with no further retry.
  for (int attempt = 0; attempt < kAttempts && link_.busy(); ++attempt) {
    link_.Pump();
    if (!link_.SendCommand(CmdHandshake)) {
      error = QStringLiteral("Connect Fail.");
      break;
    }
    if (link_.WaitAckRetry(AckHandshake) != AckOk) {
      error = QStringLiteral("Return Fail.");
      link_.WaitMs(kRetryPauseMs);
      continue;
    }
    error = transfer_.ReceiveBlock(CmdReadSettings, block, false) ? QString()
                                                                  : QStringLiteral("Get Settings Fail.");
    break;
  }
  if (ui_.setConnectionBlinking) ui_.setConnectionBlinking(false);
  return error;
}

QString SettingsOps::WriteSettings(const QString& controller, const QString& hardware,
                                   const std::function<void()>& collect, const uint8_t* block, int writeStart,
                                   int writeLength) {
  if (!connectionLit() || controller.isEmpty() || hardware.isEmpty()) return QStringLiteral("USB Error");
  QString error = QStringLiteral("Error.");
  // The widgets are collected before the loop, so this happens even when no attempt runs.
  if (collect) collect();
  for (int attempt = 0; attempt < kAttempts && link_.deviceIdentified() && link_.busy(); ++attempt) {
    link_.Pump();
    if (!link_.SendCommand(CmdHandshake)) {
      error = QStringLiteral("Connect Fail");
      break;
    }
    if (link_.WaitAckRetry(AckHandshake) == AckOk) {
      // The bar maximum is the byte count, and the dialog is closed whatever the transfer returns.
      if (ui_.openProgress) ui_.openProgress(writeLength);
      // Only the slice starting at writeStart is sent, not the whole block.
      error = transfer_.SendBlock(CmdWriteSettings, block + writeStart, kWritePostDelayMs, writeLength)
                  ? QString()
                  : QStringLiteral("Update Settings Fail.");
      if (ui_.closeProgress) ui_.closeProgress();
      break;
    }
    error = QStringLiteral("Return Fail");
    link_.WaitMs(kRetryPauseMs);
  }
  return error;
}

QString SettingsOps::FactoryDefault(int progressMax, const std::function<QString()>& reread) {
  // A run the device never accepted must not pass for a success: running
  // out of attempts and a cleared Busy or identification (a reset of the
  // device state) all leave a failure text.
  const QString cancelled = QStringLiteral("Error.");
  QString error;
  // Busy and identification are checked after the pump on every attempt, including the first. A
  // reset seen before any failure yields "Error."; after a missing ack it yields "Return Fail.".
  for (int attempt = 0;; ++attempt) {
    link_.Pump();
    if (attempt >= kAttempts || !link_.deviceIdentified() || !link_.busy()) {
      link_.setDeviceIdentified(false);
      return error.isEmpty() ? cancelled : error;
    }
    if (!connectionLit()) return QStringLiteral("USB Error");
    if (!link_.SendCommand(CmdHandshake)) return QStringLiteral("Connect Fail.");
    if (link_.WaitAckRetry(AckHandshake) == AckOk) break;
    error = QStringLiteral("Return Fail.");
  }
  // Cleared so that a failure in the second phase reports only its own text.
  error.clear();
  for (int attempt = 0;; ++attempt) {
    link_.Pump();
    if (attempt >= kAttempts || !link_.deviceIdentified() || !link_.busy()) {
      link_.setDeviceIdentified(false);
      return error.isEmpty() ? cancelled : error;
    }
    // The restore command is acked with ReplyAccept, not with the handshake ack.
    if (!link_.SendCommand(CmdFactoryDefault)) return QStringLiteral("SendCommand Fail.");
    if (link_.WaitAckRetry(ReplyAccept) == AckOk) break;
    error = QStringLiteral("Return Fail.");
  }
  if (ui_.openProgress) ui_.openProgress(progressMax);
  // Without a reread callback, the accepted restore counts as success.
  error = reread ? reread() : QString();
  if (ui_.closeProgress) ui_.closeProgress();
  return error;
}
