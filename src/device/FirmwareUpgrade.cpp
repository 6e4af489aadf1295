/*
 * Runs one firmware upgrade as a fixed sequence. Run checks the lamp, the identity texts and the
 * keys, opens a handshake window and re-confirms the device. It then fetches the package row,
 * decrypts and decodes it into two images, masks them for the families that need it and hands them
 * to Transfer. Transfer sends image 1 under CmdFirmwarePart1, waits out a second handshake window,
 * then sends image 2 under CmdFirmwarePart2. Every wait pumps the link, so the busy flag and the
 * identification are checked again after waits, and ProgressCloser closes the dialog on every
 * return.
 */
#include "device/FirmwareUpgrade.h"

#include <sqlite3.h>

#include <QLoggingCategory>
#include <utility>

#include "app/Clock.h"
#include "device/BlockTransfer.h"
#include "device/Frames.h"
#include "device/Link.h"
#include "device/ParamDatabase.h"

Q_LOGGING_CATEGORY(lcUpgrade, "escdesk.upgrade")

using namespace frames;

namespace {

// Frees the progress dialog on every way out of a run.
class ProgressCloser {
 public:
  // Holds a reference, not a copy, so the callback object (Run passes ui_.closeProgress) must
  // outlive the closer.
  explicit ProgressCloser(const std::function<void()>& close) : close_(close) {}
  ~ProgressCloser() {
    // An empty callback is skipped, so a caller without a progress dialog runs the same path.
    if (close_) close_();
  }
  ProgressCloser(const ProgressCloser&) = delete;
  ProgressCloser& operator=(const ProgressCloser&) = delete;

 private:
  const std::function<void()>& close_;
};

}  // namespace

FirmwareUpgrade::FirmwareUpgrade(Link& link, BlockTransfer& transfer, FirmwareUpgradeUi ui)
    : link_(link), transfer_(transfer), ui_(std::move(ui)) {}

// Repeats handshake and acknowledgement until one returns AckOk (true). It returns false when the
// link stops being busy or when more than kHandshakeWindowMs have passed on the link's clock.
bool FirmwareUpgrade::HandshakeWindow() {
  Clock& clock = link_.clock();
  const uint64_t start = clock.tickMs();
  while (clock.tickMs() - start <= kHandshakeWindowMs) {
    link_.Pump();
    // A cancel need not sit out the window: the caller checks the flags
    // right after it.
    if (!link_.busy()) return false;
    if (link_.SendCommand(CmdHandshake)) {
      if (link_.WaitAck(AckHandshake) == AckOk) return true;
    } else {
      // Nothing could be written (adapter gone): let time pass so the
      // window ends.
      link_.WaitMs(50);
    }
  }
  return false;
}

// Pumps first so a pending removal or reset is seen. True only when the adapter is listed, a
// device is open, one handshake is answered and the device is still identified and busy after that
// wait.
bool FirmwareUpgrade::CameBack() {
  link_.Pump();
  if (!link_.adapterListed() || !link_.device()) return false;
  const bool answered = link_.SendCommand(CmdHandshake) && link_.WaitAck(AckHandshake) == AckOk;
  return answered && link_.deviceIdentified() && link_.busy();
}

// Binds hardware, controller and version to parameters 1, 2 and 3. SQLITE_DONE on the first step
// means no matching row, and any other non-row code means a failed query. Only the first row is
// read: column 0 is the stored version, column 1 the package.
QString FirmwareUpgrade::FetchPackage(const FirmwareUpgradeRequest& r, QByteArray* version,
                                      QByteArray* package) {
  paramdb::Database db;
  if (!db.open(r.databaseFile)) return QStringLiteral("Open Database Fail.");
  paramdb::Statement query(db, paramdb::kPackageQuery);
  if (!query.isValid()) return QStringLiteral("SQL parse Error.");
  query.bindText(1, r.hardwareBytes);
  query.bindText(2, r.controllerBytes);
  query.bindText(3, r.version.toUtf8());
  const int rc = query.stepResult();
  if (rc == SQLITE_DONE) return QStringLiteral("Program not found.");
  if (rc != SQLITE_ROW) return QStringLiteral("Execute Query Fail.");
  *version = query.columnText(0);
  *package = query.columnBlob(1);
  return QString();
}

