// Every fault of the simulated device at every chunk of every settings
// transfer of every layout family: read, write, factory default, and the
// identification with the first read through the window. Each case ends in
// virtual time with the right data after a transient fault, or with the
// operation's failure text; never a hang, and never a success after a fatal
// fault unless the device had stored the block already.
#include <gtest/gtest.h>

#include <QListWidget>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/Lamp.h"
#include "app/TfrmInterface.h"
#include "device/BlockTransfer.h"
#include "device/Identification.h"
#include "device/Link.h"
#include "device/SettingsOps.h"
#include "sim/PersonaWindow.h"
#include "sim/Personas.h"
#include "sim/SimDevice.h"
#include "sim/VirtualClock.h"

using namespace frames;

namespace {

enum class Op { Read, Write, Default };

const char* OpName(Op op) {
  return op == Op::Read ? "read" : op == Op::Write ? "write" : "default";
}

// What a fault does to the transfer it hits.
enum class Effect {
  Transient,  // the transfer recovers: success with the right data
  Fatal,      // the operation fails with its failure text
};

struct FaultKind {
  const char* name;
  SimFaultKind kind;
  int times;
  bool cancel = false;     // Busy cleared at the chunk (a device change elsewhere)
  bool readOnly = false;   // corrupts what the device sends
  bool writeOnly = false;  // only a receiving device can lose an accept
};

const FaultKind kKinds[] = {
    {"unplug", SimFaultKind::Unplug, 1},
    {"silence once", SimFaultKind::Silence, 1},
    {"silence for good", SimFaultKind::Silence, SimFault::kForGood},
    {"bad CRC once", SimFaultKind::BadCrc, 1, false, true},
    {"bad CRC for good", SimFaultKind::BadCrc, SimFault::kForGood, false, true},
    {"wrong tail", SimFaultKind::WrongTail, 1, false, true},
    {"repeat once", SimFaultKind::RepeatReply, 1},
    {"repeat for good", SimFaultKind::RepeatReply, SimFault::kForGood},
    {"read fault", SimFaultKind::ReadFault, 1},
    {"write fault", SimFaultKind::WriteFault, 1},
    {"write fault for good", SimFaultKind::WriteFault, SimFault::kForGood},
    {"lost accept once", SimFaultKind::LostAccept, 1, false, false, true},
    {"lost accept for good", SimFaultKind::LostAccept, SimFault::kForGood, false, false, true},
    {"stray frame", SimFaultKind::StrayFrame, 1},
    {"oversize chunk", SimFaultKind::OversizeChunk, 1, false, true},
    {"cancel", SimFaultKind::Arrival, 1, true},
};

Effect EffectOf(const FaultKind& f) {
  if (f.cancel || f.times == SimFault::kForGood) return Effect::Fatal;
  switch (f.kind) {
    case SimFaultKind::Unplug:
    case SimFaultKind::ReadFault:
      return Effect::Fatal;
    default:
      return Effect::Transient;
  }
}

// Where a fatal fault on a write still leaves the whole block stored: the
// device took the last chunk and only its accept went missing or could not
// be read. The write reports failure then, never success.
bool StoredDespiteFailure(const FaultKind& f, int chunk, int lastChunk) {
  return chunk == lastChunk && (f.kind == SimFaultKind::LostAccept || f.kind == SimFaultKind::ReadFault);
}

// Where a fatal fault still ends in success: the operation was cancelled
// while the device accepted the last chunk of a write, which it had stored.
bool SucceedsDespiteFault(Op op, const FaultKind& f, int chunk, int lastChunk) {
  return op == Op::Write && f.cancel && chunk == lastChunk;
}

const PersonaKind kFamilies[] = {PersonaKind::AirplaneTableA, PersonaKind::CarLarge, PersonaKind::V4,
                                 PersonaKind::Standard};

// No operation may take longer than this in virtual time; a case that
// reaches it is a hang, and the clock then cancels it.
constexpr uint64_t kHangMs = 30 * 60 * 1000;

// The hang bound of one case: it runs onHang when the case reaches
// kHangMs, and ends with the case, so that a later case on the same clock
// is never cut short by it (nor writes through its dangling captures).
class HangBound {
 public:
  HangBound(VirtualClock& clock, std::function<void()> onHang)
      : clock_(clock), token_(clock.schedule(clock.tickMs() + kHangMs, [this, onHang = std::move(onHang)] {
          hung_ = true;
          onHang();
        })) {}
  ~HangBound() { clock_.cancel(token_); }
  HangBound(const HangBound&) = delete;
  HangBound& operator=(const HangBound&) = delete;
  bool hung() const { return hung_; }

