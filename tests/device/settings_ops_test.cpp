/*
 * Tests for the settings read, write and factory-default loops, run over a simulated adapter and
 * persona in virtual time with no window. Each test builds a Rig, which wires a Link to a session
 * marked busy and identified, a BlockTransfer over that Link, and SettingsOps over both, and
 * records the operations' UI callbacks. A test then calls read, write or factoryDefault, sometimes
 * after adding faults or changing the session, and checks the returned error text, the persona's
 * memory and counters, and the frames the device received.
 */
#include <gtest/gtest.h>

#include <vector>

#include "device/BlockTransfer.h"
#include "device/Link.h"
#include "device/SettingsOps.h"
#include "sim/Personas.h"
#include "sim/SimDevice.h"
#include "sim/VirtualClock.h"

using namespace frames;

namespace {

// The settings loops over the simulated adapter, without a window.
struct Rig {
  // api is built from clock, and clock is declared before api, so it is constructed first; moving
  // the member declarations would hand api a clock not yet built.
  explicit Rig(PersonaKind kind) : api(clock), persona(kind) {
    SimDevice& dev = api.addAdapter("sim-adapter-1");
    device = &dev;
    persona.attach(dev);
    state.session.DeviceHandle = api.openPath("sim-adapter-1");
    state.setKind(persona.deviceKind());
    state.session.ControllerName = persona.controller();
    // Busy and DeviceIdentified start true, as after a window's identification; the failure tests
    // clear Busy to act as a cancellation, which makes the loops return "Error.".
    state.session.Busy = true;
    state.session.DeviceIdentified = true;
    // Each of link, transfer and ops takes a reference to what is built before it, so they are
    // made in this order and only after the session holds the open handle and the device kind.
    link = std::make_unique<Link>(state.session, clock, state.hooks());
    transfer = std::make_unique<BlockTransfer>(*link);
    SettingsOpsUi ui;
    // lampLit plays the connection lamp: when it is false, read, write and default all return "USB
    // Error" and send no frame.
    ui.connectionLit = [this] { return lampLit; };
    // One entry is pushed for each progress window opened, holding its maximum.
    ui.openProgress = [this](int max) { progressMaxima.push_back(max); };
    ops = std::make_unique<SettingsOps>(*link, *transfer, ui);
    block.assign(32768, 0);
  }
  QString read() { return ops->ReadSettings(persona.controller(), persona.hardware(), block.data()); }
  QString write() {
    const BlockLayout l = persona.layout();
    return ops->WriteSettings(persona.controller(), persona.hardware(), nullptr, block.data(),
                              l.BlockWriteStart, l.BlockWriteLength);
  }
  QString factoryDefault() {
    // The read is handed in as a callback, so the read-back after a default goes through the same
    // path as read(); for CarLarge the progress maximum is 736.
    return ops->FactoryDefault(DefaultReadProgressMax(persona.hardware()), [this] { return read(); });
  }

  VirtualClock clock;
  SimHidApi api;
  Persona persona;
  SimDevice* device = nullptr;
  LinkState state;
  std::unique_ptr<Link> link;
  std::unique_ptr<BlockTransfer> transfer;
  std::unique_ptr<SettingsOps> ops;
  bool lampLit = true;
  std::vector<int> progressMaxima;
  std::vector<uint8_t> block;
};

const PersonaKind kAllFamilies[] = {PersonaKind::AirplaneTableA, PersonaKind::AirplaneTableB,
                                    PersonaKind::CarLarge, PersonaKind::V4, PersonaKind::Standard};

}  // namespace

// Read the block, change every byte of it, write: the device's memory takes
// exactly the written part, and in whole chunks plus the closing short one.
TEST(SettingsOps, WriteChangesExactlyTheWrittenPartForEveryFamily) {
  for (PersonaKind kind : kAllFamilies) {
    SCOPED_TRACE(PersonaName(kind));
    Rig rig(kind);
    ASSERT_EQ(rig.read(), QString());
    const int mode = rig.persona.currentMode();
    const std::vector<uint8_t> before = rig.persona.block(mode);
    ASSERT_TRUE(std::equal(before.begin(), before.end(), rig.block.begin()));

    const BlockLayout l = rig.persona.layout();
    // XOR with 0x5A changes every byte, so a written byte can never match its old value by chance;
    // for example 0x00 becomes 0x5A.
    for (size_t i = 0; i < before.size(); ++i) rig.block[i] = static_cast<uint8_t>(before[i] ^ 0x5A);
    // In layouts where BlockCount differs from BlockValues, the first written byte is set back to
    // the mode index so that the write lands in the block compared below.
    if (l.BlockCount != l.BlockValues)
      rig.block[l.BlockWriteStart] = static_cast<uint8_t>(mode);  // keep the mode
    rig.device->clearLog();
    ASSERT_EQ(rig.write(), QString());

    const std::vector<uint8_t>& after = rig.persona.block(mode);
    for (size_t i = 0; i < after.size(); ++i) {
      const bool written = static_cast<int>(i) >= l.BlockWriteStart &&
                           static_cast<int>(i) < l.BlockWriteStart + l.BlockWriteLength;
      ASSERT_EQ(after[i], written ? rig.block[i] : before[i]) << "byte " << i;
    }
    // A 40-byte write gives 40/16+1 = 3 frames: two whole chunks and a short one of 8 bytes.
    EXPECT_EQ(rig.device->countReceived(CmdWriteSettings), l.BlockWriteLength / 16 + 1);
    EXPECT_EQ(rig.progressMaxima, std::vector<int>{l.BlockWriteLength});
  }
}

