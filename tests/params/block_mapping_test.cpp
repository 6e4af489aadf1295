#include <gtest/gtest.h>

#include <random>

#include "ProfileFixtures.h"
#include "app/Utils.h"
#include "params/BlockMapping.h"
#include "params/PagePlan.h"

namespace {

constexpr size_t kBlockSize = 32768;
using Block = std::vector<uint8_t>;

const BlockLayout kAirplane = LayoutOf(DeviceFamily::FamilyAirplane);
const BlockLayout kCarLarge = LayoutOf(DeviceFamily::FamilyCarLarge);
const BlockLayout kV4 = LayoutOf(DeviceFamily::FamilyV4);
const BlockLayout kStandard = LayoutOf(DeviceFamily::FamilyStandard);

// The item widgets as plain state: built from the page plan, filled from a
// show plan the way the window fills its widgets, read back for a collect.
struct Widgets {
  std::array<ItemWidgets, kMaxItems> items{};
  std::array<QStringList, kMaxItems> entries{};
  ModeWidgets mode;
  bool tooOld = false;

  explicit Widgets(const Profile& p) {
    const PagePlan plan = PlanPages(p, false);
    for (const PlannedPage& page : plan.pages) {
      for (const PlannedItem& it : page.items) {
        ItemWidgets& w = items[static_cast<size_t>(it.index)];
        w.hasCombo = HasOptionCombo(it.mode);
        w.selected = it.selected;
        w.entryCount = static_cast<int>(it.entries.size());
        entries[static_cast<size_t>(it.index)] = it.entries;
        w.hasSpin = it.mode == kModeCustomInt || it.mode == kModeCustomTenths;
        w.spinValue = it.spinValue;
        w.hasCurveBox = IsCurveMode(it.mode);
        w.curveHex = it.curveHex;
        w.hasTrack = it.mode == kModeTrack5 || it.mode == kModeTrack6;
        w.trackValue = it.trackValue;
      }
      if (page.modeSelector) {
        mode.present = true;
        mode.selected = page.modeSelector->selected;
      }
    }
  }

  void show(const ShowPlan& s) {
    if (s.mode && mode.present) {
      mode.selected = s.mode->selected;
      mode.name = s.mode->name;
    }
    tooOld = s.tooOld;
    for (const ItemShow& is : s.items) {
      ItemWidgets& w = items[static_cast<size_t>(is.index)];
      if (is.combo && w.hasCombo) {
        const OptionSetup o = SetupOptionEntries(entries[static_cast<size_t>(is.index)], is.combo->def,
                                                 is.combo->supported, is.combo->highest, is.combo->current);
        entries[static_cast<size_t>(is.index)] = o.entries;
        w.entryCount = static_cast<int>(o.entries.size());
        w.selected = o.selected;
        tooOld = tooOld || o.tooOld;
      }
      if (is.spin && w.hasSpin) w.spinValue = is.spin->value;
      if (is.curveHex && w.hasCurveBox) w.curveHex = *is.curveHex;
      if (is.trackValue && w.hasTrack) w.trackValue = *is.trackValue;
    }
  }
};

ShowPlan Show(const Block& b, DeviceFamily f, const Profile& p, const QString& controller = "DEV") {
  return PlanShowSettings(b.data(), b.size(), f, LayoutOf(f), controller, p);
}

Block Collect(Block b, DeviceFamily f, const Profile& p, const Widgets& w) {
  CollectSettings(b.data(), b.size(), f, LayoutOf(f), p, w.items, w.mode);
  return b;
}

// Offsets whose bytes differ.
std::vector<int> Diff(const Block& a, const Block& b) {
  std::vector<int> d;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) d.push_back(static_cast<int>(i));
  return d;
}

