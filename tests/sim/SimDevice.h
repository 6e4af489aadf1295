#pragma once
// The simulated adapter and the device behind it. It stands under the same
// HidApi and DeviceWatcher interfaces as the real backend and speaks the
// device side of the link: output reports in, input reports out (report id,
// padding, the kind's head and tail), handshake, short replies, chunked
// blocks both ways with accept and repeat, and scripted faults.
//
// What a device knows (identity, settings per mode, firmware, channels)
// lives in a SimDeviceModel: a persona plugs in there. Tests may also set a
// handler for one command code or a block for one read command directly.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/DeviceWatcher.h"
#include "device/Frames.h"
#include "device/HidApi.h"
#include "sim/VirtualClock.h"

using Report = std::vector<uint8_t>;

// A device persona. Every method has a neutral default.
class SimDeviceModel {
 public:
  virtual ~SimDeviceModel() = default;
  // The block sent in answer to a read command (CmdIdentify,
  // CmdReadSettings, CmdRecorderData, ...); nullopt: not a block read.
  virtual std::optional<std::vector<uint8_t>> readBlock(uint8_t /*code*/, const frames::Frame& /*request*/) {
    return std::nullopt;
  }
  // A block the PC sent (settings, firmware parts) arrived whole.
  virtual void blockWritten(uint8_t /*code*/, const std::vector<uint8_t>& /*block*/) {}
  // The same with the kind the block came with, for a model that routes by
  // frame head; forwards to blockWritten unless overridden.
  virtual void blockWrittenAs(uint8_t code, const std::vector<uint8_t>& block, frames::DeviceKind /*kind*/) {
    blockWritten(code, block);
  }
  // Answer frames to any other command; nullopt: the built-in answer.
  virtual std::optional<std::vector<frames::Frame>> command(uint8_t /*code*/,
                                                            const frames::Frame& /*request*/) {
    return std::nullopt;
  }
  // A raw output report (report id RawReportId); returns input reports.
  virtual std::vector<Report> rawReport(const Report& /*report*/) { return {}; }
};

enum class SimFaultKind {
  Silence,        // read: chunk k not sent; write: chunk k ignored; command (chunk -1): no answer
  RepeatReply,    // read: ReplyRepeat sent instead of chunk k; write: chunk k answered with ReplyRepeat
  BadCrc,         // read: chunk k with a wrong CRC
  WrongTail,      // read: chunk k with a wrong tail byte
  LostAccept,     // write: chunk k stored but not accepted
  StrayFrame,     // a frame of another device kind comes before chunk k (write: before its accept)
  StrayShort,     // read: a short frame of another code comes before chunk k
  ReadFault,      // the PC's read after chunk k (write: once k is stored and accepted) fails with -1
  WriteFault,     // the PC's write of chunk k, of its reply to chunk k, or of the command fails with -1
  Unplug,         // the adapter is pulled at chunk k
  Arrival,        // the arrival callback runs at chunk k
  OversizeChunk,  // read: chunk k claims 40 data bytes (with a good CRC)
};

struct SimFault {
  SimFaultKind kind;
  uint8_t code = 0xFF;  // command code it applies to; 0xFF = any
  int chunk = 0;        // chunk index; -1 = the command itself
  int times = 1;        // how often it fires; kForGood: every time
  static constexpr int kForGood = -1;
};

class SimDevice {
 public:
  SimDevice(VirtualClock& clock, HidDeviceInfo info);

  // ---- the adapter as the HID layer sees it
  const HidDeviceInfo& info() const { return info_; }
  bool plugged() const { return plugged_; }
  void setPlugged(bool on) { plugged_ = on; }
  int writeReport(const uint8_t* data, size_t length);
  int readReport(uint8_t* data, size_t length, int timeoutMs);

  // ---- the device
  // Device kinds the device answers to (replies use the request's kind).
  void setKinds(std::vector<frames::DeviceKind> kinds) { kinds_ = std::move(kinds); }
  void setModel(SimDeviceModel* model) { model_ = model; }
  void setReadBlock(uint8_t code, std::vector<uint8_t> block) { blocks_[code] = std::move(block); }
  using Handler = std::function<std::vector<frames::Frame>(const frames::Frame& request)>;
  void setHandler(uint8_t code, Handler h) { handlers_[code] = std::move(h); }
  // Read commands whose stream ends with an end frame (code + 1) instead of a short chunk.
  void setEndFrame(uint8_t code, bool on);
  void setChannelFlags(const uint8_t flags[8]);
  void setSilent(bool on) { silent_ = on; }  // answers nothing at all
  void setLatencyMs(unsigned ms) { latencyMs_ = ms; }
  void addFault(SimFault f) { faults_.push_back(f); }
  void clearFaults() { faults_.clear(); }
  std::function<void()> onUnplug;   // run when an Unplug fault pulls the adapter
  std::function<void()> onArrival;  // run by an Arrival fault
  // Queues one input report (a frame of the given kind, padded as the device pads).
  void queueFrame(const frames::Frame& f, unsigned delayMs = 0);
  void queueReport(Report r, unsigned delayMs = 0);

