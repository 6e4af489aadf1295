/*
 * Checks how an identification answer is split and what its texts decide. Reply builds an 80-byte
 * answer of three 16-byte texts followed by two 16-byte blocks, and ParseIdentReply splits it into
 * trimmed texts and raw blocks. ApplyIdentBlocks then copies blocks into status, id and display
 * buffers according to the controller and hardware. The same pair also picks the settings layout,
 * whether settings are read at connection, and the progress maxima. A second part checks the kind
 * menu table and how each channel-module entry sets the scan mode, link sub-mode and the head
 * bytes of module and channel device.
 */
#include "device/Identification.h"

#include <gtest/gtest.h>

#include <cstring>

#include "device/ChannelScan.h"
#include "device/DeviceKind.h"

namespace {

// An identification answer with the three texts and two recognisable blocks.
std::array<uint8_t, 80> Reply(const char* firmware, const char* hardware, const char* controller,
                              const char* blockAText = nullptr) {
  // Texts longer than 16 bytes are cut to 16. A shorter text is followed by zeros from the value
  // initialisation, so each field ends in NUL unless it fills all 16 bytes.
  std::array<uint8_t, 80> r{};
  std::memcpy(r.data(), firmware, std::min<size_t>(16, std::strlen(firmware)));
  std::memcpy(r.data() + 16, hardware, std::min<size_t>(16, std::strlen(hardware)));
  std::memcpy(r.data() + 32, controller, std::min<size_t>(16, std::strlen(controller)));
  // Block A holds 0xA0..0xAF and block B holds 0xB0..0xBF, so a copied buffer shows by its first
  // and last byte which block it came from.
  for (int i = 0; i < 16; ++i) {
    r[48 + i] = static_cast<uint8_t>(0xA0 + i);
    r[64 + i] = static_cast<uint8_t>(0xB0 + i);
  }
  // With blockAText, block A is zeroed and then carries that text instead of the marker bytes.
  if (blockAText) {
    std::memset(r.data() + 48, 0, 16);
    std::memcpy(r.data() + 48, blockAText, std::min<size_t>(16, std::strlen(blockAText)));
  }
  return r;
}

// Expected results of LayoutOf; every case in the identity table maps to one of these four.
const BlockLayout kAirplane{0, 16, 7, 0, 0, 0};
const BlockLayout kCarLarge{48, 688, 64, 1376, 1424, 16};
const BlockLayout kV4{48, 96, 64, 96, 144, 16};
const BlockLayout kStandard{176, 64, 192, 0, 96, 32};

// Bit flags for what ApplyIdentBlocks copies: block A into status, block A or block B into id, or
// block A's text into the display string.
enum Blocks { None = 0, StatusA = 1, IdA = 2, IdB = 4, Display = 8 };

struct IdentityCase {
  const char* controller;
  const char* hardware;
  BlockLayout layout;
  int blocks;
  bool firstReadEsc;    // first read with the ESC kind checked
  bool firstReadOther;  // first read with another kind checked
  int progressMax;
};

}  // namespace

