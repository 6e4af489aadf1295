// Between a curve item's hex text and its editor: the refusals, the scales,
// labels and limits from the item and its linked combos, the control points
// taken from a loaded curve, and the hex text after OK (the same bytes when
// nothing was edited; only the edited part changed otherwise).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "app/Utils.h"
#include "params/CurveHandover.h"
#include "params/CurveMath.h"
#include "params/CurveModel256.h"
#include "params/CurveModel64.h"
#include "params/WaveTableModel.h"

namespace {

QString Hex(const std::vector<uint8_t>& b) {
  return BytesToHex(b.data(), static_cast<int>(b.size()));
}
std::vector<uint8_t> Words(const std::vector<int>& words) {
  std::vector<uint8_t> b;
  for (int w : words) {
    b.push_back(static_cast<uint8_t>(w >> 8));
    b.push_back(static_cast<uint8_t>(w & 0xFF));
  }
  return b;
}
int WordAt(const QString& hex, int k) {
  return hex.mid(4 * k, 4).toInt(nullptr, 16);
}

// A profile item and the option combos around it.
struct Fixture {
  ITEM item;
  int tag = 6;
  std::map<int, LinkedCombo> combos;
  LinkedComboLookup lookup() const {
    return [this](int n) -> std::optional<LinkedCombo> {
      auto it = combos.find(n);
      if (it == combos.end()) return std::nullopt;
      return it->second;
    };
  }
  std::variant<CurveOpening, CurveRefusal> prepare(const QString& hex) const {
    return PrepareCurveEditor(item, tag, hex, false, lookup());
  }
  CurveOpening open(const QString& hex) const {
    auto r = prepare(hex);
    if (auto* refusal = std::get_if<CurveRefusal>(&r)) ADD_FAILURE() << refusal->key.toStdString();
    return std::get<CurveOpening>(r);
  }
};

// An RPM curve item (mode 9 or 3) at index 6 with its lock at 3, lowest RPM
// at 4 and highest RPM at 5, the default links.
Fixture RpmItem(int mode, int lock = 40) {
  Fixture f;
  f.item.mode = mode;
  f.item.maxnode = 64;
  f.item.edetail = "RPM curve";
  f.combos[3] = {lock, QString::number(lock)};
  f.combos[4] = {0, "1000rpm(*)"};
  f.combos[5] = {1, "30000rpm"};
  return f;
}
Fixture BytesItem(int mode, const QString& cname = "Curve") {
  Fixture f;
  f.item.mode = mode;
  f.item.maxnode = 16;
  f.item.cname = cname;
  return f;
}

TEST(CurveHandover, RefusesWhatItCannotOpen) {
  const QString rpm128 = Hex(Words(std::vector<int>(64, 2000)));
  const QString bytes256 = Hex(std::vector<uint8_t>(256, 7));
  struct Row {
    const char* what;
    Fixture f;
    QString hex;
    const char* key;  // "" = opens
  };
  auto with = [](Fixture f, auto change) {
    change(f);
    return f;
  };
  const std::vector<Row> rows = {
      {"256 bytes", BytesItem(8), bytes256, ""},
      {"lower-case hex", BytesItem(8), bytes256.toLower(), ""},
      {"one byte short", BytesItem(8), bytes256.left(510), "curve_bad_data"},
      {"one byte long", BytesItem(8), bytes256 + "00", "curve_bad_data"},
      {"odd length", BytesItem(8), bytes256.left(511), "curve_bad_data"},
      {"not hex", BytesItem(8), "G" + bytes256.mid(1), "curve_bad_data"},
      {"empty", BytesItem(4), "", "curve_bad_data"},
      {"64 bytes", BytesItem(11), Hex(std::vector<uint8_t>(64, 4)), ""},
      {"64-byte curve given 128", BytesItem(11), rpm128, "curve_bad_data"},
      {"RPM curve", RpmItem(9), rpm128, ""},
      {"RPM table", RpmItem(3), rpm128, ""},
      {"RPM curve of 256 bytes", RpmItem(9), bytes256, "curve_bad_data"},
      {"no lowest-RPM combo", with(RpmItem(9), [](Fixture& f) { f.combos.erase(4); }), rpm128,
       "curve_no_limits"},
      {"no highest-RPM selection", with(RpmItem(3), [](Fixture& f) { f.combos[5].selected = -1; }), rpm128,
       "curve_no_limits"},
      {"no number before rpm", with(RpmItem(9), [](Fixture& f) { f.combos[5].selectedText = "fast rpm"; }),
       rpm128, "curve_no_limits"},
      {"no rpm at all", with(RpmItem(9), [](Fixture& f) { f.combos[4].selectedText = "1000"; }), rpm128,
       "curve_no_limits"},
      {"link that is no number", with(RpmItem(9), [](Fixture& f) { f.item.maxlink = "five"; }), rpm128,
       "curve_no_limits"},
      {"no lock combo", with(RpmItem(9), [](Fixture& f) { f.combos.erase(3); }), rpm128, "curve_no_limits"},
      {"lock without selection", with(RpmItem(9), [](Fixture& f) { f.combos[3].selected = -1; }), rpm128, ""},
      {"defaults before the first item", with(RpmItem(9), [](Fixture& f) { f.tag = 1; }), rpm128,
       "curve_no_limits"},
      {"equal limits", with(RpmItem(9), [](Fixture& f) { f.combos[5].selectedText = "1000rpm"; }), rpm128,
       "curve_bad_limits"},
      {"inverted limits", with(RpmItem(3), [](Fixture& f) { f.combos[5].selectedText = "500rpm"; }), rpm128,
       "curve_bad_limits"},
  };
  for (const Row& r : rows) {
    const auto result = r.f.prepare(r.hex);
    if (*r.key == 0) {
      EXPECT_TRUE(std::holds_alternative<CurveOpening>(result)) << r.what;
    } else {
      ASSERT_TRUE(std::holds_alternative<CurveRefusal>(result)) << r.what;
      const CurveRefusal& refusal = std::get<CurveRefusal>(result);
      EXPECT_EQ(refusal.key, r.key) << r.what;
      EXPECT_FALSE(refusal.text.isEmpty());
    }
  }
}

TEST(CurveHandover, ScalesLabelsAndLimitsFromTheItem) {
  const QString rpm128 = Hex(Words(std::vector<int>(64, 2000)));
  Fixture f = RpmItem(9, 12);
  CurveOpening o = f.open(rpm128);
  EXPECT_EQ(o.low, 1000);
  EXPECT_EQ(o.high, 30000);
  EXPECT_EQ(o.lockIndex, 12);
  EXPECT_FLOAT_EQ(o.yScale, 113.28125f);
  EXPECT_EQ(o.yLabels,
            (QStringList{"30000", "26375", "22750", "19125", "15500", "11875", "8250", "4625", "1000"}));
  EXPECT_EQ(o.xLabels.first(), "1");
  EXPECT_EQ(o.xLabels.last(), "64");
  EXPECT_EQ(o.detail, "RPM curve");
  // Empty links take the defaults, which the item keeps.
  EXPECT_EQ(o.locklink, "3");
  EXPECT_EQ(o.minlink, "4");
  EXPECT_EQ(o.maxlink, "5");

  f.item.minlink = "5";  // linked elsewhere: the lowest is now 30000
  f.item.maxlink = "4";
  EXPECT_TRUE(std::holds_alternative<CurveRefusal>(f.prepare(rpm128)));
  // Links are read as the page plan reads them: blanks around the number
  // are no reason to refuse.
  f.item.minlink = " 4 ";
  f.item.maxlink = "5";
  EXPECT_EQ(f.open(rpm128).low, 1000);

  // The whole number before "rpm", with its sign and every digit.
  f.combos[4].selectedText = "-500rpm";
  f.combos[5].selectedText = "1234567890rpm";
  CurveOpening wide = f.open(rpm128);
  EXPECT_EQ(wide.low, -500);
  EXPECT_EQ(wide.high, 1234567890);
  f.combos[5].selectedText = "12345678901rpm";  // does not fit
  EXPECT_TRUE(std::holds_alternative<CurveRefusal>(f.prepare(rpm128)));

  const QString bytes64 = Hex(std::vector<uint8_t>(64, 4));
  CurveOpening brake = BytesItem(11, QString::fromUtf8("刹车频率")).open(bytes64);
  EXPECT_EQ(brake.valueScale, 32);
  EXPECT_EQ(brake.yLabels.first(), "16k");
  CurveOpening other = BytesItem(11).open(bytes64);
  EXPECT_EQ(other.valueScale, 64);
  EXPECT_EQ(other.yLabels.first(), "32k");
  EXPECT_EQ(BytesItem(8).open(Hex(std::vector<uint8_t>(256, 0))).yLabels.last(), "0%");

  // The point limit indexes a table of 64.
  struct Row {
    int maxnode, limit;
  } rows[] = {{0, 2}, {1, 2}, {2, 2}, {16, 16}, {64, 64}, {65, 64}, {1000, 64}, {-5, 2}};
  for (const Row& r : rows) {
    Fixture b = BytesItem(8);
    b.item.maxnode = r.maxnode;
    EXPECT_EQ(b.open(Hex(std::vector<uint8_t>(256, 0))).pointLimit, r.limit) << r.maxnode;
  }
}

TEST(CurveHandover, ControlPointsReproduceTheLoadedCurve) {
  auto curve = [](auto f) {
    std::vector<int> v(256);
    for (int i = 0; i < 256; ++i) v[static_cast<size_t>(i)] = f(i);
    return v;
  };
  // 17 straight runs of 15 indexes, rising alternately by 1 and by 2 per index.
  std::vector<int> runs(256, 0);
  for (int i = 1; i < 256; ++i)
    runs[static_cast<size_t>(i)] = runs[static_cast<size_t>(i - 1)] + ((i - 1) / 15 % 2 ? 2 : 1);
  std::vector<int> runNodes;
  for (int n = 0; n <= 17; ++n) runNodes.push_back(15 * n);
  struct Row {
    const char* what;
    std::vector<int> values;
    std::vector<int> points;
  };
  const std::vector<Row> rows = {
      {"ramp", curve([](int i) { return i; }), {0, 255}},
      {"flat", curve([](int) { return 90; }), {0, 255}},
      {"step", curve([](int i) { return i < 128 ? 0 : 255; }), {0, 127, 128, 255}},
      {"rise and fall to the first value",
       curve([](int i) { return i < 128 ? 2 * i : 2 * (255 - i); }),
       {0, 127, 128, 255}},
      {"17 straight runs", runs, runNodes},
  };
  for (const Row& r : rows) {
    const std::vector<int> points = ExtractControlPoints(r.values.data(), 255, 64);
    EXPECT_EQ(points, r.points) << r.what;
    // Every segment but an overflowing last one reproduces its values.
    for (size_t k = 1; k < points.size(); ++k)
      EXPECT_TRUE(SegmentMatches(r.values.data(), points[k - 1], points[k])) << r.what << " " << points[k];
  }
  // More runs than the table holds: 64 points, the last moved to the end.
  std::mt19937 rng(7);
  std::vector<int> noise(256, 0);
  for (int i = 1; i < 256; ++i)
    noise[static_cast<size_t>(i)] = noise[static_cast<size_t>(i - 1)] + static_cast<int>(rng() % 2);
  const std::vector<int> points = ExtractControlPoints(noise.data(), 255, 64);
  EXPECT_EQ(points.size(), 64u);
  EXPECT_EQ(points.back(), 255);
}

TEST(CurveHandover, DecodedValuesFollowTheScales) {
  // Mode 11: byte 4 is value 32 with the brake scale and 16 with the other;
  // both come back as byte 4.
  for (const char* name : {"刹车频率", "Pump"}) {
    Fixture f = BytesItem(11, QString::fromUtf8(name));
    std::vector<uint8_t> b(64, 4);
    b[10] = 9;
    CurveOpening o = f.open(Hex(b));
    CurveModel64 m;
    LoadCurveEditor(m, o);
    EXPECT_EQ(m.CurveValues[0], o.valueScale == 32 ? 32 : 16) << name;
    m.CurveValues[20] += 1;  // an edit of one index: nearest-even gives the byte back
    EXPECT_EQ(CurveEditorResult(m, o), Hex(b)) << name;
  }
  // Mode 9, lock on entry 0 or none: every value but index 0 is 255.
  for (int lock : {0, -1}) {
    Fixture f = RpmItem(9, lock);
    std::vector<int> words(64);
    for (int k = 0; k < 64; ++k) words[static_cast<size_t>(k)] = 1000 + 300 * k;
    CurveOpening o = f.open(Hex(Words(words)));
    CurveModel256 m;
    LoadCurveEditor(m, o);
    EXPECT_EQ(m.CurveValues[0], 0);
    for (int k = 1; k < 64; ++k) ASSERT_EQ(m.CurveValues[static_cast<size_t>(k)], 255) << k;
    EXPECT_EQ(m.PointCount, 64);
  }
  // Mode 9 below the lock: (r - low) / scale rounded; an edit ends the curve
  // at the highest RPM.
  {
    Fixture f = RpmItem(9, 40);
    std::vector<int> words(64, 30000);
    for (int k = 0; k < 39; ++k) words[static_cast<size_t>(k)] = 1000 + 500 * k;
    words[63] = 27000;
    CurveOpening o = f.open(Hex(Words(words)));
    CurveModel256 m;
    LoadCurveEditor(m, o);
    EXPECT_EQ(m.CurveValues[2], 9);  // 1000 / 113.28 = 8.83
    EXPECT_EQ(m.CurveValues[39], 255);
    m.leftPress(16 + 8 * 5, 270 - 120);
    const QString hex = CurveEditorResult(m, o);
    EXPECT_EQ(WordAt(hex, 5), 1000 + static_cast<int>(120 * 113.28125));
    EXPECT_EQ(WordAt(hex, 4), words[4]);  // not edited: its own bytes
    EXPECT_EQ(WordAt(hex, 63), 30000);
  }
  // Mode 3: zero entries start at the lowest RPM; the table rises.
  {
    Fixture f = RpmItem(3);
    std::vector<int> words(64, 0);
    words[5] = 9000;
    words[6] = 4000;
    CurveOpening o = f.open(Hex(Words(words)));
    WaveTableModel t;
    LoadCurveEditor(t, o);
    EXPECT_EQ(t.value(0), 1000);
    EXPECT_EQ(t.value(6), 9000);
    EXPECT_EQ(t.value(63), 9000);
    EXPECT_EQ(t.frequency(0), 50);
  }
}

// Open and OK without an edit gives the same bytes for every kind, whatever
// the device holds: curves that fall, zeros, RPM values off the editor's
// grid or outside its limits.
TEST(CurveHandover, OpenAndOkGiveTheSameBytes) {
  std::mt19937 rng(1115);
  auto randomBytes = [&](int n) {
    std::vector<uint8_t> b(static_cast<size_t>(n));
    for (auto& x : b) x = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
    return b;
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    {
      const QString hex = Hex(randomBytes(128));
      Fixture f = RpmItem(9, static_cast<int>(rng() % 66) - 1);
      CurveOpening o = f.open(hex);
      CurveModel256 m;
      LoadCurveEditor(m, o);
      EXPECT_EQ(CurveEditorResult(m, o), hex) << "mode 9";
      CurveOpening t = RpmItem(3).open(hex);
      WaveTableModel w;
      LoadCurveEditor(w, t);
      EXPECT_EQ(CurveEditorResult(w, t), hex) << "mode 3";
    }
    for (int mode : {8, 4}) {
      const QString hex = Hex(randomBytes(256));
      CurveOpening o = BytesItem(mode).open(hex);
      if (mode == 8) {
        CurveModel256 m;
        LoadCurveEditor(m, o);
        EXPECT_EQ(CurveEditorResult(m, o), hex) << "mode 8";
        // A rising curve also survives what every edit does to the segments
        // it does not touch.
        std::vector<uint8_t> rising = randomBytes(256);
        std::sort(rising.begin(), rising.end());
        CurveOpening r = BytesItem(8).open(Hex(rising));
        CurveModel256 rm;
        LoadCurveEditor(rm, r);
        rm.InterpolateCurve();
        EXPECT_EQ(CurveEditorResult(rm, r), Hex(rising)) << "mode 8, redrawn";
      } else {
        WaveTableModel w;
        LoadCurveEditor(w, o);
        EXPECT_EQ(CurveEditorResult(w, o), hex) << "mode 4";
      }
    }
    {
      const QString hex = Hex(randomBytes(64));
      CurveOpening o = BytesItem(11, round % 2 ? QString::fromUtf8("刹车频率") : "Pump").open(hex);
      CurveModel64 m;
      LoadCurveEditor(m, o);
      m.InterpolateCurve();
      EXPECT_EQ(CurveEditorResult(m, o), hex) << "mode 11";
    }
  }
}

// After an edit every entry written is the value the editor showed: an
// entry whose loaded bytes showed otherwise (locked, raised to its left
// neighbour, limited to the range, off the slider's grid) is written as
// shown, and the written table never falls.
TEST(CurveHandover, AnEditWritesWhatTheEditorShows) {
  std::mt19937 rng(2812);
  auto randomWords = [&](int lowest, int highest) {
    std::vector<int> w(64);
    for (int& x : w)
      x = rng() % 5 == 0 ? 0 : lowest + static_cast<int>(rng() % static_cast<unsigned>(highest - lowest));
    return w;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    {  // mode 9, stored with another lock than it opens with
      Fixture f = RpmItem(9, 2 + static_cast<int>(rng() % 60));
      std::vector<int> words = randomWords(0, 40000);
      std::sort(words.begin(), words.end());
      CurveOpening o = f.open(Hex(Words(words)));
      CurveModel256 m;
      LoadCurveEditor(m, o);
      const int k = 1 + static_cast<int>(rng() % 62);
      m.leftPress(16 + 8 * k, 270 - static_cast<int>(rng() % 256));
      m.release();
      // A press in the locked part edits nothing: the bytes come back.
      if (std::equal(o.loaded.begin(), o.loaded.end(), m.CurveValues.begin())) continue;
      const QString hex = CurveEditorResult(m, o);
      int previous = 0;
      for (int i = 0; i < 64; ++i) {
        const int r = WordAt(hex, i);
        ASSERT_GE(r, o.low) << i;
        ASSERT_LE(r, o.high) << i;
        ASSERT_GE(r, previous) << i;
        previous = r;
        const int shown = std::min(RoundEven(static_cast<long double>(r - o.low) / o.yScale), 255);
        ASSERT_EQ(shown, m.CurveValues[static_cast<size_t>(i)]) << i;
      }
    }
    {  // mode 3: falling, zero, off-grid and out-of-range words
      const std::vector<int> words = randomWords(0, 40000);
      CurveOpening o = RpmItem(3).open(Hex(Words(words)));
      WaveTableModel t;
      LoadCurveEditor(t, o);
      const int k = static_cast<int>(rng() % 64);
      if (!t.setValue(k, t.value(k) + 50 * (1 + static_cast<int>(rng() % 20)))) continue;
      const QString hex = CurveEditorResult(t, o);
      int previous = 0;
      for (int i = 0; i < 64; ++i) {
        const int r = WordAt(hex, i);
        ASSERT_EQ(r == 0 ? o.low : r, t.value(i)) << i;
        ASSERT_GE(r, previous) << i;
        previous = r;
      }
    }
    {  // mode 4: a falling table
      std::vector<uint8_t> bytes(256);
      for (auto& b : bytes) b = static_cast<uint8_t>(rng());
      CurveOpening o = BytesItem(4).open(Hex(bytes));
      WaveTableModel t;
      LoadCurveEditor(t, o);
      if (!t.setValue(0, t.value(0) > 0 ? 0 : 1)) continue;
      const std::vector<uint8_t> out = *DecodeCurveHex(CurveEditorResult(t, o), 256);
      for (int i = 0; i < 256; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], t.value(i)) << i;
    }
  }
}

