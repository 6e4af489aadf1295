#pragma once
// The frame layer over one open adapter: writes and reads frames, sends
// commands and waits for their acknowledgements. It holds no state of its
// own: it works on the fields of whoever owns the link (the main window, or
// a LinkState in tests), so the window's flags and the link never disagree.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "device/Frames.h"
#include "device/HidApi.h"

class Clock;

// Where the link finds the state it works on. Every pointer must be set.
struct LinkContext {
  std::unique_ptr<HidDevice>* device = nullptr;  // the open adapter; empty = none
  const int* outReportLength = nullptr;
  const int* inReportLength = nullptr;
  const uint8_t* head = nullptr;  // DeviceHead
  const uint8_t* tail = nullptr;  // DeviceTail
  bool* busy = nullptr;
  bool* deviceIdentified = nullptr;
  const QString* controllerName = nullptr;
  uint8_t* channelPresent = nullptr;  // 8 flags, filled by WaitAck
  Clock* clock = nullptr;

  // An adapter is listed (the adapter list box holds a line).
  std::function<bool()> adapterListed;
  // Mode byte of a ModeFrame (0xFF for the first read and the channel scan).
  std::function<uint8_t()> modeByte;
  // Scan flag of a CrcFrame.
  std::function<uint8_t()> scanFlag;
  // Sub byte of an ArgFrame for the code and argument.
  std::function<uint8_t(uint8_t code, uint8_t argument)> argSub;
  // The read raised a fault: the adapter is lost. The link has already
  // dropped the handle; the owner resets and enumerates again.
  std::function<void()> readFault;
};

// Acknowledgement results.
enum AckResult : int { AckOk = 0, AckOther = 1, AckNone = 2 };

class Link {
 public:
  explicit Link(LinkContext ctx);

  frames::DeviceKind kind() const { return {*ctx_.head, *ctx_.tail}; }
  Clock& clock() const { return *ctx_.clock; }
  const LinkContext& context() const { return ctx_; }
  bool busy() const { return *ctx_.busy; }
  bool deviceIdentified() const { return *ctx_.deviceIdentified; }
  void setDeviceIdentified(bool v) { *ctx_.deviceIdentified = v; }
  bool adapterListed() const { return ctx_.adapterListed ? ctx_.adapterListed() : true; }
  HidDevice* device() const { return ctx_.device->get(); }

  // One output report with a 300 ms time-out; false when no adapter is open.
  bool WriteFrame(const uint8_t* frame, size_t length);
  bool WriteFrame(const frames::Frame& f) { return WriteFrame(f.data(), f.size()); }
  // One input report; copies the frame (its length by report id) to out,
  // which holds at least frames::kMaxFrame bytes. frameLength (optional)
  // receives the length.
  bool ReadFrame(uint8_t* out, int timeoutMs, size_t* frameLength = nullptr);

  // The frame a command code is sent as (short, mode or CRC frame).
  frames::Frame CommandFrame(uint8_t code) const;
  bool SendCommand(uint8_t code);
  bool SendCommandArg(uint8_t code, uint8_t argument);
  // One 200 ms read: AckOk, AckOther, AckNone. Also takes the 24-byte
  // answer to CmdChannelPoll, filling the channel flags.
  int WaitAck(uint8_t code);
  // Up to ten 150 ms reads; the first frame read decides.
  int WaitAckRetry(uint8_t code);

  // Waits ms, serving events (the system's WaitMs).
  void WaitMs(unsigned ms);
  void Pump();

 private:
  bool SendWithRetries(const frames::Frame& f);
  LinkContext ctx_;
};

// Owns every field a Link works on: for tests, tools and benchmarks that
// run the link without a window.
struct LinkState {
  std::unique_ptr<HidDevice> device;
  int outReportLength = 65;
  int inReportLength = 49;
  uint8_t head = frames::KindEsc.head;
  uint8_t tail = frames::KindEsc.tail;
  bool busy = true;
  bool deviceIdentified = false;
  QString controllerName;
  uint8_t channelPresent[8] = {};
  bool listed = true;
  uint8_t mode = 0xFF;
  uint8_t scan = 0;
  uint8_t sub = 0;
  int readFaults = 0;

  void setKind(frames::DeviceKind k) { head = k.head, tail = k.tail; }
  LinkContext context(Clock& clock);
};