QString FirmwareUpgrade::Run(const FirmwareUpgradeRequest& r) {
  ProgressCloser closer(ui_.closeProgress);
  // A missing connectionLit callback counts as lit, and empty controller or hardware text is
  // treated like no connection.
  if ((ui_.connectionLit && !ui_.connectionLit()) || r.controller.isEmpty() || r.hardware.isEmpty())
    return QStringLiteral("USB Error");
  // The key material comes from the settings; without it no package can be
  // read, so nothing is sent at all.
  if (!r.keys) {
    qCWarning(lcUpgrade) << "package key settings missing or malformed";
    return QStringLiteral("Key Error.");
  }

  // Its outcome does not stop the run; confirmDevice below decides whether the device is still the
  // requested one.
  HandshakeWindow();
  if (ui_.confirmDevice) {
    const QString confirm = ui_.confirmDevice();
    // Any non-empty text from confirmDevice ends the run as "ESC Error.", and that text itself is
    // not passed on.
    if (!confirm.isEmpty()) return QStringLiteral("ESC Error.");
  }

  link_.Pump();
  QByteArray version, package;
  const QString fetch = FetchPackage(r, &version, &package);
  if (!fetch.isEmpty()) return fetch;

  const QString shown = firmware::DisplayVersion(QString::fromUtf8(version));
  const QString drive = ui_.driveText ? ui_.driveText() : QStringLiteral("upgrade_drive");
  // Example: a stored version "1.2A" shows as "1.2", so the line reads "upgrade_drive(Version
  // 1.2)...", and on channel "2" it becomes "2: upgrade_drive(Version 1.2)...".
  const QString message = drive + QStringLiteral("(Version ") + shown + QStringLiteral(")...");
  if (ui_.report)
    ui_.report(r.channelLabel == QLatin1String("0") ? message
                                                    : r.channelLabel + QStringLiteral(": ") + message);

  // The plaintext is as long as the package, and the key text is built from that length and the
  // version exactly as stored.
  QByteArray plain(package.size(), '\0');
  const QByteArray keyText = firmware::PackageKeyText(package.size(), version);
  if (!firmware::DecryptPackage(*r.keys, keyText, reinterpret_cast<const uint8_t*>(package.constData()),
                                static_cast<unsigned long>(package.size()),
                                reinterpret_cast<uint8_t*>(plain.data()))) {
    qCWarning(lcUpgrade) << "package decryption failed";
    return QStringLiteral("Error.");
  }
  package.clear();

  // The pump keeps the link serviced during the CR LF pass; the plaintext is dropped as soon as
  // the images exist.
  firmware::DecodedPackage images = firmware::DecodePlainPackage(plain, [this] { link_.Pump(); });
  plain.clear();
  if (!images.error.isEmpty()) return images.error;

  if (firmware::IsMaskedDevice(r.controller, r.hardware)) {
    // Without an idBlock callback the mask is built over a zeroed ID block.
    const std::array<uint8_t, 16> id = ui_.idBlock ? ui_.idBlock() : std::array<uint8_t, 16>{};
    const std::array<uint8_t, 16> mask = firmware::BuildDeviceMask(*r.keys, id.data());
    firmware::ApplyDeviceMask(images.image1, mask);
    firmware::ApplyDeviceMask(images.image2, mask);
  }

  // The dialog's maximum is the byte total of both images, e.g. 40000 + 24000 = 64000.
  if (ui_.openProgress) ui_.openProgress(static_cast<int>(images.image1.size() + images.image2.size()));
  return Transfer(images.image1, images.image2);
}

// Each stage retries only on a failed handshake acknowledgement, recording "Return Error."; a
// failed write or block send returns at once. Losing the identification or busy flag ends a stage
// with the error recorded so far, which is "Error." when no attempt got that far.
QString FirmwareUpgrade::Transfer(const QByteArray& image1, const QByteArray& image2) {
  QString error = QStringLiteral("Error.");
  bool part1Sent = false;
  for (int attempt = 1; attempt <= kStage1Attempts; ++attempt) {
    link_.Pump();
    link_.WaitMs(kStage1PauseMs);
    if (!link_.deviceIdentified() || !link_.busy()) break;
    if (!link_.SendCommand(CmdHandshake)) return QStringLiteral("Connect Error.");
    if (link_.WaitAckRetry(AckHandshake) != AckOk) {
      error = QStringLiteral("Return Error.");
      continue;
    }
    if (!transfer_.SendBlock(CmdFirmwarePart1, reinterpret_cast<const uint8_t*>(image1.constData()),
                             kPostDelayMs, static_cast<int>(image1.size())))
      return QStringLiteral("Communicate Error.");
    part1Sent = true;
    break;
  }
  if (!part1Sent) return error;

  // Stage 2 starts only after this window, and unlike stage 1 it has no pause before each of its
  // 10 attempts.
  HandshakeWindow();

  for (int attempt = 1; attempt <= kStage2Attempts; ++attempt) {
    link_.Pump();
    if (!link_.deviceIdentified() || !link_.busy()) break;
    if (!link_.SendCommand(CmdHandshake)) return QStringLiteral("Connect Error.");
    if (link_.WaitAckRetry(AckHandshake) != AckOk) {
      error = QStringLiteral("Return Error.");
      continue;
    }
    if (!transfer_.SendBlock(CmdFirmwarePart2, reinterpret_cast<const uint8_t*>(image2.constData()),
                             kPostDelayMs, static_cast<int>(image2.size())))
      return QStringLiteral("Program Error.");
    // A reset of the device state while the last chunk was answered (or
    // during the post-delay) cancelled the upgrade: it is no success.
    if (!link_.deviceIdentified() || !link_.busy()) return error;
    // When the block layer reports the last chunk as not accepted, success still counts if the
    // device answers a fresh handshake.
    if (!transfer_.lastChunkAccepted() && !CameBack()) {
      qCWarning(lcUpgrade) << "the device did not come back after image 2; its end may not have arrived";
      return QStringLiteral("Error.");
    }
    return QString();
  }
  // Reached when every stage-2 acknowledgement failed or the device was lost before sending.
  return error;
}