// A random session of presses, drags and removals on the plot, as a user
// makes it: 256-value form or 64-value form.
template <typename Model>
void RandomSession(Model& m, std::mt19937& rng, int steps, int lastIndex, double xStep) {
  auto x = [&](int i) { return 16 + xStep * i; };
  for (int s = 0; s < steps; ++s) {
    const int i = static_cast<int>(rng() % static_cast<unsigned>(lastIndex + 1));
    const int v = static_cast<int>(rng() % 256);
    switch (rng() % 6) {
      case 0:
        m.rightPress(x(i), 270 - v);
        break;
      case 1:
      case 2: {  // a drag
        m.leftPress(x(i), 270 - v);
        const int j = std::clamp(i + static_cast<int>(rng() % 9) - 4, 0, lastIndex);
        m.move(x(j), 270 - static_cast<int>(rng() % 256));
        m.release();
        break;
      }
      default:
        m.leftPress(x(i), 270 - v);
        m.release();
        break;
    }
  }
}

// A curve edited, written and opened again can be edited point by point:
// it comes back with no more points than the user made, and an OK without an edit after reopening
// keeps the bytes.
TEST(CurveHandover, ReopenedCurveHasNoMorePointsThanWereMade) {
  std::mt19937 rng(2811);
  int over16 = 0;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    {  // mode 8
      std::vector<uint8_t> ramp(256);
      for (int i = 0; i < 256; ++i) ramp[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
      CurveOpening o = BytesItem(8).open(Hex(ramp));
      CurveModel256 m;
      LoadCurveEditor(m, o);
      RandomSession(m, rng, 20 + static_cast<int>(rng() % 80), 255, 2);
      const int made = m.PointCount;
      const QString hex = CurveEditorResult(m, o);
      CurveOpening again = BytesItem(8).open(hex);
      CurveModel256 r;
      LoadCurveEditor(r, again);
      EXPECT_LE(r.PointCount, made) << "mode 8";
      if (r.PointCount > 16) ++over16;
      EXPECT_EQ(CurveEditorResult(r, again), hex) << "mode 8";
      // Every segment is the editor's own line: an edit far away redraws
      // nothing else.
      for (int k = 1; k < r.PointCount; ++k)
        ASSERT_TRUE(SegmentMatches(r.CurveValues.data(), r.CurvePoints[static_cast<size_t>(k - 1)],
                                   r.CurvePoints[static_cast<size_t>(k)]))
            << k;
    }
    for (const char* name : {"Pump", "刹车频率"}) {  // mode 11, both scales
      CurveOpening o = BytesItem(11, QString::fromUtf8(name)).open(Hex(std::vector<uint8_t>(64, 8)));
      CurveModel64 m;
      LoadCurveEditor(m, o);
      RandomSession(m, rng, 20 + static_cast<int>(rng() % 80), 63, 8);
      const int made = m.PointCount;
      const QString hex = CurveEditorResult(m, o);
      CurveOpening again = BytesItem(11, QString::fromUtf8(name)).open(hex);
      CurveModel64 r;
      LoadCurveEditor(r, again);
      EXPECT_LE(r.PointCount, made) << name;
      if (r.PointCount > 16) ++over16;
      EXPECT_EQ(CurveEditorResult(r, again), hex) << name;
      // Redrawing every segment as a line stores the same bytes.
      for (int k = 1; k < r.PointCount; ++k)
        ASSERT_TRUE(SegmentMatches(r.CurveValues.data(), r.CurvePoints[static_cast<size_t>(k - 1)],
                                   r.CurvePoints[static_cast<size_t>(k)]))
            << name << " " << k;
      // ... and every value shown stores as the byte it came from.
      const std::vector<uint8_t> stored = *DecodeCurveHex(hex, 64);
      for (int i = 0; i < 64; ++i)
        ASSERT_EQ(RoundEven(static_cast<long double>(r.CurveValues[static_cast<size_t>(i)]) / 256 *
                            again.valueScale),
                  stored[static_cast<size_t>(i)])
            << name << " " << i;
    }
    {  // mode 9: every index is a point, as loaded
      Fixture f = RpmItem(9, 40);
      std::vector<int> words(64);
      for (int k = 0; k < 64; ++k) words[static_cast<size_t>(k)] = 1000 + 400 * k;
      CurveOpening o = f.open(Hex(Words(words)));
      CurveModel256 m;
      LoadCurveEditor(m, o);
      RandomSession(m, rng, 20 + static_cast<int>(rng() % 80), 63, 8);
      const QString hex = CurveEditorResult(m, o);
      CurveOpening again = f.open(hex);
      CurveModel256 r;
      LoadCurveEditor(r, again);
      EXPECT_EQ(r.PointCount, 64);
      EXPECT_EQ(CurveEditorResult(r, again), hex) << "mode 9";
    }
  }
  // The 16-point limit of the sample items is kept by every reopened curve.
  EXPECT_EQ(over16, 0);
}