// Controller names are matched exactly, so lowercase car_esc gets nothing. The progress maximum
// depends on the hardware text alone, which is why that row still expects 4832. For CAR_ESC, the
// layout and blocks change with small differences in the hardware text.
TEST(Identification, IdentityTableGivesLayoutBlocksAndFirstRead) {
  const IdentityCase cases[] = {
      {"AIRPLANE", "AP-H1", kAirplane, None, false, false, 240},
      {"AIRPLANE_PID", "x", kAirplane, None, false, false, 240},
      {"AIRPLANE_V2", "x", kAirplane, None, false, false, 240},
      {"AIRPLANE_PID_V2", "AP-H2", kAirplane, None, false, false, 240},
      {"AIRPLANE_ESC", "AE-1", kStandard, None, true, false, 240},
      {"AIRPLANE_ESC", "0", kStandard, None, false, false, 240},
      {"Calvoren_V3", "C3", kStandard, IdA, true, false, 240},
      {"Calvoren_HV_V3", "C3", kStandard, IdA, false, false, 240},
      {"CAR_ESC", "VQ45-SD-01", kCarLarge, StatusA | IdB, true, true, 4832},
      {"CAR_ESC", "VQ45xBSD", kCarLarge, StatusA | IdB, true, true, 4832},
      {"CAR_ESC", "VQ47-SD", kCarLarge, StatusA | IdB, true, true, 4832},
      {"CAR_ESC", "VQ46-SL-2", kStandard, IdA, true, true, 240},
      {"CAR_ESC", "LARKSPIRE_456X", kCarLarge, StatusA, true, true, 4832},
      {"CAR_ESC", "LARKSPIRE_45", kStandard, None, true, true, 240},
      {"CAR_ESC", "VQ45-S", kStandard, None, true, true, 240},  // too short for "SD"
      {"CAR_ESC", "VQ45-BS", kStandard, None, true, true, 240},
      {"CAR_ESC", "VQ49-SD", kStandard, None, true, true, 240},
      {"BOAT_ESC", "BT-200", kStandard, None, true, true, 240},
      {"BOAT_ESC", "VQ80-_YT", kStandard, IdA, true, true, 240},
      {"Calvoren_V4", "CV4-HW1", kV4, IdA, true, true, 240},
      {"Calvoren_HV_V4", "x", kV4, IdA, true, true, 240},
      {"Calvoren_V4_FL", "x", kV4, IdA, false, false, 240},
      {"MOTOR_CHECKER", "MC-1", kStandard, None, true, true, 240},
      {"JQ_FOC_ESC_V5", "x", kStandard, Display, false, false, 240},
      {"MY_VQ_VORTELIN_8", "x", kStandard, Display, false, false, 240},
      {"car_esc", "VQ45-SD-01", kStandard, None, false, false, 4832},  // names are case-exact
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.controller) + " / " + c.hardware);
    const QString e = QString::fromLatin1(c.controller);
    const QString h = QString::fromLatin1(c.hardware);
    EXPECT_EQ(LayoutOf(e, h), c.layout);

    // The buffers are prefilled with 0x11, 0x22 and "kept", so any part that ApplyIdentBlocks
    // leaves alone is seen unchanged.
    uint8_t status[16];
    uint8_t id[16];
    std::memset(status, 0x11, 16);
    std::memset(id, 0x22, 16);
    QString display = "kept";
    // The display text has a leading blank and a trailing tab but is expected back as "5.0.3", so
    // it is trimmed on the way.
    const auto raw = Reply("1.0", c.hardware, c.controller, (c.blocks & Display) ? " 5.0.3\t" : nullptr);
    const IdentReply reply = ParseIdentReply(raw.data());
    ApplyIdentBlocks(reply, status, id, display);
    EXPECT_EQ(status[0], (c.blocks & StatusA) ? 0xA0 : 0x11);
    EXPECT_EQ(status[15], (c.blocks & StatusA) ? 0xAF : 0x11);
    // Block A takes precedence in these expectations; no row sets both IdA and IdB.
    EXPECT_EQ(id[0], (c.blocks & IdA) ? 0xA0 : (c.blocks & IdB) ? 0xB0 : 0x22);
    EXPECT_EQ(id[15], (c.blocks & IdA) ? 0xAF : (c.blocks & IdB) ? 0xBF : 0x22);
    EXPECT_EQ(display, (c.blocks & Display) ? QString("5.0.3") : QString("kept"));

    // The first argument tells whether the ESC kind is checked. Some rows, such as AIRPLANE_ESC
    // with AE-1, read settings only when it is.
    EXPECT_EQ(ReadsSettingsAtConnection(true, e, h), c.firstReadEsc);
    EXPECT_EQ(ReadsSettingsAtConnection(false, e, h), c.firstReadOther);
    EXPECT_EQ(FirstReadProgressMax(h), c.progressMax);
    // The default read's maximum is 736 exactly where the first read's is 4832; otherwise it is
    // 240.
    EXPECT_EQ(DefaultReadProgressMax(h), c.progressMax == 4832 ? 736 : 240);
  }
}

TEST(Identification, ReplyTextsAreTrimmedUtf8UpToNul) {
  std::array<uint8_t, 80> r{};
  // The leading control byte and the blanks are trimmed away, but DEL survives.
  const char fw[] = "\x01 1.02 \x7F";  // control and blank around; DEL (127) is kept
  std::memcpy(r.data(), fw, sizeof fw - 1);
  const char hw[] = "AB\0CD";  // stops at the first NUL
  std::memcpy(r.data() + 16, hw, sizeof hw - 1);
  // Six UTF-8 bytes for two characters plus ten letters fill the field exactly with no NUL, and
  // the result is decoded as UTF-8.
  const char name[] =
      "\xE7\x94\xB5\xE8\xB0\x83"
      "ABCDEFGHIJ";  // two Chinese characters + 10: all 16 bytes
  std::memcpy(r.data() + 32, name, 16);
  // Markers on the first byte of block A and the last byte of block B check where each block
  // begins and ends.
  r[48] = 0x5A;
  r[79] = 0xC3;

  const IdentReply reply = ParseIdentReply(r.data());
  EXPECT_EQ(reply.firmware, QString("1.02 \x7F"));
  EXPECT_EQ(reply.hardware, QString("AB"));
  EXPECT_EQ(reply.controller, QString::fromUtf8("电调ABCDEFGHIJ"));
  EXPECT_EQ(reply.blockA[0], 0x5A);
  EXPECT_EQ(reply.blockB[15], 0xC3);

  // A field without a NUL ends at its 16th byte and does not run into the next.
  std::memset(r.data(), 'F', 16);
  std::memset(r.data() + 16, 'H', 16);
  EXPECT_EQ(ParseIdentReply(r.data()).firmware, QString(16, 'F'));
}

