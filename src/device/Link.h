#pragma once
// The frame layer over one open adapter: writes and reads frames, sends
// commands and waits for their acknowledgements. It holds no state of its
// own: it works on a DeviceSession (the window's, or a LinkState's in tests),
// so the session's flags and the link never disagree.
#include <cstdint>
#include <functional>

#include "device/DeviceSession.h"
#include "device/Frames.h"
#include "device/HidApi.h"
#include "device/OperationSpan.h"

class Clock;

// What the owner of the link decides beyond the session. Each may be empty.
struct LinkHooks {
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
  Link(DeviceSession& session, Clock& clock, LinkHooks hooks = {});

  frames::DeviceKind kind() const { return {session_.DeviceHead, session_.DeviceTail}; }
  Clock& clock() const { return clock_; }
  DeviceSession& session() const { return session_; }
  bool busy() const { return session_.Busy; }
  bool deviceIdentified() const { return session_.DeviceIdentified; }
  void setDeviceIdentified(bool v) { session_.DeviceIdentified = v; }
  bool adapterListed() const { return hooks_.adapterListed ? hooks_.adapterListed() : true; }
  HidDevice* device() const { return session_.DeviceHandle.get(); }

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
  DeviceSession& session_;
  Clock& clock_;
  LinkHooks hooks_;
};

// A session and scripted answers for the hooks: for tests, tools and
// benchmarks that run the link without a window. The session starts on an
// ESC behind an adapter of 65-byte output and 49-byte input reports, held
// by one operation for the state's lifetime (so Busy).
struct LinkState {
  LinkState();
  DeviceSession session;
  OperationSpan operation{session, OperationKind::Adapter, SessionFacts(session)};
  bool listed = true;
  uint8_t mode = 0xFF;
  uint8_t scan = 0;
  uint8_t sub = 0;
  int readFaults = 0;

  void setKind(frames::DeviceKind k) { session.DeviceHead = k.head, session.DeviceTail = k.tail; }
  LinkHooks hooks();
};
