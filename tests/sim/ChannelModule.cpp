/*
 * SimChannelModule simulates a channel module with eight slots. Each slot can hold an ESC persona,
 * an optional device model, four Modbus registers and per-slot counters and logs. route() sends
 * each request by its head byte and command code: to the inner module model, to the selected
 * slot's target, or to nobody. The active mode decides the heads, and a link-mode command changes
 * it. A channel select must succeed before channel frames or raw Modbus reports reach a slot, and
 * every link-mode command clears the selection. Each command() call is logged in heard with the
 * slot it reached: 0 for the module, -1 for nobody.
 */
#include "sim/ChannelModule.h"

#include <cstring>

#include "device/ChannelCodec.h"
#include "device/Crc.h"

using namespace frames;

namespace {

// Head bytes that route(), ScanHead() and DeviceHead() compare against a request's first byte.
constexpr uint8_t kModuleHead = 0xA8;
constexpr uint8_t kCanHead = 0xA6;
constexpr uint8_t kEscHead = 0xA5;

// Modbus words are big-endian, so {0x11, 0x05} gives 0x1105.
uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

void PutWord(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

// Takes the frame by value, so the caller's vector keeps no CRC.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> f) {
  channel::AppendModbusCrc(f);
  return f;
}

// Builds the reply slave, function with the exception flag set, code, then CRC; a refused read
// with code 0x02 carries function 3 plus the flag.
std::vector<uint8_t> ExceptionReply(uint8_t function, uint8_t code) {
  return WithCrc({channel::kSlave, static_cast<uint8_t>(function | channel::kExceptionFlag), code});
}

}  // namespace

// Registers are set only here, so clearChannel() and setChannel() leave a slot's register values
// as they were.
SimChannelModule::SimChannelModule() {
  for (int k = 1; k <= 8; ++k) {
    // Red and green, two kept words that tell the channels apart, CCW.
    slot(k).registers = {0x0064, static_cast<uint16_t>(0x1100 + k), static_cast<uint16_t>(0x2200 + k), 1};
  }
}

// Clears any model set earlier, so setChannelModel() must follow setChannel() to take effect.
Persona& SimChannelModule::setChannel(int k, PersonaKind kind) {
  slot(k).esc = std::make_unique<Persona>(kind);
  slot(k).model = nullptr;
  return *slot(k).esc;
}

void SimChannelModule::clearChannel(int k) {
  slot(k).esc.reset();
  slot(k).model = nullptr;
}

void SimChannelModule::setChannelModel(int k, SimDeviceModel* model) {
  // Only the pointer is stored; the caller keeps the model alive.
  slot(k).model = model;
}

Persona* SimChannelModule::esc(int k) {
  return slot(k).esc.get();
}

// Only the ESC counts: a slot with a model but no ESC is reported absent and refuses selection.
bool SimChannelModule::present(int k) const {
  return slot(k).esc != nullptr;
}

std::array<uint16_t, 4>& SimChannelModule::registers(int k) {
  return slot(k).registers;
}

void SimChannelModule::refuseSelect(int k, bool on) {
  slot(k).refuseSelect = on;
}

void SimChannelModule::silenceEsc(int k, bool on) {
  slot(k).silent = on;
}

void SimChannelModule::queueModbusFault(int k, ModbusFault fault) {
  slot(k).faults.push_back(fault);
}

std::vector<std::vector<uint8_t>> SimChannelModule::writtenTo(int k, uint8_t code) const {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& [c, block] : slot(k).written)
    if (c == code) out.push_back(block);
  return out;
}

void SimChannelModule::attach(SimDevice& device) {
  device.setModel(this);
  device.setKinds({KindChannelModule, KindMotorChecker, KindEsc});
}

// Both CAN modes scan with the CAN head; every other mode uses the module head.
uint8_t SimChannelModule::ScanHead(ModuleMode m) {
  return m == ModuleMode::Can || m == ModuleMode::CanEsc ? kCanHead : kModuleHead;
}

std::optional<uint8_t> SimChannelModule::DeviceHead(ModuleMode m) {
  switch (m) {
    case ModuleMode::UartEsc:
    case ModuleMode::CanEsc:
      return kEscHead;
    case ModuleMode::Can:
      return kCanHead;
    default:
      return std::nullopt;
  }
}

