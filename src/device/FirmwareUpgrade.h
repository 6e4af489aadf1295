#pragma once
// One firmware upgrade of the connected device: confirm the device, fetch
// the package of the chosen version from the parameter database, decode it
// and send its two images in two stages (CmdFirmwarePart1, then
// CmdFirmwarePart2) with their handshake windows. The owner supplies the
// lamp, the re-identification, the progress dialog and the message log, so
// the window and a benchmark run the same steps.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "device/FirmwarePackage.h"

class Link;
class BlockTransfer;

struct FirmwareUpgradeUi {
  // The connection lamp is lit.
  std::function<bool()> connectionLit;
  // Re-identifies and demands the same controller and hardware; "" or the
  // error text.
  std::function<QString()> confirmDevice;
  // The device's ID block as the last identification left it.
  std::function<std::array<uint8_t, 16>()> idBlock;
  // Puts the progress message at the top of the message log.
  std::function<void(const QString&)> report;
  // The lang.ini text of "upgrade_drive".
  std::function<QString()> driveText;
  std::function<void(int)> openProgress;
  std::function<void()> closeProgress;
};

struct FirmwareUpgradeRequest {
  QString databaseFile;
  // The identity as the device sent it (bound to the query) and as text.
  QByteArray controllerBytes, hardwareBytes;
  QString controller, hardware;
  QString version;       // bootloader_version of the wanted row
  QString channelLabel;  // "0" for the single device
  std::optional<firmware::PackageKeys> keys;
};

class FirmwareUpgrade {
 public:
  FirmwareUpgrade(Link& link, BlockTransfer& transfer, FirmwareUpgradeUi ui);

  // Returns "" on success or the error text.
  QString Run(const FirmwareUpgradeRequest& request);

  static constexpr unsigned kHandshakeWindowMs = 5000;
  static constexpr int kStage1Attempts = 20;
  static constexpr int kStage2Attempts = 10;
  static constexpr unsigned kStage1PauseMs = 50;
  static constexpr unsigned kPostDelayMs = 2500;

 private:
  // Handshakes for up to kHandshakeWindowMs until one is answered.
  bool HandshakeWindow();
  // After an image whose last chunk the device did not accept: the adapter
  // is still there and the device answers one handshake.
  bool CameBack();
  // The package row; "" or the error text.
  QString FetchPackage(const FirmwareUpgradeRequest& request, QByteArray* version, QByteArray* package);
  QString Transfer(const QByteArray& image1, const QByteArray& image2);

  Link& link_;
  BlockTransfer& transfer_;
  FirmwareUpgradeUi ui_;
};
