#pragma once
// Simulated devices with an identity and a settings memory: one per layout
// family, the motor checker, the LCD program box and the channel module.
// Each answers identification with its own texts, keeps a settings block per
// mode in the size of its layout, restores its factory block on request and
// lets tests look into its memory.
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/Identification.h"
#include "sim/SimDevice.h"

enum class PersonaKind {
  AirplaneTableA,  // "AIRPLANE" / "AP-H1" / "1.02"
  AirplaneTableB,  // "AIRPLANE_PID_V2" / "AP-H2" / "2.10"
  CarLarge,        // "CAR_ESC" / "VQ45-SD-01" / "3.1.0"
  V4,              // "Calvoren_V4" / "CV4-HW1" / "4.2"
  Standard,        // "BOAT_ESC" / "BT-200" / "1.5"
  MotorChecker,    // "MOTOR_CHECKER" / "MC-1" / "1.0"
  LcdProgramBox,   // "PROGRAMECARD" / "QEVHarLINKV1.0" / "2.0"
  ChannelModule,   // "VQ_VORTELIN_HUB" / "VT-8CH" / "1.3", shows "1.3.7"
};

class Persona : public SimDeviceModel {
 public:
  explicit Persona(PersonaKind kind);

  // Plugs the persona into a simulated adapter (model and device kinds).
  void attach(SimDevice& device);

  PersonaKind kind() const { return kind_; }
  const QString& controller() const { return controller_; }
  const QString& hardware() const { return hardware_; }
  const QString& firmware() const { return firmware_; }
  // The version the next identification reports.
  void setFirmware(const QString& version) { firmware_ = version; }
  // The text the device shows instead of its firmware (channel module only).
  const QString& displayVersion() const { return display_; }
  const std::array<uint8_t, 16>& blockA() const { return blockA_; }
  const std::array<uint8_t, 16>& blockB() const { return blockB_; }
  frames::DeviceKind deviceKind() const { return deviceKind_; }
  DeviceFamily family() const { return FamilyOf(controller_, hardware_); }
  BlockLayout layout() const { return LayoutOf(family()); }

  // ---- settings memory
  // Bytes a read of the running mode sends (the whole memory of a mode).
  int blockSize() const { return blockSize_; }
  // Bytes a read of a chosen mode sends.
  int modeReadSize() const { return modeReadSize_; }
  int modeCount() const { return static_cast<int>(modes_.size()); }
  int currentMode() const { return current_; }
  std::vector<uint8_t>& block(int mode) { return modes_.at(mode); }
  const std::vector<uint8_t>& block(int mode) const { return modes_.at(mode); }
  const std::vector<uint8_t>& factoryBlock(int mode) const { return factory_.at(mode); }
  // Item count and highest option index of item i as the device states them.
  int itemCount() const { return itemCount_; }

  // ---- behaviour switches
  bool acceptsDefault = true;  // answers the factory-default command

  // ---- what happened
  int identifies = 0;
  int reads = 0;
  std::vector<uint8_t> readModes;  // mode byte of each settings read (0xFF = current)
  int writes = 0;
  int defaults = 0;
  int linkModeCalls = 0;
  uint8_t lastLinkMode = 0;
  uint8_t lastLinkSub = 0;

  // SimDeviceModel
  std::optional<std::vector<uint8_t>> readBlock(uint8_t code, const frames::Frame& request) override;
  void blockWritten(uint8_t code, const std::vector<uint8_t>& block) override;
  std::optional<std::vector<frames::Frame>> command(uint8_t code, const frames::Frame& request) override;

  // The 80-byte identification answer.
  std::vector<uint8_t> identReply() const;

 private:
  int modeOf(const frames::Frame& request) const;
  void fillFactory();

  PersonaKind kind_;
  QString controller_, hardware_, firmware_, display_;
  std::array<uint8_t, 16> blockA_{}, blockB_{};
  frames::DeviceKind deviceKind_ = frames::KindEsc;
  int blockSize_ = 0;
  int modeReadSize_ = 0;
  int itemCount_ = 0;
  int current_ = 0;
  std::vector<std::vector<uint8_t>> modes_;
  std::vector<std::vector<uint8_t>> factory_;
};

const char* PersonaName(PersonaKind kind);
