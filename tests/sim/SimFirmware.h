#pragma once
// The device side of a firmware upgrade, laid over a persona: it takes
// image 1 (CmdFirmwarePart1) and image 2 (CmdFirmwarePart2) as blocks,
// goes silent while it writes each one, and after image 2 comes back
// reporting the new firmware version. Faults are scripted per stage:
// handshakes left unanswered before part 1, no return after part 1; failed
// chunks and unplugging go through SimDevice's faults on codes 12 and 4.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "sim/SimDevice.h"

class SimFirmware : public SimDeviceModel {
 public:
  // inner answers everything that is not the upgrade (identity, settings).
  SimFirmware(VirtualClock& clock, SimDeviceModel& inner) : clock_(clock), inner_(inner) {}

  // Takes the device's model slot; call after the persona's attach.
  void attach(SimDevice& device) { device.setModel(this); }

  // ---- behaviour
  QString newFirmware;            // reported once image 2 is in; empty: unchanged
  unsigned silenceMs = 1500;      // no answer while an image is written
  int unansweredBeforePart1 = 0;  // handshakes ignored after the confirming identification
  bool returnsAfterPart1 = true;  // false: silent for good once image 1 is in
  // Run at the first handshake the device hears once image 2 is in (the
  // PC asking whether it came back), before it answers.
  std::function<void()> onBackAfterPart2;

  // ---- what happened
  std::vector<QByteArray> images1, images2;  // every whole image received
  int handshakesIgnored = 0;

  // SimDeviceModel
  std::optional<std::vector<uint8_t>> readBlock(uint8_t code, const frames::Frame& request) override;
  void blockWritten(uint8_t code, const std::vector<uint8_t>& block) override;
  std::optional<std::vector<frames::Frame>> command(uint8_t code, const frames::Frame& request) override;
  std::vector<Report> rawReport(const Report& report) override { return inner_.rawReport(report); }

 private:
  VirtualClock& clock_;
  SimDeviceModel& inner_;
  bool silent() const;
  uint64_t silentUntil_ = 0;
  bool gone_ = false;  // no return after part 1
  int ignoreLeft_ = 0;
  bool askedBack_ = false;
};