  // ---- what happened
  const std::vector<Report>& outputReports() const { return outputs_; }
  const std::vector<frames::Frame>& framesReceived() const { return received_; }
  int countReceived(uint8_t code) const;
  // The last whole block written with code (empty when none).
  std::vector<uint8_t> writtenBlock(uint8_t code) const;
  int blocksWritten(uint8_t code) const;
  int chunksSent() const { return chunksSent_; }
  int readCalls() const { return readCalls_; }
  // Output reports refused because their id did not fit the frame in them.
  int refusedReports() const { return refused_; }
  void clearLog();
  // Drops pending input reports and any transfer in progress.
  void resetLink();
  // Drops pending input reports only (a new handle opened on the adapter).
  void dropInput();

  // Input report bytes for a frame: the report id of the shortest frame
  // length that holds it, the frame, zeroes, and the frame's last byte (the
  // tail) repeated as the last byte of that length: the device closes every
  // report it sends with its tail.
  static Report InputReport(const frames::Frame& f, int reportLength = 49);
  // Length of the frame an output report carries by its id and content;
  // 0 when the device refuses the report.
  static size_t FrameLengthOf(const uint8_t* report, size_t length, uint8_t tail);

 private:
  struct Outgoing {
    bool active = false;
    uint8_t code = 0;
    frames::DeviceKind kind{};
    std::vector<uint8_t> data;
    int index = 0;
    bool endFrame = false;
  };
  struct Incoming {
    bool active = false;
    bool complete = false;
    uint8_t code = 0;
    int expected = 0;
    std::vector<uint8_t> data;
  };

  bool takeFault(SimFaultKind kind, uint8_t code, int chunk);
  bool knownKind(uint8_t head, frames::DeviceKind* kind) const;
  void handleFrame(const frames::Frame& f, frames::DeviceKind kind);
  void handleChunk(const frames::Frame& f, frames::DeviceKind kind);
  void startBlock(uint8_t code, frames::DeviceKind kind, std::vector<uint8_t> data);
  void sendCurrentChunk();
  void reply(const frames::Frame& f, frames::DeviceKind kind);

  VirtualClock& clock_;
  HidDeviceInfo info_;
  bool plugged_ = true;
  bool silent_ = false;
  bool readFaultPending_ = false;
  unsigned latencyMs_ = 1;
  std::vector<frames::DeviceKind> kinds_{frames::KindEsc};
  SimDeviceModel* model_ = nullptr;
  std::map<uint8_t, std::vector<uint8_t>> blocks_;
  std::map<uint8_t, Handler> handlers_;
  std::set<uint8_t> endFrameCodes_;
  uint8_t channelFlags_[8] = {};
  std::vector<SimFault> faults_;
  std::deque<std::pair<uint64_t, Report>> inbox_;
  Outgoing out_;
  Incoming in_;
  std::map<uint8_t, std::vector<std::vector<uint8_t>>> written_;
  std::vector<Report> outputs_;
  std::vector<frames::Frame> received_;
  int chunksSent_ = 0;
  int readCalls_ = 0;
  int refused_ = 0;
};

// Fires arrival and removal on demand.
class SimWatcher : public DeviceWatcher {
  Q_OBJECT
 public:
  using DeviceWatcher::DeviceWatcher;
  bool start() override {
    started = true;
    return true;
  }
  void fireArrived(const QString& path) { emit arrived(path); }
  void fireRemoved(const QString& path) { emit removed(path); }
  bool started = false;
};

// Enumerates simulated adapters and foreign HID devices (a mouse, ...).
class SimHidApi : public HidApi {
 public:
  explicit SimHidApi(VirtualClock& clock) : clock_(clock) {}

  static constexpr uint16_t kSiliconVid = 0x10C4, kSiliconPid = 0x82CD;
  static constexpr uint16_t kStVid = 0x0483, kStPid = 0x5720;

  // Adds an accepted adapter (first or second vendor/product pair).
  SimDevice& addAdapter(const std::string& path, bool secondPair = false, const QString& product = "USB HID");
  // Adds a HID device that is not an adapter.
  void addForeign(const std::string& path, uint16_t vid = 0x046D, uint16_t pid = 0xC077,
                  const QString& product = "Mouse");
  SimDevice* adapter(const std::string& path);
  // Report lengths the enumeration tells for a device (adapters: 49 in, 65 out).
  void setReportLengths(const std::string& path, int input, int output);
  // Pulls or re-inserts a device (adapter or foreign); fires the watcher if attached.
  void unplug(const std::string& path);
  void plug(const std::string& path);
  void attachWatcher(SimWatcher* w) { watcher_ = w; }

  int init() override { return ++inits, 0; }
  int exit() override { return ++exits, 0; }
  std::vector<HidDeviceInfo> enumerate() override;
  std::unique_ptr<HidDevice> openPath(const std::string& path) override;

  int inits = 0, exits = 0, enumerations = 0, opens = 0;
  bool failOpen = false;

 private:
  struct Entry {
    HidDeviceInfo info;
    bool plugged = true;
    std::unique_ptr<SimDevice> device;  // null for a foreign device
  };
  Entry* find(const std::string& path);
  VirtualClock& clock_;
  std::vector<Entry> entries_;  // in enumeration order
  SimWatcher* watcher_ = nullptr;
};