TEST(SettingsOps, FactoryDefaultRestoresAndReadsBack) {
  Rig rig(PersonaKind::CarLarge);
  const BlockLayout l = rig.persona.layout();
  // A value byte of mode 0 is changed first, so the restore has a visible effect.
  rig.persona.block(0)[l.BlockValues] = 0x77;
  ASSERT_EQ(rig.factoryDefault(), QString());
  EXPECT_EQ(rig.persona.defaults, 1);
  EXPECT_EQ(rig.block[l.BlockValues], rig.persona.factoryBlock(0)[l.BlockValues]);
  EXPECT_EQ(rig.progressMaxima, std::vector<int>{736});
  EXPECT_TRUE(rig.state.session.DeviceIdentified);
}

TEST(SettingsOps, FailuresGiveTheirErrorTexts) {
  {  // connection lamp dark: nothing is sent
    Rig rig(PersonaKind::Standard);
    rig.lampLit = false;
    // The write's texts lack the closing period that the read and default texts carry.
    EXPECT_EQ(rig.read(), "USB Error");
    EXPECT_EQ(rig.write(), "USB Error");
    EXPECT_EQ(rig.factoryDefault(), "USB Error");
    EXPECT_TRUE(rig.device->framesReceived().empty());
  }
  {  // a device that does not answer the handshake
    Rig rig(PersonaKind::Standard);
    rig.device->setSilent(true);
    EXPECT_EQ(rig.read(), "Return Fail.");
    EXPECT_EQ(rig.write(), "Return Fail");
    EXPECT_EQ(rig.factoryDefault(), "Return Fail.");
    EXPECT_FALSE(rig.state.session.DeviceIdentified);  // ten handshakes without an answer
    EXPECT_EQ(rig.device->countReceived(CmdFactoryDefault), 0);
  }
  {  // the adapter refuses writes
    Rig rig(PersonaKind::Standard);
    // With the handle cleared, the adapter refuses writes, which gives "Connect Fail".
    rig.state.session.DeviceHandle.reset();
    EXPECT_EQ(rig.read(), "Connect Fail.");
    EXPECT_EQ(rig.write(), "Connect Fail");
    EXPECT_EQ(rig.factoryDefault(), "Connect Fail.");
  }
  {  // handshakes answered, the default never accepted: ten tries
    Rig rig(PersonaKind::Standard);
    rig.persona.acceptsDefault = false;
    EXPECT_EQ(rig.factoryDefault(), "Return Fail.");
    EXPECT_EQ(rig.persona.defaults, 10);
    EXPECT_FALSE(rig.state.session.DeviceIdentified);
    EXPECT_TRUE(rig.progressMaxima.empty());
  }
  {  // the block read fails
    Rig rig(PersonaKind::Standard);
    rig.device->addFault({SimFaultKind::Silence, CmdReadSettings, 0, 1000});
    EXPECT_EQ(rig.read(), "Get Settings Fail.");
  }
  {  // the block send fails
    Rig rig(PersonaKind::Standard);
    rig.device->addFault({SimFaultKind::Silence, CmdWriteSettings, 1, 1000});
    EXPECT_EQ(rig.write(), "Update Settings Fail.");
    EXPECT_FALSE(rig.state.session.DeviceIdentified);
  }
  {  // cancelled before the first attempt
    Rig rig(PersonaKind::Standard);
    rig.state.session.Busy = false;
    EXPECT_EQ(rig.read(), "Error.");
    EXPECT_EQ(rig.write(), "Error.");
  }
}

// A reset of the device state (Busy and the identification cleared) before
// the device accepted the default is a failure, never a success.
TEST(SettingsOps, FactoryDefaultCancelledBeforeAcceptIsAFailure) {
  for (bool beforeHandshake : {true, false}) {
    SCOPED_TRACE(beforeHandshake ? "before the handshake" : "after the handshake");
    Rig rig(PersonaKind::Standard);
    auto reset = [&rig] {
      rig.state.session.Busy = false;
      rig.state.session.DeviceIdentified = false;
    };
    if (beforeHandshake) {
      // A delay of 0 runs on the first clock pump, before any handshake gets its answer.
      rig.clock.after(0, reset);  // served by the first pump
    } else {
      // The reset happens inside the handshake handler and the ack is still returned, so the loop
      // sees the cancellation only after a handshake it would otherwise take as a success.
      rig.device->setHandler(CmdHandshake, [&rig, reset](const Frame&) {
        reset();
        return std::vector<Frame>{ShortFrame(rig.persona.deviceKind(), AckHandshake)};
      });
    }
    EXPECT_EQ(rig.factoryDefault(), "Error.");
    EXPECT_EQ(rig.device->countReceived(CmdFactoryDefault), 0);
    EXPECT_FALSE(rig.state.session.DeviceIdentified);
    EXPECT_TRUE(rig.progressMaxima.empty());
  }
}
