// A write the user made no edit for sends back the device's own bytes, per
// layout family, through the real window against the simulated device:
// random device memory -> read -> write -> the device's memory is unchanged.
//
// The memory is random within each item's bytes: option values the lists
// can show, one entry beyond the list and (for items stored with an offset)
// below it; track-bar values anywhere in the byte; custom values and their
// limits anywhere in 16 bits; mode bytes the selector cannot show; mode
// names that are not text; curves and the gaps between items at random.
//
// The one change the window may make is the profile's own: a selection rule
// ("trigger,2,target,value") runs when the pages are filled, so when the
// device's value of an item is the trigger, its target may go back as the
// rule's entry. (A selection that only stands in for a value the list
// cannot show fires no such rule.)
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <random>

#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "app/Utils.h"
#include "device/Frames.h"
#include "params/BlockMapping.h"
#include "params/PagePlan.h"
#include "params/Profile.h"
#include "sim/PersonaWindow.h"

using namespace frames;

namespace {

// Airplanes are not read at connection: their block is read after a
// factory default, which here restores the memory the test chose.
class ChosenDefaultPersona : public Persona {
 public:
  using Persona::Persona;
  std::vector<uint8_t> restore;
  std::optional<std::vector<Frame>> command(uint8_t code, const Frame& request) override {
    if (code == CmdFactoryDefault && !restore.empty()) {
      block(currentMode()) = restore;
      const DeviceKind kind{request.front(), request.back()};
      return std::vector<Frame>{ShortFrame(kind, ReplyAccept)};
    }
    return Persona::command(code, request);
  }
};

class RoundTripTest : public PersonaWindowTest<ChosenDefaultPersona> {
 protected:
  void open(PersonaKind kind) {
    w.reset();
    plugPersona(kind);
    ASSERT_NO_FATAL_FAILURE(openWindow({.language = &TfrmInterface::English1}));
    identify();
  }

  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  int listLength(int i) const {
    return static_cast<int>(
        TryExpandValueList(w->Session.Profile.items[i].evalue).value_or(QStringList()).size());
  }

  std::vector<uint8_t> randomMemory(const std::vector<uint8_t>& base) {
    const DeviceFamily f = persona->family();
    const BlockLayout l = persona->layout();
    const int WS = l.BlockWriteStart, V = l.BlockValues, M = l.BlockMax, D = l.BlockDefault, K = l.BlockCount;
    std::vector<uint8_t> b = base;
    for (int k = WS; k < WS + l.BlockWriteLength; ++k)
      b[static_cast<size_t>(k)] = static_cast<uint8_t>(rnd(0, 255));
    auto put = [&](int at, int v) { b[static_cast<size_t>(at)] = static_cast<uint8_t>(v); };
    const bool large = f == DeviceFamily::FamilyCarLarge || f == DeviceFamily::FamilyV4;
    if (f != DeviceFamily::FamilyAirplane) {
      put(K, base[static_cast<size_t>(K)]);
      put(K + 1, base[static_cast<size_t>(K + 1)]);
      // The running mode (the write goes to the mode its first byte names)
      // or one the selector cannot show.
      put(WS, rnd(0, 1) ? persona->currentMode() : rnd(persona->modeCount(), 255));
      // Half the names are plain text padded with blanks.
      if (rnd(0, 1)) {
        const int n = rnd(0, 15);
        for (int k = 0; k < 15; ++k) put(WS + 1 + k, k < n ? rnd('A', 'z') : ' ');
      }
    }
    const auto table = AirplaneTable(persona->controller());
    const int items = f == DeviceFamily::FamilyAirplane
                          ? static_cast<int>(table.size())
                          : std::min(w->Session.Profile.itemCount, large ? 32 : 16);
    for (int i = 0; i < items; ++i) {
      const ITEM& it = w->Session.Profile.items[i];
      const int m = EffectiveMode(it.mode);
      if (m == kModeTrack5 || m == kModeTrack6) {
        put(V + i, rnd(0, 255));
        continue;
      }
      if (!HasOptionCombo(m)) continue;
      const int length = listLength(i);
      const int highest =
          f == DeviceFamily::FamilyAirplane ? table[static_cast<size_t>(i)].highest : rnd(0, length);
      const int count = std::min(length, highest + 1);
      const int offset = large && m <= kModeCustomTenths ? StoredOffset(it).value_or(0) : 0;
      put(V + i, rnd(0, std::min(255, offset + count)));
      if (f == DeviceFamily::FamilyAirplane) continue;
      put(M + i, highest);
      put(D + i, rnd(0, highest + 1));
      if (f == DeviceFamily::FamilyStandard && (m == kModeCustomInt || m == kModeCustomTenths))
        for (int k : {M + 16 + 2 * i, M + 17 + 2 * i, M + 48 + 2 * i, M + 49 + 2 * i}) put(k, rnd(0, 255));
    }
    return b;
  }