// An edit re-draws only the segments it touches: the rest of a curve that
// straight lines between a few points cannot draw keeps its bytes.
TEST(CurveHandover, AnEditKeepsTheUntouchedPartOfTheCurve) {
  std::vector<uint8_t> step(256, 0);
  std::fill(step.begin() + 128, step.end(), 255);
  CurveOpening o = BytesItem(8).open(Hex(step));
  CurveModel256 m;
  LoadCurveEditor(m, o);
  m.leftPress(16 + 2 * 60, 270 - 30);
  m.release();
  const std::vector<uint8_t> out = *DecodeCurveHex(CurveEditorResult(m, o), 256);
  EXPECT_EQ(out[60], 30);
  EXPECT_EQ(out[127], 30);  // raised: the curve never falls
  for (int i = 128; i < 256; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], 255) << i;

  // A curve needing more points than the table holds keeps its last,
  // overflowing segment until an edit moves one of its ends.
  std::mt19937 rng(7);
  std::vector<uint8_t> noise(256, 0);
  for (int i = 1; i < 256; ++i)
    noise[static_cast<size_t>(i)] = static_cast<uint8_t>(noise[static_cast<size_t>(i - 1)] + rng() % 2);
  CurveOpening n = BytesItem(8).open(Hex(noise));
  CurveModel256 nm;
  LoadCurveEditor(nm, n);
  ASSERT_EQ(nm.PointCount, 64);
  const int tailStart = nm.CurvePoints[62];
  nm.leftPress(16 + 2 * nm.CurvePoints[3], 270 - nm.CurveValues[static_cast<size_t>(nm.CurvePoints[3])]);
  nm.release();
  const std::vector<uint8_t> kept = *DecodeCurveHex(CurveEditorResult(nm, n), 256);
  for (int i = tailStart; i < 256; ++i)
    ASSERT_EQ(kept[static_cast<size_t>(i)], noise[static_cast<size_t>(i)]) << i;
  // The end moves: the segment is drawn anew.
  const int tailValue = nm.CurveValues[static_cast<size_t>(tailStart)];
  nm.leftPress(16 + 2 * 255, 270 - 250);
  for (int i = tailStart + 1; i < 255; ++i)
    ASSERT_EQ(nm.CurveValues[static_cast<size_t>(i)], SegmentValue(tailStart, tailValue, 255, 250, i)) << i;
}

}  // namespace
