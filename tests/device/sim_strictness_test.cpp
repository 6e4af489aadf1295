// The simulated device is as strict as the real one: an output report whose
// id does not fit the frame in it is refused, and each family sends its
// blocks in the device's own sizes. The flow tests rely on this; here it is
// pinned down.
#include <cstring>

#include "LinkFixture.h"
#include "device/Identification.h"
#include "sim/Personas.h"

using namespace frames;

namespace {

// An output report as the adapter gets it: id, frame, zeroes.
Report Packed(uint8_t id, const Frame& f) {
  Report r(65, 0);
  r[0] = id;
  std::memcpy(r.data() + 1, f.data(), f.size());
  return r;
}

}  // namespace

using SimStrictnessTest = LinkFixture;

TEST_F(SimStrictnessTest, ReportIdMustFitTheFrame) {
  const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  struct Row {
    const char* what;
    uint8_t id;
    Frame frame;
    bool heard;
  };
  const Row rows[] = {
      {"handshake, id 1", 1, ShortFrame(KindEsc, CmdHandshake), true},
      {"handshake, id 2", 2, ShortFrame(KindEsc, CmdHandshake), false},
      {"handshake, id 4", 4, ShortFrame(KindEsc, CmdHandshake), false},
      {"CRC frame, id 2", 2, CrcFrame(KindEsc, CmdIdentify, 0), true},
      {"CRC frame, id 3", 3, CrcFrame(KindEsc, CmdIdentify, 0), false},
      {"CRC frame, id 4", 4, CrcFrame(KindEsc, CmdIdentify, 0), false},
      {"mode frame, id 3", 3, ModeFrame(KindEsc, CmdReadSettings, 0xFF), true},
      {"mode frame, id 2", 2, ModeFrame(KindEsc, CmdReadSettings, 0xFF), false},
      {"full chunk, id 4", 4, ChunkFrame(KindEsc, CmdWriteSettings, 0, data, 16), true},
      {"full chunk, id 2", 2, ChunkFrame(KindEsc, CmdWriteSettings, 0, data, 16), false},
      {"short chunk, id 4", 4, ChunkFrame(KindEsc, CmdWriteSettings, 0, data, 4), true},
      {"empty chunk, id 2", 2, ChunkFrame(KindEsc, CmdWriteSettings, 0, data, 0), true},
      {"empty chunk, id 4", 4, ChunkFrame(KindEsc, CmdWriteSettings, 0, data, 0), false},
      {"one-byte chunk, id 3", 3, ChunkFrame(KindEsc, CmdWriteSettings, 0, data, 1), true},
      {"one-byte chunk, id 4", 4, ChunkFrame(KindEsc, CmdWriteSettings, 0, data, 1), false},
      {"handshake, id 0", 0, ShortFrame(KindEsc, CmdHandshake), false},
      {"handshake, id 5", 5, ShortFrame(KindEsc, CmdHandshake), false},
  };
  for (const Row& r : rows) {
    dev.clearLog();
    dev.resetLink();
    const Report report = Packed(r.id, r.frame);
    // The adapter takes the report either way; only the device tells.
    EXPECT_EQ(state.session.DeviceHandle->writeTo(report.data(), report.size(), 300), 65) << r.what;
    EXPECT_EQ(dev.refusedReports(), r.heard ? 0 : 1) << r.what;
    EXPECT_EQ(dev.framesReceived().size(), r.heard ? 1u : 0u) << r.what;
    if (r.heard) {
      EXPECT_EQ(dev.framesReceived().at(0), r.frame) << r.what;
    }
  }
}

TEST_F(SimStrictnessTest, PersonasSendTheirFamilysBlockSizes) {
  struct Row {
    PersonaKind kind;
    size_t runningMode;  // mode byte 0xFF (first read)
    size_t chosenMode;   // a mode of the selector
  };
  const Row rows[] = {
      {PersonaKind::AirplaneTableA, 240, 240}, {PersonaKind::AirplaneTableB, 240, 240},
      {PersonaKind::CarLarge, 4832, 736},      {PersonaKind::V4, 240, 240},
      {PersonaKind::Standard, 240, 240},       {PersonaKind::MotorChecker, 240, 240},
  };
  for (const Row& r : rows) {
    Persona p(r.kind);
    const DeviceKind k = p.deviceKind();
    EXPECT_EQ(p.readBlock(CmdReadSettings, ModeFrame(k, CmdReadSettings, 0xFF))->size(), r.runningMode)
        << PersonaName(r.kind);
    EXPECT_EQ(p.readBlock(CmdReadSettings, ModeFrame(k, CmdReadSettings, 0))->size(), r.chosenMode)
        << PersonaName(r.kind);
    // What a family's layout reads from the block lies inside the first read.
    const BlockLayout l = p.layout();
    for (int end :
         {l.BlockWriteStart + l.BlockWriteLength, l.BlockCount + 2, l.BlockMax + 16, l.BlockDefault + 16})
      EXPECT_LE(static_cast<size_t>(end), r.runningMode) << PersonaName(r.kind);
  }
}