void PutWord(Block& b, int at, int v) {
  b[static_cast<size_t>(at)] = static_cast<uint8_t>(v >> 8);
  b[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(v);
}

void PutName(Block& b, int at, const char* name) {
  std::fill(b.begin() + at, b.begin() + at + 15, uint8_t{0x20});
  std::copy(name, name + std::strlen(name), b.begin() + at);
}

// A block of noise, so that a byte written where it should not be shows.
Block Noise(unsigned seed) {
  Block b(kBlockSize);
  std::mt19937 gen(seed);
  for (auto& x : b) x = static_cast<uint8_t>(gen());
  return b;
}

TEST(SetupOptionEntries, TrimsMarksAndSelects) {
  struct Case {
    int count;  // entries "e0".."e<count-1>", entry 1 carrying a profile marker
    int def, highest, current;
    bool supported;
    int wantCount, wantSelected, wantMarked;  // -1: none marked
    bool wantTooOld, wantEnabled;
  };
  const Case cases[] = {
      {3, 0, 2, 3, true, 3, 0, 0, false, true},    // current past the list: default
      {5, 1, 2, 2, true, 3, 2, 1, false, true},    // two entries cut off
      {2, 0, 2, 2, true, 2, 0, 0, false, true},    // exactly highest entries: not too old
      {1, 0, 2, 0, true, 1, 0, -1, true, true},    // too short: too old, nothing marked
      {1, 0, 2, 0, false, 1, 0, 0, false, false},  // unsupported never too old
      {4, 7, 3, 9, true, 4, 3, -1, true, true},    // no default entry: the last one
      {3, 1, 0, 0, true, 1, 0, -1, false, false},  // highest 0: a single, disabled entry
      {3, 2, -1, -3, true, 3, 2, 2, false, true},  // negative current (below `min`)
  };
  for (const Case& c : cases) {
    QStringList in;
    for (int i = 0; i < c.count; ++i) in << QString("e%1%2").arg(i).arg(i == 1 ? "(*) old" : "");
    const OptionSetup o = SetupOptionEntries(in, c.def, c.supported, c.highest, c.current);
    SCOPED_TRACE(testing::Message() << "count " << c.count << " def " << c.def << " highest " << c.highest
                                    << " current " << c.current);
    EXPECT_EQ(o.entries.size(), c.wantCount);
    EXPECT_EQ(o.selected, c.wantSelected);
    EXPECT_EQ(o.tooOld, c.wantTooOld);
    EXPECT_EQ(o.enabled, c.wantEnabled);
    for (int i = 0; i < o.entries.size(); ++i) {
      EXPECT_EQ(o.entries[i].endsWith("(*)"), i == c.wantMarked) << o.entries[i].toStdString();
      EXPECT_FALSE(o.entries[i].contains("old")) << "text after the old marker stays";
    }
  }
}

TEST(BlockMapping, AirplaneTablesAndRoundTrip) {
  Profile p =
      MakeProfile({MakeItem(0, "a|b|c|d"), MakeItem(0, "a|b|c"), MakeItem(7, ""), MakeItem(0, "a|b|c|d"),
                   MakeItem(0, "a|b|c"), MakeItem(0, "a|b|c|d"), MakeItem(0, "a|b|c|d"), MakeItem(0, "a|b|c"),
                   MakeItem(5, "0-10/1"), MakeItem(0, "a|b"), MakeItem(0, "a|b")});
  Block b = Noise(1);
  const uint8_t values[] = {3, 1, 0, 2, 0, 3, 2, 1, 9, 1, 1};
  std::copy(std::begin(values), std::end(values), b.begin() + 7);

  // Table B knows 8 combos; table A 7, so its last byte is left alone.
  for (const char* controller : {"AIRPLANE_PID_V2", "AIRPLANE"}) {
    SCOPED_TRACE(controller);
    const ShowPlan s = Show(b, DeviceFamily::FamilyAirplane, p, controller);
    ASSERT_EQ(s.items.size(), AirplaneTable(controller).size());
    Widgets w(p);
    w.show(s);
    EXPECT_FALSE(w.tooOld);
    EXPECT_EQ(w.items[0].selected, controller[8] ? 3 : 0);  // table A: highest 2, so 3 falls back
    const Block back = Collect(b, DeviceFamily::FamilyAirplane, p, w);
    const std::vector<int> changed = Diff(b, back);
    if (controller[8]) {
      EXPECT_TRUE(changed.empty());
    } else {
      // Item 0 of table A was beyond the device's list and is written as
      // the default; item 7, which table A does not cover, keeps its
      // profile default. Nothing outside the written part moves.
      EXPECT_EQ(changed, (std::vector<int>{7, 14}));
    }
    for (int at : changed) EXPECT_LT(at, kAirplane.BlockWriteStart + kAirplane.BlockWriteLength);
  }
  EXPECT_TRUE(AirplaneTable("AIRPLANE_ESC").empty());
}

TEST(BlockMapping, StandardLayoutRoundTripAndCustomValues) {
  Profile p = MakeProfile({MakeItem(0, "a|b|c|d"), MakeItem(1, "1|2|Custom"), MakeItem(2, "Soft|Custom"),
                           MakeItem(8, "Default|Custom"), MakeItem(5, "0-10/1"), MakeItem(7, ""),
                           MakeItem(10, ""), MakeItem(0, "a|b|c")},
                          true);
  p.items[1].maxcustom = p.items[2].maxcustom = "1000";
  Block b = Noise(2);
  const int WS = 176, V = 192, M = 96, D = 32;
  b[0] = 2;  // three modes
  b[1] = 8;  // items the device knows
  b[WS] = 1;
  PutName(b, WS + 1, "Race");
  const int highest[] = {3, 2, 1, 1, 0, 0, 0, 2}, current[] = {2, 2, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 8; ++i) {
    b[static_cast<size_t>(D + i)] = 0;
    b[static_cast<size_t>(M + i)] = static_cast<uint8_t>(highest[i]);
    b[static_cast<size_t>(V + i)] = static_cast<uint8_t>(current[i]);
  }
  PutWord(b, M + 16 + 2, 10);
  PutWord(b, M + 48 + 2, 500);
  PutWord(b, V + 16 + 2, 250);
  PutWord(b, M + 16 + 4, 0);
  PutWord(b, M + 48 + 4, 90);
  PutWord(b, V + 16 + 4, 7);

  const ShowPlan s = Show(b, DeviceFamily::FamilyStandard, p);
  ASSERT_TRUE(s.mode);
  EXPECT_EQ(s.mode->modeCount, 3);
  EXPECT_EQ(s.mode->name, "Race");
  Widgets w(p);
  w.show(s);
  EXPECT_FALSE(w.tooOld);
  EXPECT_DOUBLE_EQ(w.items[1].spinValue, 250);
  EXPECT_DOUBLE_EQ(w.items[2].spinValue, 0.7);
  EXPECT_EQ(w.items[3].curveHex, DefaultCurveHex(8, 0, 0));  // no curves in this layout

  EXPECT_TRUE(Diff(b, Collect(b, DeviceFamily::FamilyStandard, p, w)).empty());

  // One edit changes exactly its byte; the custom value is written only while
  // the custom entry is chosen, the mode name as UTF-8 padded with blanks.
  Widgets e = w;
  e.items[0].selected = 1;
  EXPECT_EQ(Diff(b, Collect(b, DeviceFamily::FamilyStandard, p, e)), std::vector<int>{V + 0});
  e = w;
  e.items[1].spinValue = 300;
  EXPECT_EQ(Diff(b, Collect(b, DeviceFamily::FamilyStandard, p, e)),
            (std::vector<int>{V + 16 + 2, V + 17 + 2}));
  e.items[1].selected = 0;
  EXPECT_EQ(Diff(b, Collect(b, DeviceFamily::FamilyStandard, p, e)), std::vector<int>{V + 1});
  e = w;
  e.items[2].spinValue = 1.9;
  EXPECT_EQ(Collect(b, DeviceFamily::FamilyStandard, p, e)[V + 16 + 5], 19);
  e = w;
  e.mode.name = "AB";
  const Block named = Collect(b, DeviceFamily::FamilyStandard, p, e);
  EXPECT_EQ(std::string(named.begin() + WS + 1, named.begin() + WS + 16), "AB             ");
  // An option with nothing selected keeps the device's byte.
  e = w;
  e.items[7].selected = -1;
  EXPECT_TRUE(Diff(b, Collect(b, DeviceFamily::FamilyStandard, p, e)).empty());
}

TEST(BlockMapping, LargeCarOffsetsCurvesAndRoundTrip) {
  Profile p = MakeProfile({
      MakeItem(0, "a|b|c|d|e", "5"),   // 0: value stored with an offset of 5
      MakeItem(1, "1|2|Custom", "5"),  // 1
      MakeItem(9, "Default|Custom"),   // 2: RPM curve j=0 at V+544
      MakeItem(4, "Default|Custom"),   // 3: 256-byte curve j=0 at V+32
      MakeItem(11, "Default|Custom"),  // 4: 64-byte curve j=0 shares V+544
      MakeItem(6, "", "0"),            // 5: track bar
      MakeItem(8, "Default|Custom"),   // 6: 256-byte curve j=1 at V+288
      MakeItem(8, "Default|Custom"),   // 7: j=2 would pass the written part
      MakeItem(3, "Default|Custom"),   // 8: RPM j=1 would pass the written part
  });
  p.items[5].min = "0";
  p.items[5].max = "200";
  Block b = Noise(3);
  const int V = 64, K = 1376, M = 1424, D = 16;
  b[K + 1] = 9;
  const int def[] = {6, 0, 0, 0, 0, 0, 0, 0, 0}, highest[] = {4, 2, 1, 1, 1, 0, 1, 1, 1},
            value[] = {7, 7, 1, 0, 0, 120, 1, 0, 0};
  for (int i = 0; i < 9; ++i) {
    b[static_cast<size_t>(D + i)] = static_cast<uint8_t>(def[i]);
    b[static_cast<size_t>(M + i)] = static_cast<uint8_t>(highest[i]);
    b[static_cast<size_t>(V + i)] = static_cast<uint8_t>(value[i]);
  }

  const ShowPlan s = Show(b, DeviceFamily::FamilyCarLarge, p);
  Widgets w(p);
  w.show(s);
  EXPECT_FALSE(w.tooOld);
  EXPECT_EQ(w.items[0].selected, 2);             // 7 - 5
  EXPECT_TRUE(w.entries[0][1].endsWith("(*)"));  // default 6 - 5
  EXPECT_EQ(w.items[1].selected, 2);
  EXPECT_DOUBLE_EQ(w.items[5].trackValue, 120);
  std::vector<uint8_t> bytes(256);
  ASSERT_EQ(HexToBytes(w.items[2].curveHex.toLatin1().constData(), bytes.data(), bytes.size()), 128);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 128, b.begin() + V + 544));
  ASSERT_EQ(HexToBytes(w.items[3].curveHex.toLatin1().constData(), bytes.data(), bytes.size()), 256);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), b.begin() + V + 32));
  ASSERT_EQ(HexToBytes(w.items[6].curveHex.toLatin1().constData(), bytes.data(), bytes.size()), 256);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), b.begin() + V + 288));
  EXPECT_EQ(w.items[7].curveHex, DefaultCurveHex(8, 0, 0));  // no room: the default stays

  EXPECT_TRUE(Diff(b, Collect(b, DeviceFamily::FamilyCarLarge, p, w)).empty());

  Widgets e = w;
  e.items[0].selected = 4;
  const Block edited = Collect(b, DeviceFamily::FamilyCarLarge, p, e);
  EXPECT_EQ(Diff(b, edited), std::vector<int>{V});
  EXPECT_EQ(edited[V], 9);
  e = w;
  e.items[3].curveHex = QString("A5").repeated(256);
  std::vector<int> want;
  for (int k = 0; k < 256; ++k)
    if (b[static_cast<size_t>(V + 32 + k)] != 0xA5) want.push_back(V + 32 + k);
  EXPECT_EQ(Diff(b, Collect(b, DeviceFamily::FamilyCarLarge, p, e)), want);
  // Curves the layout cannot hold, and hex of the wrong length, write nothing.
  e = w;
  e.items[7].curveHex = QString("11").repeated(256);
  e.items[8].curveHex = QString("22").repeated(128);
  e.items[6].curveHex = "ABC";
  EXPECT_TRUE(Diff(b, Collect(b, DeviceFamily::FamilyCarLarge, p, e)).empty());
}