  // Targets a selection rule of the profile may have set while the pages
  // were filled from memory b: target -> the byte the rule gives it.
  std::map<int, int> ruledBytes(const std::vector<uint8_t>& b) const {
    std::map<int, int> out;
    const BlockLayout l = persona->layout();
    const bool large =
        persona->family() == DeviceFamily::FamilyCarLarge || persona->family() == DeviceFamily::FamilyV4;
    auto offsetOf = [&](int i) {
      return large && EffectiveMode(w->Session.Profile.items[i].mode) <= kModeCustomTenths
                 ? StoredOffset(w->Session.Profile.items[i]).value_or(0)
                 : 0;
    };
    for (int i = 0; i < w->Session.Profile.itemCount; ++i)
      for (const QString& rule :
           TryExpandValueList(w->Session.Profile.items[i].link).value_or(QStringList())) {
        const QStringList f = rule.split(',');
        if (f.size() < 4 || f[1].toInt() != 2) continue;
        const int shown = b[static_cast<size_t>(l.BlockValues + i)] - offsetOf(i);
        const int target = f[2].toInt();
        if (shown == f[0].toInt()) out[l.BlockValues + target] = f[3].toInt() + offsetOf(target);
      }
    return out;
  }

  void readMemory(const std::vector<uint8_t>& memory);
  void expectDeviceBytes(const std::vector<uint8_t>& memory);

  std::mt19937 rng{20261216};
};

// Reads memory into the window as the device's running mode.
void RoundTripTest::readMemory(const std::vector<uint8_t>& memory) {
  if (persona->family() == DeviceFamily::FamilyAirplane) {
    persona->restore = memory;
    w->btnDefaultClick();
  } else {
    persona->block(persona->currentMode()) = memory;
    w->btnConnectClick();  // off and on again: the next tick reads anew
    w->btnConnectClick();
    w->Timer1Timer();
  }
  settle();
}

// What a write sent against what the device held: only the profile's own
// rules may have changed a byte.
void RoundTripTest::expectDeviceBytes(const std::vector<uint8_t>& memory) {
  const std::vector<uint8_t>& now = persona->block(persona->currentMode());
  const auto ruled = ruledBytes(memory);
  for (size_t k = 0; k < now.size(); ++k) {
    if (now[k] == memory[k]) continue;
    const auto rule = ruled.find(static_cast<int>(k));
    EXPECT_TRUE(rule != ruled.end() && now[k] == rule->second)
        << "byte " << k << ": device sent " << int(memory[k]) << ", the write sent " << int(now[k]);
  }
}

TEST_F(RoundTripTest, WriteWithoutEditSendsBackTheDevicesBytesPerFamily) {
  const PersonaKind kinds[] = {PersonaKind::AirplaneTableA, PersonaKind::AirplaneTableB,
                               PersonaKind::CarLarge, PersonaKind::V4, PersonaKind::Standard};
  for (PersonaKind kind : kinds) {
    SCOPED_TRACE(PersonaName(kind));
    ASSERT_NO_FATAL_FAILURE(open(kind));
    const bool airplane = persona->family() == DeviceFamily::FamilyAirplane;
    for (int round = 0; round < 15; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const std::vector<uint8_t> memory = randomMemory(persona->block(persona->currentMode()));
      prompts.calls.clear();
      readMemory(memory);
      ASSERT_TRUE(w->Session.DeviceIdentified);
      ASSERT_FALSE(w->SoftwareTooOld);
      // (The airplanes' write button stays off: they were never read at
      // connection. The handler itself still writes.)
      if (!airplane) {
        ASSERT_TRUE(w->btnUpdate->isEnabled());
      }

      w->btnUpdateClick();
      ASSERT_EQ(prompts.last("dialog").text,
                w->LangIni->readString("common", w->LangKey("setting_succ"), ""));
      expectDeviceBytes(memory);
    }
  }
}

// The same memory through the user's backup: export, then import that file
// and write. The file carries what the device holds, also where the widgets
// only stand in for it, so the device gets its own bytes back.
TEST_F(RoundTripTest, ExportImportWriteSendsBackTheDevicesBytesPerFamily) {
  const PersonaKind kinds[] = {PersonaKind::AirplaneTableA, PersonaKind::AirplaneTableB,
                               PersonaKind::CarLarge, PersonaKind::V4, PersonaKind::Standard};
  const QString file = dir.filePath("backup.txt");
  prompts.defaultReplace = true;  // each round replaces the backup of the last
  for (PersonaKind kind : kinds) {
    SCOPED_TRACE(PersonaName(kind));
    ASSERT_NO_FATAL_FAILURE(open(kind));
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const std::vector<uint8_t> memory = randomMemory(persona->block(persona->currentMode()));
      readMemory(memory);
      ASSERT_TRUE(w->Session.DeviceIdentified);
      ASSERT_FALSE(w->SoftwareTooOld);
      prompts.calls.clear();
      prompts.files = {file};
      w->Export1Click();
      prompts.files = {file};
      w->Import1Click();
      EXPECT_EQ(prompts.count("dialog"), 0) << prompts.last("dialog").text.toStdString();
      w->btnUpdateClick();
      ASSERT_EQ(prompts.last("dialog").text,
                w->LangIni->readString("common", w->LangKey("setting_succ"), ""));
      expectDeviceBytes(memory);
    }
  }
}

}  // namespace