 private:
  VirtualClock& clock_;
  VirtualClock::Token token_;
  bool hung_ = false;
};

TEST(HangBoundTest, FiresOnlyWithinItsOwnCase) {
  VirtualClock clock;
  int cancels = 0;
  {
    HangBound first(clock, [&] { ++cancels; });
    clock.waitMs(1000);
    EXPECT_FALSE(first.hung());
  }
  // A later case that runs long in the same virtual time.
  HangBound second(clock, [&] { ++cancels; });
  clock.waitMs(kHangMs - 1);
  EXPECT_EQ(cancels, 0) << "the first case's bound fired in the second";
  clock.waitMs(1);
  EXPECT_TRUE(second.hung());
  EXPECT_EQ(cancels, 1);
}

// ---------------------------------------------------------------- operations

// One device behind one adapter, a link over it and the settings operations.
struct Rig {
  explicit Rig(PersonaKind kind) : api(clock), persona(kind) {
    dev = &api.addAdapter("/dev/hidraw0");
    persona.attach(*dev);
    state.session.DeviceHandle = api.openPath("/dev/hidraw0");
    state.setKind(persona.deviceKind());
    state.session.Busy = true;
    state.session.DeviceIdentified = true;
    state.session.ControllerName = persona.controller();
    link = std::make_unique<Link>(state.session, clock, state.hooks());
    transfer = std::make_unique<BlockTransfer>(*link);
    SettingsOpsUi ui;
    ui.connectionLit = [] { return true; };
    ops = std::make_unique<SettingsOps>(*link, *transfer, ui);
    block.assign(kReceiveBuffer, 0);
  }
  QString read() { return ops->ReadSettings(persona.controller(), persona.hardware(), block.data()); }