TEST(BlockMapping, V4KeepsCurvesOffItsCountsAndOffsetsOnlyTheValue) {
  Profile p = MakeProfile({MakeItem(0, "a|b|c|d|e|f|g|h", "5"), MakeItem(8, "Default|Custom")}, true);
  Block b = Noise(4);
  const int V = 64, K = 96, M = 144, D = 16, WS = 48;
  b[K] = 0;
  b[K + 1] = 2;
  b[WS] = 0;
  PutName(b, WS + 1, "Track");
  b[D] = 6;
  b[M] = 7;
  b[V] = 7;
  b[D + 1] = 0;
  b[M + 1] = 1;
  b[V + 1] = 1;
  const ShowPlan s = Show(b, DeviceFamily::FamilyV4, p);
  Widgets w(p);
  w.show(s);
  EXPECT_EQ(w.items[0].selected, 2);
  EXPECT_TRUE(w.entries[0][6].endsWith("(*)"));  // only the large car offsets the default
  EXPECT_EQ(s.mode->modeCount, 1);
  EXPECT_EQ(w.mode.name, "Track");
  w.items[1].curveHex = QString("33").repeated(256);  // would land on the counts
  EXPECT_TRUE(Diff(b, Collect(b, DeviceFamily::FamilyV4, p, w)).empty());
}

