#pragma once
// A device operation over plain state: whether it may start, when it holds
// the device and how it ends. Busy is written here and nowhere else: an
// operation takes it, may hand it back while it goes on, ends it, and a
// reset of the device state cancels whatever runs (Cancel). The window's
// guard (OperationGuard.h) adds its handler scope and the window.
//
// Every device wait pumps events, so another handler, a tick or a reset
// can run inside an operation; the rule of its kind says which of them may
// start there, and after each wait the operation asks interrupted().
#include <cstdint>

struct DeviceSession;

// The kinds of device operation. A handler names its kind and sets nothing
// else; each kind is one row of RuleOf.
enum class OperationKind {
  // The connection poll of a timer tick. It needs no device (it identifies
  // one) and holds the device only while it identifies one (hold()); its
  // keep-alive handshake holds nothing.
  Poll,
  // A button's operation on the identified device: the settings write and
  // factory default, the firmware page's upgrade.
  Button,
  // The mode selector's read of the chosen mode's block: part of showing
  // the pages, so it also runs inside a page build that waits.
  ModeRead,
  // Work addressed to whatever answers at the adapter, identified or not:
  // the channel page's requests and the multi-channel upgrade, which
  // selects each channel itself; also a link run outside the window.
  Adapter,
  // The upgrade of the device behind one channel, a step of the
  // multi-channel upgrade: the device stays with that caller at its end.
  ChannelStep,
  // The channel scan, from its start to its stop across the timer's ticks.
  Scan,
};

// What the rule is judged on.
struct OperationFacts {
  bool busy = false;            // an operation holds the device
  bool identified = false;      // a device is identified
  bool demo = false;            // the demonstration mode shows a device that is not there
  bool handlerWaiting = false;  // a handler waits on the device (it would read our replies)
  bool rebuildPending = false;  // pages a reset threw away are still to be rebuilt
};

// Where an operation may start. Never while another one holds the device.
enum class OperationNesting {
  Alone,        // nor while any handler waits, nor before a pending rebuild
  InPageBuild,  // also inside a waiting handler (a page build), not before a pending rebuild
  InAnyWait,    // inside any waiting handler (the one that called it)
};

// When the operation holds the device (Busy).
enum class OperationHold {
  WholeSpan,     // from its start to its end
  WhenAsked,     // from hold() to its end
  LeftToCaller,  // from its start; at its end the device stays with the handler that called it
  AcrossTicks,   // from its start to its stop, with none of its handlers on the stack between
};

// What the operation does with the window while it runs.
enum class OperationWindow {
  Untouched,
  Disabled,           // disabled from the start to the end: no second click
  DisabledWhileHeld,  // disabled while it holds the device
};

struct OperationRule {
  bool needsDevice;  // an identified device, which the demonstration mode never is
  OperationNesting nesting;
  OperationHold hold;
  OperationWindow window;
};

const OperationRule& RuleOf(OperationKind kind);
bool MayEnterOperation(OperationKind kind, const OperationFacts& facts);
// The facts the session itself knows: Busy and the identification.
OperationFacts SessionFacts(const DeviceSession& session);

class OperationSpan {
 public:
  // Enters when the kind's rule lets it in facts, holding the device at
  // once unless the kind holds it only when asked.
  OperationSpan(bool& busy, const uint64_t& epoch, OperationKind kind, const OperationFacts& facts);
  OperationSpan(DeviceSession& session, OperationKind kind, const OperationFacts& facts);
  ~OperationSpan() { end(); }
  OperationSpan(const OperationSpan&) = delete;
  OperationSpan& operator=(const OperationSpan&) = delete;

  bool entered() const { return entered_; }
  OperationKind kind() const { return kind_; }
  const OperationRule& rule() const { return RuleOf(kind_); }
  // The device state was reset since the operation began.
  bool interrupted() const { return epoch_ != startEpoch_; }
  // Takes the device for the rest of the operation (or again after
  // release()). False, and nothing taken, once the operation has ended or
  // a reset has cancelled it: what a reset ended stays ended.
  bool hold();
  // Hands the device back while the operation goes on: to a step that
  // takes it itself, or once the device work is over.
  void release();
  // Ends the operation now; later calls do nothing. The device is handed
  // back unless the kind leaves it to its caller, or a reset took it over
  // (an operation begun after that reset keeps its Busy).
  void end();

  // Cancels whatever operation runs: Busy cleared, so a transfer ends at
  // its next check, and the reset counted, so every running operation
  // sees itself interrupted.
  static void Cancel(bool& busy, uint64_t& epoch);
  static void Cancel(DeviceSession& session);

 private:
  bool& busy_;
  const uint64_t& epoch_;
  const uint64_t startEpoch_;
  const OperationKind kind_;
  const bool entered_;
  bool holding_ = false;
  bool ended_ = false;
};