  VirtualClock clock;
  SimHidApi api;
  Persona persona;
  SimDevice* dev = nullptr;
  LinkState state;
  std::unique_ptr<Link> link;
  std::unique_ptr<BlockTransfer> transfer;
  std::unique_ptr<SettingsOps> ops;
  std::vector<uint8_t> block;
};

// Chunks of each transfer: a block of n bytes ends with a chunk of fewer
// than 16, so it has n / 16 + 1 chunks. The reads here ask for a chosen
// mode (the mode selector's read and the default's re-read); the first
// read, which asks for the running mode, goes through the window below.
int LastChunk(Op op, const Persona& p) {
  return op == Op::Write ? p.layout().BlockWriteLength / 16 : p.modeReadSize() / 16;
}

struct Outcome {
  QString error;
  bool hung = false;
};

struct MatrixParam {
  PersonaKind family;
  Op op;
  const FaultKind* fault;
  int first, last;  // chunk range of this instance
};

std::string CaseName(const char* a, const char* b, const char* c) {
  std::string name = std::string(a) + "_" + b + "_" + c;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
}

// Printed by the test runner in place of the bytes of the parameter.
void PrintTo(const MatrixParam& p, std::ostream* os) {
  *os << PersonaName(p.family) << " " << OpName(p.op) << ", " << p.fault->name << ", chunks " << p.first
      << " to " << p.last;
}

std::string ParamName(const ::testing::TestParamInfo<MatrixParam>& info) {
  return CaseName(PersonaName(info.param.family), OpName(info.param.op), info.param.fault->name) + "_" +
         std::to_string(info.param.first);
}

// One instance per family, operation, fault kind and range of at most
// kShard chunks, so that the long blocks spread over the runner's jobs.
constexpr int kShard = 32;
class FaultMatrix : public ::testing::TestWithParam<MatrixParam> {};

// One case: fault f at chunk k of the operation.
void RunCase(PersonaKind family, Op op, const FaultKind& f, int k) {
  Rig rig(family);
  Persona& p = rig.persona;
  const BlockLayout l = p.layout();
  const int last = LastChunk(op, p);
  const uint8_t code = op == Op::Write ? CmdWriteSettings : CmdReadSettings;
  rig.state.mode = 0;

  // The write sends the device's block with every written byte but the
  // mode changed; the default restores a block that was changed.
  const std::vector<uint8_t> before = p.block(0);
  std::vector<uint8_t> sent(before);
  for (int i = l.BlockWriteStart + 1; i < l.BlockWriteStart + l.BlockWriteLength; ++i)
    sent[static_cast<size_t>(i)] ^= 0x5A;
  if (op == Op::Default) p.block(0)[static_cast<size_t>(l.BlockValues)] ^= 0x01;
  const std::vector<uint8_t> changed = p.block(0);

  rig.dev->addFault({f.kind, code, k, f.times});
  if (f.cancel) rig.dev->onArrival = [&] { rig.state.session.Busy = false; };
  const HangBound bound(rig.clock, [&] { rig.state.session.Busy = false; });

  QString error;
  switch (op) {
    case Op::Read:
      error = rig.read();
      break;
    case Op::Write:
      error = rig.ops->WriteSettings(p.controller(), p.hardware(), nullptr, sent.data(), l.BlockWriteStart,
                                     l.BlockWriteLength);
      break;
    case Op::Default:
      error = rig.ops->FactoryDefault(240, [&] { return rig.read(); });
      break;
  }
  ASSERT_FALSE(bound.hung()) << "no end in " << kHangMs << " ms of virtual time";
  EXPECT_EQ(rig.dev->refusedReports(), 0);

  const bool transient = EffectOf(f) == Effect::Transient || SucceedsDespiteFault(op, f, k, last);
  if (transient) {
    ASSERT_EQ(error, QString()) << "a transient fault must not fail the operation";
  } else {
    const QString failure =
        op == Op::Write ? QStringLiteral("Update Settings Fail.") : QStringLiteral("Get Settings Fail.");
    ASSERT_EQ(error, failure) << "a fatal fault must fail the operation";
  }

  switch (op) {
    case Op::Read:
      if (transient) {
        EXPECT_EQ(0, std::memcmp(rig.block.data(), before.data(), static_cast<size_t>(p.modeReadSize())));
      } else {
        EXPECT_EQ(rig.block[0], 0) << "nothing is handed out of a failed read";
      }
      break;
    case Op::Write: {
      const bool stored = transient || StoredDespiteFailure(f, k, last);
      EXPECT_EQ(p.writes, stored ? 1 : 0);
      EXPECT_EQ(p.block(0), stored ? sent : before) << "the device keeps either block whole";
      EXPECT_EQ(rig.state.session.DeviceIdentified, transient) << "a failed send drops the identification";
      break;
    }
    case Op::Default:
      // The device accepted the default before the re-read: it has restored
      // its block whatever the re-read then met.
      EXPECT_EQ(p.block(0), p.factoryBlock(0));
      EXPECT_NE(changed, p.factoryBlock(0));
      if (transient) {
        EXPECT_EQ(0, std::memcmp(rig.block.data(), p.factoryBlock(0).data(),
                                 static_cast<size_t>(p.modeReadSize())));
      }
      break;
  }
}

TEST_P(FaultMatrix, AtEveryChunk) {
  const MatrixParam param = GetParam();
  const int last = LastChunk(param.op, Persona(param.family));
  for (int k = param.first; k <= param.last; ++k) {
    SCOPED_TRACE("chunk " + std::to_string(k) + " of " + std::to_string(last));
    RunCase(param.family, param.op, *param.fault, k);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

std::vector<MatrixParam> AllParams() {
  std::vector<MatrixParam> out;
  for (PersonaKind family : kFamilies)
    for (Op op : {Op::Read, Op::Write, Op::Default})
      for (const FaultKind& f : kKinds) {
        if ((f.readOnly && op == Op::Write) || (f.writeOnly && op != Op::Write)) continue;
        const int last = LastChunk(op, Persona(family));
        for (int first = 0; first <= last; first += kShard)
          out.push_back({family, op, &f, first, std::min(last, first + kShard - 1)});
      }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Families, FaultMatrix, ::testing::ValuesIn(AllParams()), ParamName);

// ------------------------------------------------- through the window

// The identification (80 bytes) and the first read of each family that
// reads at connection, through the window's poll: a transient fault leaves
// the device identified with its block read; a fatal one leaves it
// unidentified and the window usable, and the next tick starts over.
struct WindowParam {
  PersonaKind family;
  bool identification;  // fault in the identification, else in the first read
  const FaultKind* fault;
};

void PrintTo(const WindowParam& p, std::ostream* os) {
  *os << PersonaName(p.family) << (p.identification ? " identification, " : " first read, ") << p.fault->name;
}

std::string WindowParamName(const ::testing::TestParamInfo<WindowParam>& info) {
  return CaseName(PersonaName(info.param.family), info.param.identification ? "identification" : "first_read",
                  info.param.fault->name);
}

class WindowFaultMatrixTest : public PersonaWindowTest<>,
                              public ::testing::WithParamInterface<WindowParam> {};

// Chunk indexes looked at through the window: every one, but of the large
// car's first read (303 chunks, 4832 bytes) only the first two, one in the
// middle, the last full one and the closing empty one: every index of it,
// each with a fault that costs ten passes, is too slow for the sanitizer
// build. The link-level matrix above covers every index of its mode read.
std::vector<int> WindowChunks(bool identification, const Persona& p) {
  const int last = identification ? kIdentReplySize / 16 : p.blockSize() / 16;
  if (last > 32) return {0, 1, last / 2, last - 1, last};
  std::vector<int> all;
  for (int k = 0; k <= last; ++k) all.push_back(k);
  return all;
}

TEST_P(WindowFaultMatrixTest, PollSurvivesEveryFault) {
  const WindowParam param = GetParam();
  const FaultKind& f = *param.fault;
  ASSERT_TRUE(copyShippedLang());
  w = std::make_unique<TfrmInterface>(env());
  const uint8_t code = param.identification ? CmdIdentify : CmdReadSettings;
  for (int k : WindowChunks(param.identification, Persona(param.family))) {
    SCOPED_TRACE("chunk " + std::to_string(k));
    plugPersona(param.family);
    w->HidCtlDeviceArrival();
    ASSERT_NE(w->Session.DeviceHandle, nullptr);
    dev->addFault({f.kind, code, k, f.times});
    if (f.cancel) dev->onArrival = [&] { w->HidCtlDeviceArrival(); };
    const HangBound bound(scoped.clock, [&] { w->InterruptDeviceOperation(); });
    const int dialogs = prompts.count("dialog");

    w->Timer1Timer();

    ASSERT_FALSE(bound.hung()) << "no end in " << kHangMs << " ms of virtual time";
    EXPECT_EQ(dev->refusedReports(), 0);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_FALSE(w->Session.Connecting);
    EXPECT_EQ(w->ProgressForm, nullptr);
    EXPECT_EQ(prompts.count("dialog"), dialogs) << "a first failure is not reported";
    if (EffectOf(f) == Effect::Transient) {
      ASSERT_TRUE(w->Session.DeviceIdentified);
      EXPECT_EQ(w->Session.ControllerName, persona->controller());
      EXPECT_TRUE(w->Session.SettingsValid);
      EXPECT_TRUE(w->Circle1->lit());
      const auto& block = persona->block(persona->currentMode());
      EXPECT_EQ(0, std::memcmp(w->Session.SettingsBlock, block.data(), block.size()));
    } else {
      EXPECT_FALSE(w->Session.DeviceIdentified);
      EXPECT_FALSE(w->Session.SettingsValid);
      EXPECT_FALSE(w->Circle1->lit());
    }
    dev->clearFaults();
    dev->onArrival = nullptr;
  }
}

std::vector<WindowParam> WindowParams() {
  std::vector<WindowParam> out;
  for (PersonaKind family : {PersonaKind::CarLarge, PersonaKind::V4, PersonaKind::Standard})
    for (bool identification : {true, false})
      for (const FaultKind& f : kKinds)
        if (!f.writeOnly) out.push_back({family, identification, &f});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Families, WindowFaultMatrixTest, ::testing::ValuesIn(WindowParams()),
                         WindowParamName);

}  // namespace