TEST(BlockMapping, TooOldWhenTheDeviceKnowsMoreThanTheProfile) {
  Profile p = MakeProfile({MakeItem(0, "a|b|c"), MakeItem(0, "a|b|c")});
  Block b(kBlockSize);
  struct Case {
    int deviceItems, addonIndex, highest1;
    bool tooOld;
  };
  // Item 1 wants highest index 5 from a three-entry list: too old only while
  // the device knows item 1.
  const Case cases[] = {
      {2, 2, 2, false}, {3, 2, 2, true}, {3, 3, 2, false}, {2, 2, 5, true}, {1, 2, 5, false}};
  for (const Case& c : cases) {
    b[1] = static_cast<uint8_t>(c.deviceItems);
    b[96] = 2;
    b[97] = static_cast<uint8_t>(c.highest1);
    p.addonIndex = c.addonIndex;
    Widgets w(p);
    w.show(Show(b, DeviceFamily::FamilyStandard, p));
    EXPECT_EQ(w.tooOld, c.tooOld) << c.deviceItems << " " << c.addonIndex << " " << c.highest1;
  }
}

TEST(BlockMapping, NothingIsWrittenOutsideTheWrittenPart) {
  // Forty items of every mode, widgets in arbitrary states: a collect may
  // change bytes of the written part only.
  Profile p;
  p.tabCount = 1;
  p.itemCount = kMaxItems;
  p.siteEnabled = true;
  p.addonIndex = kMaxItems;
  std::mt19937 gen(5);
  std::array<ItemWidgets, kMaxItems> w{};
  for (int i = 0; i < kMaxItems; ++i) {
    p.items[static_cast<size_t>(i)] = MakeItem(i % 13 - 1, "a|b", QString::number(i % 3));
    ItemWidgets& x = w[static_cast<size_t>(i)];
    x.hasCombo = x.hasSpin = x.hasCurveBox = x.hasTrack = true;
    x.selected = static_cast<int>(gen() % 3);
    x.entryCount = 3;
    x.spinValue = gen() % 1000;
    x.curveHex = QString("7E").repeated(static_cast<int>(CurveBytes(p.items[static_cast<size_t>(i)].mode)));
    x.trackValue = gen() % 300;
  }
  for (DeviceFamily f : {DeviceFamily::FamilyAirplane, DeviceFamily::FamilyCarLarge, DeviceFamily::FamilyV4,
                         DeviceFamily::FamilyStandard}) {
    const BlockLayout l = LayoutOf(f);
    Block b = Noise(6), out = b;
    CollectSettings(out.data(), out.size(), f, l, p, w,
                    ModeWidgets{true, 1, QStringLiteral("很长的模式名称超过十五字节")});
    for (int at : Diff(b, out)) {
      EXPECT_GE(at, l.BlockWriteStart) << static_cast<int>(f);
      EXPECT_LT(at, l.BlockWriteStart + l.BlockWriteLength) << static_cast<int>(f);
      EXPECT_FALSE(at == l.BlockCount || at == l.BlockCount + 1) << static_cast<int>(f);
    }
  }
}