// Poll and select are checked first, so in Can mode, where the scan and device heads are the same,
// they always reach the module. Other commands with that head go to the channel once one is
// selected. In Plain mode an ESC-headed frame reaches nobody.
SimChannelModule::Route SimChannelModule::route(uint8_t head, uint8_t code) const {
  const uint8_t scan = ScanHead(mode_);
  if ((code == CmdChannelPoll || code == CmdChannelSelect) && head == scan) return Route::Module;
  const std::optional<uint8_t> device = DeviceHead(mode_);
  if (device && head == *device && selected_ != 0) return Route::Channel;
  if (head == kModuleHead || head == scan) return Route::Module;
  return Route::Nobody;
}

std::optional<std::vector<Frame>> SimChannelModule::command(uint8_t code, const Frame& request) {
  const uint8_t head = request.front();
  const Route r = route(head, code);
  heard.push_back({head, code, r == Route::Module ? 0 : r == Route::Channel ? selected_ : -1});
  switch (r) {
    case Route::Nobody:
      return std::vector<Frame>{};
    case Route::Module:
      return moduleCommand(code, request);
    case Route::Channel: {
      Slot& s = slot(selected_);
      // An empty or silenced slot answers with an empty frame list, not nullopt.
      if (!s.esc || s.silent) return std::vector<Frame>{};
      return s.target()->command(code, request);
    }
  }
  return std::vector<Frame>{};
}

std::optional<std::vector<Frame>> SimChannelModule::moduleCommand(uint8_t code, const Frame& request) {
  const DeviceKind kind{request.front(), request.back()};
  if (code == CmdChannelPoll) {
    // Bytes 5 to 12 flag slots 1 to 8 as present; the head and tail echo the request's.
    Frame a(24, 0);
    a[0] = kind.head;
    a[1] = CmdChannelPoll;
    for (int k = 1; k <= 8; ++k) a[4 + k] = present(k) ? 1 : 0;
    a[23] = kind.tail;
    return std::vector<Frame>{a};
  }
  if (code == CmdChannelSelect) {
    // A missing or out-of-range channel byte returns before the selection is touched, so the old
    // channel stays selected.
    const int k = request.size() > 4 ? request[4] : 0;
    if (k < 1 || k > 8) return std::vector<Frame>{};
    Slot& s = slot(k);
    ++s.selects;
    // The module switches away from the channel it had either way; an
    // empty or refusing channel leaves it with none.
    selected_ = 0;
    if (!s.esc || s.refuseSelect) return std::vector<Frame>{};
    selected_ = k;
    return std::vector<Frame>{ShortFrame(kind, ReplyAccept)};
  }
  // Byte 4 picks the link mode, and for LinkModeOther byte 3 picks the kind: 1 gives Can, 2 gives
  // CanEsc, anything else gives UartEsc. An unknown byte 4 keeps the mode but still clears the
  // selection.
  if (code == CmdLinkMode && request.size() > 4) {
    const uint8_t sub = request[3];
    switch (request[4]) {
      case LinkModePlain:
        mode_ = ModuleMode::Plain;
        break;
      case LinkModeOther:
        mode_ = sub == 1 ? ModuleMode::Can : sub == 2 ? ModuleMode::CanEsc : ModuleMode::UartEsc;
        break;
      case LinkModeSettings:
        mode_ = ModuleMode::Settings;
        break;
      default:
        break;
    }
    selected_ = 0;
  }
  // Link-mode commands also fall through to the inner module after the mode is updated.
  return module_.command(code, request);
}

std::optional<std::vector<uint8_t>> SimChannelModule::readBlock(uint8_t code, const Frame& request) {
  switch (route(request.front(), code)) {
    case Route::Module:
      return module_.readBlock(code, request);
    case Route::Channel:
      // Unlike command(), a silenced slot yields nullopt here.
      if (Slot& s = slot(selected_); s.esc && !s.silent) return s.target()->readBlock(code, request);
      return std::nullopt;
    case Route::Nobody:
      break;
  }
  return std::nullopt;
}

void SimChannelModule::blockWrittenAs(uint8_t code, const std::vector<uint8_t>& block, DeviceKind kind) {
  switch (route(kind.head, code)) {
    case Route::Module:
      module_.blockWrittenAs(code, block, kind);
      break;
    case Route::Channel:
      // Writes are logged even on a silenced slot, since only the ESC is checked.
      if (Slot& s = slot(selected_); s.esc) {
        s.written.emplace_back(code, block);
        s.target()->blockWrittenAs(code, block, kind);
      }
      break;
    case Route::Nobody:
      break;
  }
}