// For each menu entry this checks the head byte, whether choosing it stops when the head is
// unchanged, the list box entry, the ESC controls, the timer and the link mode. Of these entries
// only VORTELIN5 leaves the timer off.
TEST(DeviceKind, MenuTableAndResetRule) {
  struct Row {
    KindEntry entry;
    uint8_t head;
    bool stops;
    int list;
    bool esc;
    bool timer;
    uint8_t link;
  };
  const Row rows[] = {
      {KindEntry::ESCSpeedController1, 0xA5, true, 0, true, true, 0},
      {KindEntry::MotorChecker1, 0xA6, true, 1, false, true, 0},
      {KindEntry::LCDProgramCard1, 0xC3, true, 1, false, true, 0},
      {KindEntry::VORTELIN1, 0xA8, false, 2, false, true, frames::LinkModePlain},
      {KindEntry::VORTELIN2, 0xA8, false, 2, false, true, frames::LinkModeOther},
      {KindEntry::VORTELIN3, 0xA8, false, 2, false, true, frames::LinkModeOther},
      {KindEntry::VORTELIN4, 0xA8, false, 2, false, true, frames::LinkModeOther},
      {KindEntry::VORTELIN5, 0xA8, false, 2, false, false, frames::LinkModeSettings},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.entry));
    const KindChoice c = KindChoiceOf(r.entry);
    EXPECT_EQ(c.head, r.head);
    EXPECT_EQ(c.stopsWhenHeadIsSame, r.stops);
    EXPECT_EQ(c.listBoxEntry, r.list);
    EXPECT_EQ(c.escControls, r.esc);
    EXPECT_EQ(c.switchesTimerOn, r.timer);
    EXPECT_EQ(LinkModeOf(r.entry), r.link);
    // Channel-module mode means a nonzero link mode. Channel checks are reset only for
    // LinkModeOther, and settings-mode controls appear only for LinkModeSettings.
    EXPECT_EQ(IsChannelModuleMode(r.entry), r.link != 0);
    EXPECT_EQ(c.resetsChannelChecks, r.link == frames::LinkModeOther);
    EXPECT_EQ(c.settingsModeControls, r.link == frames::LinkModeSettings);
  }
  // In each pair shown, the tail is the head with its two hex digits swapped.
  EXPECT_EQ(TailOf(0xA5), 0x5A);
  EXPECT_EQ(TailOf(0xC3), 0x3C);
  EXPECT_EQ(TailOf(0xA8), 0x8A);

  // HeadAfterReset changes only 0xA6 with the flag set, turning it into 0xA8; every other case
  // keeps its head.
  EXPECT_EQ(HeadAfterReset(0xA6, true), 0xA8);   // module left in a pass-through head
  EXPECT_EQ(HeadAfterReset(0xA6, false), 0xA6);  // the motor checker stays reachable
  EXPECT_EQ(HeadAfterReset(0xA5, true), 0xA5);
  EXPECT_EQ(HeadAfterReset(0xC3, false), 0xC3);
}

// Everything the window asks about the channel module follows from the one
// menu choice: a wrong row here sends the module the wrong link mode or
// scans with the wrong frame bytes.
TEST(DeviceKind, ChannelModuleModesFollowTheChoice) {
  struct Row {
    KindEntry entry;
    bool multi;
    bool settings;
    ScanMode scan;
    uint8_t sub;
    uint8_t moduleHead;   // while channels are scanned or chosen
    uint8_t channelHead;  // the device behind a chosen channel
  };
  // Entries outside the multi-channel modes fall back to UartEsc with sub-mode 0. VORTELIN3 scans
  // CAN with sub-mode 1 and uses 0xA6 for both module and channel. VORTELIN4 scans CanEsc with
  // sub-mode 2, talking to the module with 0xA6 and to the device behind the channel with 0xA5.
  const Row rows[] = {
      {KindEntry::ESCSpeedController1, false, false, ScanMode::UartEsc, 0, 0xA8, 0xA5},
      {KindEntry::MotorChecker1, false, false, ScanMode::UartEsc, 0, 0xA8, 0xA5},
      {KindEntry::LCDProgramCard1, false, false, ScanMode::UartEsc, 0, 0xA8, 0xA5},
      {KindEntry::VORTELIN1, false, false, ScanMode::UartEsc, 0, 0xA8, 0xA5},
      {KindEntry::VORTELIN2, true, false, ScanMode::UartEsc, 0, 0xA8, 0xA5},
      {KindEntry::VORTELIN3, true, false, ScanMode::Can, 1, 0xA6, 0xA6},
      {KindEntry::VORTELIN4, true, false, ScanMode::CanEsc, 2, 0xA6, 0xA5},
      {KindEntry::VORTELIN5, false, true, ScanMode::UartEsc, 0, 0xA8, 0xA5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.entry));
    EXPECT_EQ(IsMultiChannelMode(r.entry), r.multi);
    EXPECT_EQ(IsModuleSettingsMode(r.entry), r.settings);
    const ScanMode scan = ScanModeOf(r.entry);
    EXPECT_EQ(scan, r.scan);
    EXPECT_EQ(LinkModeSubOf(scan), r.sub);
    EXPECT_EQ(ModuleKindOf(scan).head, r.moduleHead);
    EXPECT_EQ(ChannelDeviceKindOf(scan).head, r.channelHead);
  }
}