TEST(BlockMapping, ModeNameIsUtf8CutOnACharacterBoundary) {
  struct Case {
    QString name;
    bool trim;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"AB", false, "AB             "},
      {" AB\t", true, "AB             "},
      {" AB", false, " AB            "},
      {QStringLiteral("巡航模式一二"), false, QStringLiteral("巡航模式一").toUtf8()},  // 15 bytes exactly
      {QStringLiteral("ééééééééé"), false, QStringLiteral("ééééééé").toUtf8() + " "},  // 14 bytes + blank
      {QStringLiteral("ABCDEFGHIJKLMN😀"), false, "ABCDEFGHIJKLMN "},
  };
  for (const Case& c : cases) {
    const auto out = EncodeModeName(c.name, c.trim);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), 15), c.bytes) << c.name.toStdString();
    // What is stored reads back as the stored name.
    QString stored = QString::fromUtf8(c.bytes);
    while (stored.endsWith(' ')) stored.chop(1);
    EXPECT_EQ(DecodeModeName(out.data()), stored);
  }
  const uint8_t zeroEnded[15] = {'M', 'o', 'd', 'e', 0, 'x', 'x'};
  EXPECT_EQ(DecodeModeName(zeroEnded), "Mode");
}

TEST(BlockMapping, FirstPageAfterShowing) {
  struct Case {
    bool tooOld, esc;
    int attempts;
    const char* hardware;
    const char* controller;
    bool channelMode;
    FirstPage want;
  };
  const Case cases[] = {
      {true, true, 0, "H", "CAR_ESC", false, FirstPage::NoneTooOld},
      {false, true, 0, "H", "CAR_ESC", false, FirstPage::Parameters},
      {false, true, 0, "H", "XX_BOAT_ESC_2", false, FirstPage::Parameters},
      {false, true, 3, "H", "CAR_ESC", false, FirstPage::Firmware},
      {false, true, 0, "0", "CAR_ESC", true, FirstPage::Channel},
      {false, false, 0, "H", "MOTOR_CHECKER", false, FirstPage::Firmware},
      {false, true, 0, "H", "AIRPLANE", false, FirstPage::Firmware},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseFirstPage(c.tooOld, c.esc, c.attempts, c.hardware, c.controller, c.channelMode), c.want)
        << c.controller << " " << c.attempts;
}