std::vector<Report> SimChannelModule::rawReport(const Report& report) {
  if (selected_ == 0) return {};
  Slot& s = slot(selected_);
  if (!s.esc) return {};
  // Counted before the reply is built, so requests that get no answer are counted too.
  ++s.modbusRequests;
  // Drops the report id byte; the reply is cut to kReplySize inside a fixed-size report.
  const std::vector<uint8_t> request(report.begin() + 1, report.end());
  std::optional<std::vector<uint8_t>> reply = modbus(s, request);
  if (!reply) return {};
  Report r(channel::kRawReplyReport, 0);
  r[0] = RawReportId;
  std::memcpy(r.data() + 1, reply->data(), std::min(reply->size(), channel::kReplySize));
  return {r};
}

// One Modbus RTU request to the ESC: read holding registers (3) and write
// multiple registers (16) over registers 0 .. 3. A request for another
// slave or with a wrong CRC is not answered, as on a real bus.
std::optional<std::vector<uint8_t>> SimChannelModule::modbus(Slot& s, const std::vector<uint8_t>& request) {
  // A read is 8 bytes: slave, function, start, count and CRC. A write is 9 plus its byte count, so
  // two registers with byte count 4 give 13.
  if (request.size() < 8 || request[0] != channel::kSlave) return std::nullopt;
  const uint8_t function = request[1];
  size_t length = 8;
  if (function == channel::kWriteMultiple) length = 9u + request[6];
  if (length > request.size() || !channel::ModbusCrcOk(request.data(), length)) return std::nullopt;

  // A queued fault is used up only by a request that passed the slave and CRC checks, even if it
  // then gets an exception.
  std::optional<ModbusFault> fault;
  if (!s.faults.empty()) {
    fault = s.faults.front();
    s.faults.pop_front();
  }
  if (fault == ModbusFault::Exception) return ExceptionReply(function, 0x04);

  const uint16_t start = Word(&request[2]);
  const uint16_t count = Word(&request[4]);
  std::vector<uint8_t> reply;
  if (function == channel::kReadHolding) {
    // Start plus count must stay within the four registers: start 3 with count 2 makes 5 and gets
    // code 0x02.
    if (count == 0 || count > 125) return ExceptionReply(function, 0x03);
    if (start + count > 4) return ExceptionReply(function, 0x02);
    if (fault == ModbusFault::WrongFunction) {
      reply = {channel::kSlave, channel::kWriteMultiple};
      PutWord(reply, start);
      PutWord(reply, count);
    } else {
      // With ShortCount, count 3 returns two registers and byte count 4.
      const uint16_t shown = fault == ModbusFault::ShortCount ? count - 1 : count;
      reply = {channel::kSlave, function, static_cast<uint8_t>(2 * shown)};
      for (uint16_t i = 0; i < shown; ++i) PutWord(reply, s.registers[start + i]);
    }
  } else if (function == channel::kWriteMultiple) {
    if (count == 0 || count > 123 || request[6] != 2 * count) return ExceptionReply(function, 0x03);
    if (start + count > 4) return ExceptionReply(function, 0x02);
    // Registers are stored before any fault is applied, so a WrongFunction or NoReply write still
    // changes them.
    for (uint16_t i = 0; i < count; ++i) s.registers[start + i] = Word(&request[7 + 2 * i]);
    if (fault == ModbusFault::WrongFunction) {
      reply = {channel::kSlave, channel::kReadHolding, 8};
      for (uint16_t v : s.registers) PutWord(reply, v);
    } else {
      reply = {channel::kSlave, function};
      PutWord(reply, start);
      PutWord(reply, count);
    }
  } else {
    // Any other function code is refused with code 0x01.
    return ExceptionReply(function, 0x01);
  }
  // WrongSlave is applied before the CRC, so the CRC covers the altered slave. BadCrc flips the
  // last CRC byte after it is appended.
  if (fault == ModbusFault::WrongSlave) reply[0] = 2;
  channel::AppendModbusCrc(reply);
  if (fault == ModbusFault::BadCrc) reply.back() ^= 0x01;
  if (fault == ModbusFault::NoReply) return std::nullopt;
  return reply;
}
