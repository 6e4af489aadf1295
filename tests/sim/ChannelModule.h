#pragma once
// The simulated channel module with up to eight ESCs behind it. The module
// is a persona of its own (identity, link mode); each channel is empty or
// holds an ESC persona with its own identity, settings memory and the four
// Modbus registers of the channel page.
//
// Routing by frame head, as the module does it in each mode:
//   - the channel poll and the channel select go to the module when sent
//     with its scan head: 0xA8 in UART->ESC, the parameter mode and the
//     plain mode, 0xA6 in the two CAN modes;
//   - frames with the device head of the mode (0xA5 in UART->ESC and
//     CAN->ESC, 0xA6 in CAN) go to the ESC of the selected channel;
//   - any other 0xA8 frame, and 0xA6 in the CAN modes while no channel is
//     selected, go to the module itself;
//   - everything else is not answered.
// The module learns its mode from the link-mode command, as the real one.
// Raw reports (the channel page's Modbus requests) go to the selected
// channel's ESC; a channel that holds nothing never answers.
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "device/Frames.h"
#include "sim/Personas.h"
#include "sim/SimDevice.h"

enum class ModuleMode { Plain, UartEsc, Can, CanEsc, Settings };

// Faults one Modbus reply of a channel's ESC can carry.
enum class ModbusFault {
  NoReply,        // the request is heard, nothing comes back
  WrongSlave,     // the reply names slave 2 (its CRC is right for that)
  BadCrc,         // the reply's CRC is off by one bit
  Exception,      // an exception reply (function | 0x80, code 4)
  WrongFunction,  // a read answered as if it were a write, and the other way round
  ShortCount,     // a read reply with byte count 6 (and a right CRC)
};

class SimChannelModule : public SimDeviceModel {
 public:
  SimChannelModule();

  // The module's own persona ("VQ_VORTELIN_HUB").
  Persona& module() { return module_; }

  // Puts an ESC persona on channel k (1 .. 8), or empties it.
  Persona& setChannel(int k, PersonaKind kind);
  void clearChannel(int k);
  Persona* esc(int k);
  bool present(int k) const;
  // Frames and blocks for channel k go to model (a layer over the channel's
  // persona, such as its firmware stages) instead of the persona; null
  // restores the persona. Not owned.
  void setChannelModel(int k, SimDeviceModel* model);

  // The ESC's four holding registers (register 0 .. 3).
  std::array<uint16_t, 4>& registers(int k);

  // ---- scripted faults
  // The module never accepts a select of channel k.
  void refuseSelect(int k, bool on = true);
  // The ESC behind channel k hears frames but answers none (the select is
  // still accepted by the module).
  void silenceEsc(int k, bool on = true);
  // The next Modbus replies of channel k carry these faults, one each.
  void queueModbusFault(int k, ModbusFault fault);

  // ---- state and what happened
  ModuleMode mode() const { return mode_; }
  void setMode(ModuleMode m) { mode_ = m; }
  int selected() const { return selected_; }  // 0: none
  int selects(int k) const { return slot(k).selects; }
  int modbusRequests(int k) const { return slot(k).modbusRequests; }
  // Blocks written to the ESC of channel k with code (firmware parts, settings).
  std::vector<std::vector<uint8_t>> writtenTo(int k, uint8_t code) const;
  // Every command frame heard, in order, with where it went: 0 the module,
  // 1 .. 8 a channel's ESC, -1 nobody.
  struct Heard {
    uint8_t head;
    uint8_t code;
    int target;
  };
  std::vector<Heard> heard;

  // Plugs the module into a simulated adapter.
  void attach(SimDevice& device);

  // The heads the module works with in a mode.
  static uint8_t ScanHead(ModuleMode m);
  static std::optional<uint8_t> DeviceHead(ModuleMode m);

  // SimDeviceModel
  std::optional<std::vector<uint8_t>> readBlock(uint8_t code, const frames::Frame& request) override;
  void blockWrittenAs(uint8_t code, const std::vector<uint8_t>& block, frames::DeviceKind kind) override;
  std::optional<std::vector<frames::Frame>> command(uint8_t code, const frames::Frame& request) override;
  std::vector<Report> rawReport(const Report& report) override;

 private:
  struct Slot {
    std::unique_ptr<Persona> esc;
    SimDeviceModel* model = nullptr;  // over esc; null: esc itself
    SimDeviceModel* target() const { return model ? model : esc.get(); }
    std::array<uint16_t, 4> registers{};
    bool refuseSelect = false;
    bool silent = false;
    std::deque<ModbusFault> faults;
    int selects = 0;
    int modbusRequests = 0;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> written;
  };
  enum class Route { Module, Channel, Nobody };

  Slot& slot(int k) { return slots_.at(static_cast<size_t>(k - 1)); }
  const Slot& slot(int k) const { return slots_.at(static_cast<size_t>(k - 1)); }
  Route route(uint8_t head, uint8_t code) const;
  std::optional<std::vector<frames::Frame>> moduleCommand(uint8_t code, const frames::Frame& request);
  std::optional<std::vector<uint8_t>> modbus(Slot& s, const std::vector<uint8_t>& request);

  Persona module_{PersonaKind::ChannelModule};
  std::array<Slot, 8> slots_;
  ModuleMode mode_ = ModuleMode::Plain;
  int selected_ = 0;
};