// What each layout cannot store: value slots, track bars outside the
// large layouts, curves without room, and curves on another curve's bytes.
TEST(BlockMapping, StorageProblemsPerLayout) {
  using K = StorageProblem::Kind;
  struct Case {
    const char* name;
    DeviceFamily family;
    const char* controller;
    std::vector<int> modes;  // item i has modes[i]
    std::vector<std::pair<int, K>> want;
  };
  std::vector<int> seventeen(17, 0);
  std::vector<int> thirtyFour(34, 0);
  const Case cases[] = {
      {"standard: 16 value slots", DeviceFamily::FamilyStandard, "DEV", seventeen, {{16, K::PastValueSlots}}},
      {"standard: no curves, no track bars",
       DeviceFamily::FamilyStandard,
       "DEV",
       {0, 3, 5, 7, 10, 11},
       {{1, K::CurveNoRoom}, {2, K::TrackNotStored}, {5, K::CurveNoRoom}}},
      {"large car: 32 value slots",
       DeviceFamily::FamilyCarLarge,
       "CAR_ESC",
       thirtyFour,
       {{32, K::PastValueSlots}, {33, K::PastValueSlots}}},
      // The RPM curve and the first 64-byte curve share V + 544.
      {"large car: shared curve bytes",
       DeviceFamily::FamilyCarLarge,
       "CAR_ESC",
       {9, 11, 4, 8, 11, 8},
       {{1, K::CurveShared}, {4, K::CurveShared}, {5, K::CurveNoRoom}}},
      {"large car: track bars are stored", DeviceFamily::FamilyCarLarge, "CAR_ESC", {5, 6, 0}, {}},
      // V4's written part ends before any curve.
      {"V4: no room for curves", DeviceFamily::FamilyV4, "Calvoren_V4", {0, 8}, {{1, K::CurveNoRoom}}},
      {"airplane: the table's rows",
       DeviceFamily::FamilyAirplane,
       "AIRPLANE",
       {0, 0, 0, 0, 0, 0, 0, 0, 7},
       {{7, K::PastValueSlots}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile p;
    p.itemCount = static_cast<int>(c.modes.size());
    for (size_t i = 0; i < c.modes.size(); ++i) p.items[i] = MakeItem(c.modes[i], "a|b");
    std::vector<std::pair<int, K>> got;
    for (const StorageProblem& s : FindStorageProblems(c.family, LayoutOf(c.family), c.controller, p))
      got.push_back({s.item, s.kind});
    EXPECT_EQ(got, c.want);
  }
}

// An option item's offset must leave its values in a byte; at the integer
// extremes nothing is computed from it and the device's byte stays.
TEST(BlockMapping, OffsetThatNoByteHoldsKeepsTheDevicesByte) {
  struct Case {
    const char* min;
    std::optional<int> offset;
  };
  const Case cases[] = {{"0", 0},
                        {"5", 5},
                        {"255", 255},
                        {"256", std::nullopt},
                        {"300", std::nullopt},
                        {"-1", std::nullopt},
                        {"2147483647", std::nullopt},
                        {"-2147483648", std::nullopt},
                        {"x", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min);
    EXPECT_EQ(StoredOffset(MakeItem(0, "a|b", c.min)), c.offset);
    Profile p = MakeProfile({MakeItem(0, "a|b|c", c.min)});
    Block b(kBlockSize, 0);
    b[kCarLarge.BlockCount + 1] = 1;
    b[kCarLarge.BlockMax] = 2;
    b[kCarLarge.BlockValues] = 2;
    const ShowPlan s = Show(b, DeviceFamily::FamilyCarLarge, p, "CAR_ESC");
    EXPECT_EQ(s.items.empty(), !c.offset.has_value());
    // The entry is the byte less the offset; a value that cannot be shown
    // is named by the byte itself.
    if (!s.items.empty() && s.items[0].combo) {
      EXPECT_EQ(s.items[0].combo->current, 2 - *c.offset);
      EXPECT_EQ(s.items[0].combo->deviceByte, 2);
    }
    std::array<ItemWidgets, kMaxItems> w{};
    w[0].hasCombo = true;
    w[0].selected = 1;
    w[0].entryCount = 3;
    Block out = b;
    CollectSettings(out.data(), out.size(), DeviceFamily::FamilyCarLarge, kCarLarge, p, w, ModeWidgets{});
    if (!c.offset || *c.offset + 1 > 255)
      EXPECT_EQ(out[kCarLarge.BlockValues], 2);
    else
      EXPECT_EQ(out[kCarLarge.BlockValues], *c.offset + 1);
  }
}

// Kept parts leave the device's bytes; the mode name keeps them when
// decoding and encoding it would change them.
TEST(BlockMapping, KeptPartsLeaveTheDevicesBytes) {
  Profile p = MakeProfile({MakeItem(1, "a|b|Custom"), MakeItem(5, "0-100/5")}, true);
  p.items[0].mincustom = "0";
  p.items[0].maxcustom = "500";
  for (DeviceFamily f : {DeviceFamily::FamilyStandard, DeviceFamily::FamilyCarLarge}) {
    const BlockLayout l = LayoutOf(f);
    Block b(kBlockSize, 0);
    for (int k = l.BlockWriteStart; k < l.BlockWriteStart + l.BlockWriteLength; ++k) b[k] = uint8_t(k * 7);
    std::array<ItemWidgets, kMaxItems> w{};
    w[0] = {true, 2, 3, true, 321, false, {}, false, 0, true, true, false};
    w[1] = {false, -1, 0, false, 0, false, {}, true, 40, false, true, false};
    Block out = b;
    CollectSettings(out.data(), out.size(), f, l, p, w, ModeWidgets{true, 1, "New", true, true});
    EXPECT_EQ(out, b) << int(f);
  }
  const uint8_t plain[15] = {'R', 'a', 'c', 'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const uint8_t zeroEnded[15] = {'R', 'a', 'c', 'e', 0, 'x', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const uint8_t notUtf8[15] = {'R', 0xC3, 0x28, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const uint8_t leadingBlank[15] = {' ', 'R', ' ', ' ', ' ', ' ', ' ', ' ',
                                    ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  EXPECT_TRUE(ModeNameRoundTrips(plain, true));
  EXPECT_FALSE(ModeNameRoundTrips(zeroEnded, true));
  EXPECT_FALSE(ModeNameRoundTrips(notUtf8, false));
  EXPECT_TRUE(ModeNameRoundTrips(leadingBlank, false));
  EXPECT_FALSE(ModeNameRoundTrips(leadingBlank, true));

  // The show plan says so, with the family's trimming, and keeps the bytes.
  Profile named = MakeProfile({MakeItem(0, "a|b")}, true);
  for (DeviceFamily f : {DeviceFamily::FamilyStandard, DeviceFamily::FamilyCarLarge}) {
    const BlockLayout l = LayoutOf(f);
    Block b(kBlockSize, 0);
    std::copy(std::begin(leadingBlank), std::end(leadingBlank), b.begin() + l.BlockWriteStart + 1);
    const ShowPlan s = Show(b, f, named, f == DeviceFamily::FamilyCarLarge ? "CAR_ESC" : "DEV");
    ASSERT_TRUE(s.mode) << int(f);
    const bool exact = f == DeviceFamily::FamilyStandard;
    EXPECT_EQ(s.mode->nameExact, exact) << int(f);
    EXPECT_EQ(s.mode->nameBytes,
              exact ? QByteArray() : QByteArray(reinterpret_cast<const char*>(leadingBlank), 15));
  }
}

}  // namespace
