// The curve editors' models driven by plot pixels: mouse mapping, point
// insertion, selection, deletion and dragging, the value rules, resets,
// presets and tip texts, and seeded random edits that must keep the
// editors' invariants.
#include <gtest/gtest.h>

#include <random>

#include "params/CurveMath.h"
#include "params/CurveModel256.h"
#include "params/CurveModel64.h"

namespace {

// Pixels of curve index i and value v in the 256-value form; the 64-value
// forms put index i at 16 + 8 i.
double X256(int i) {
  return 16 + 2 * i;
}
double X64(int i) {
  return 16 + 8 * i;
}
double Y(int v) {
  return 270 - v;
}

// A 256-value model holding the ramp 0..255 with points 0 and 255.
CurveModel256 Ramp() {
  CurveModel256 m;
  m.reset();
  return m;
}

// The RPM form: 64 points 0..63, lock index L, values a ramp up to the
// lock and 255 from L - 1 on.
CurveModel256 Rpm(int lock) {
  CurveModel256 m;
  m.XStep = 8;
  m.PointLimit = 64;
  m.LockIndex = lock;
  m.YScale = static_cast<float>(30000 - 1000) / 256.0f;
  m.YOffset = 1000;
  m.PointCount = 64;
  for (int k = 0; k < 64; ++k) {
    m.CurvePoints[static_cast<size_t>(k)] = k;
    m.CurveValues[static_cast<size_t>(k)] = k >= lock - 1 ? 255 : 3 * k;
  }
  return m;
}

std::vector<int> Points(const CurveModel256& m) {
  return std::vector<int>(m.CurvePoints.begin(), m.CurvePoints.begin() + m.PointCount);
}
std::vector<int> Points(const CurveModel64& m) {
  return std::vector<int>(m.CurvePoints.begin(), m.CurvePoints.begin() + m.PointCount);
}

TEST(CurveMath, RoundingTakesHalvesToTheEvenNeighbour) {
  struct Row {
    long double x;
    int expected;
  } rows[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {2.4999L, 2}, {7.5L, 8}};
  for (const Row& r : rows) EXPECT_EQ(RoundEven(r.x), r.expected) << static_cast<double>(r.x);
  // The segment formula rounds its halves the same way: from 0 to 3 over
  // 2 indexes, index 1 lies at 1.5 and becomes 2; from 0 to 5 it is 2.5 -> 2.
  EXPECT_EQ(SegmentValue(0, 0, 2, 3, 1), 2);
  EXPECT_EQ(SegmentValue(0, 0, 2, 5, 1), 2);
  EXPECT_EQ(SegmentValue(0, 7, 10, 7, 4), 7);
}

TEST(CurveModel256, MousePixelsMapToIndexesAndValues) {
  struct Row {
    bool form64;
    double x;
    int index;
  } rows[] = {
      {false, 14, 0},
      {false, 16, 0},
      {false, 17, 0} /* 8.5 -> 8 */,
      {false, 18, 1},
      {false, 19, 2} /* 9.5 -> 10 */,
      {false, 530, 255},
      {false, 600, 255},
      {false, -30, 0},
      {true, 270, 31},
      {true, 96, 10},
      {true, 22, 0},
      {true, 23, 1},
      {true, 540, 63},
  };
  for (const Row& r : rows) {
    const CurveModel256 m = r.form64 ? Rpm(64) : Ramp();
    EXPECT_EQ(m.indexAt(r.x), r.index) << r.x << (r.form64 ? " (64)" : "");
  }
  struct YRow {
    double y;
    int value;
  } yrows[] = {{270, 0}, {15, 255}, {0, 255}, {285.5, 0}, {100.7, 169}, {300, 0}};
  for (const YRow& r : yrows) EXPECT_EQ(CurveModel256::valueAt(r.y), r.value) << r.y;
}

TEST(CurveModel256, CreationAndResetGiveTheRamp) {
  CurveModel256 m;
  EXPECT_EQ(Points(m), (std::vector<int>{0, 255}));
  EXPECT_EQ(m.PointLimit, 16);
  m.CurveValues.fill(77);
  m.reset();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(m.CurveValues[static_cast<size_t>(i)], i);
}

TEST(CurveModel256, LeftPressInsertsSelectsAndAppliesTheValueRules) {
  // Insert between the ends, then the rounded line on both sides.
  CurveModel256 m = Ramp();
  m.leftPress(X256(100), Y(50));
  EXPECT_EQ(Points(m), (std::vector<int>{0, 100, 255}));
  EXPECT_TRUE(m.Dragging);
  EXPECT_EQ(m.SelectedPoint, 1);
  EXPECT_EQ(m.CurveValues[100], 50);
  EXPECT_EQ(m.CurveValues[50], 25);
  EXPECT_EQ(m.CurveValues[255], 255);
  m.release();

  // Below the left neighbour's value: held at that value.
  m.leftPress(X256(100), Y(120));
  m.release();
  m.leftPress(X256(150), Y(60));
  EXPECT_EQ(m.CurveValues[150], 120);
  m.release();

  // Above later points: they are raised.
  m.leftPress(X256(100), Y(200));
  EXPECT_EQ(m.CurveValues[150], 200);
  EXPECT_EQ(m.CurveValues[255], 255);
  m.release();

  // The last point dragged down lowers every earlier point above it.
  m.leftPress(X256(255), Y(90));
  EXPECT_EQ(m.CurveValues[100], 90);
  EXPECT_EQ(m.CurveValues[150], 90);
  EXPECT_EQ(m.CurveValues[255], 90);
  EXPECT_EQ(m.CurveValues[200], 90);
}

TEST(CurveModel256, AtTheLimitOnlyANearPointIsSelected) {
  struct Row {
    int index, value;
    bool selects;
  } rows[] = {
      {100, 50, true},   // the point itself
      {95, 44, true},    // 5 to its left, value 6 away
      {95, 43, true},    // value 7 away
      {95, 42, false},   // value 8 away
      {93, 50, true},    // 7 to its left
      {92, 50, false},   // 8 to its left
      {105, 50, false},  // right of it
  };
  for (const Row& r : rows) {
    CurveModel256 m = Ramp();
    m.leftPress(X256(100), Y(50));
    m.release();
    m.PointLimit = 3;
    const auto before = m.CurveValues;
    m.leftPress(X256(r.index), Y(r.value));
    SCOPED_TRACE(testing::Message() << r.index << "/" << r.value);
    EXPECT_EQ(Points(m), (std::vector<int>{0, 100, 255}));
    EXPECT_EQ(m.Dragging, r.selects);
    if (r.selects) {
      EXPECT_EQ(m.SelectedPoint, 1);
    }
    // The rules write the index under the mouse, which the line overwrites.
    if (r.index != 100) {
      EXPECT_EQ(m.CurveValues, before);
    }
  }
}

TEST(CurveModel256, DraggedPointsMoveOnlyBetweenTheirNeighbours) {
  CurveModel256 m = Ramp();
  m.leftPress(X256(100), Y(50));
  m.move(X256(180), Y(50));
  EXPECT_EQ(Points(m), (std::vector<int>{0, 180, 255}));
  m.move(X256(255), Y(50));  // onto the last point: stays
  EXPECT_EQ(Points(m), (std::vector<int>{0, 180, 255}));
  m.move(X256(0), Y(50));
  EXPECT_EQ(Points(m), (std::vector<int>{0, 180, 255}));
  m.release();
  m.move(X256(20), Y(50));  // not dragging
  EXPECT_EQ(Points(m), (std::vector<int>{0, 180, 255}));
  // The ends never move sideways.
  m.leftPress(X256(0), Y(10));
  m.move(X256(40), Y(10));
  EXPECT_EQ(Points(m), (std::vector<int>{0, 180, 255}));
  EXPECT_EQ(m.CurveValues[0], 10);
}

TEST(CurveModel256, RightPressRemovesOnlyFreeInteriorPoints) {
  struct Row {
    const char* what;
    CurveModel256 model;
    int pressAt;
    std::vector<int> points;
  };
  CurveModel256 three = Ramp();
  three.leftPress(X256(100), Y(50));
  three.release();
  CurveModel256 seventeen = Ramp();
  seventeen.PointCount = 17;
  for (int k = 0; k < 17; ++k) seventeen.CurvePoints[static_cast<size_t>(k)] = k == 16 ? 255 : 15 * k;
  std::vector<int> seventeenPoints = Points(seventeen);
  CurveModel256 rpm = Rpm(40);
  auto rpmWithout = [&](int k) {
    std::vector<int> p = Points(rpm);
    p.erase(p.begin() + k);
    return p;
  };
  const std::vector<Row> rows = {
      {"interior point", three, 100, {0, 255}},
      {"near an interior point", three, 96, {0, 255}},
      {"first point", three, 0, {0, 100, 255}},
      {"last point", three, 255, {0, 100, 255}},
      {"more than 16 points, no lock", seventeen, 30, seventeenPoints},
      {"64 form, free point", rpm, 10, rpmWithout(10)},
      {"64 form, at the lock", rpm, 39, Points(rpm)},
      {"64 form, locked part", rpm, 45, Points(rpm)},
  };
  for (Row r : rows) {
    const bool form64 = r.model.is64();
    const double y = Y(r.model.CurveValues[static_cast<size_t>(r.pressAt)]);
    r.model.rightPress(form64 ? X64(r.pressAt) : X256(r.pressAt), y);
    EXPECT_EQ(Points(r.model), r.points) << r.what;
  }
}

// A right press or a reset while a point is dragged ends the drag: the
// points move under the selection, and the end point must not follow the
// mouse afterwards.
TEST(CurveModels, RightPressOrResetDuringADragEndsIt) {
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "right press" : "reset");
    CurveModel256 m = Ramp();
    m.leftPress(X256(100), Y(150));  // a new point, held
    if (how == 0)
      m.rightPress(X256(100), Y(150));
    else
      m.reset();
    EXPECT_FALSE(m.Dragging);
    m.move(X256(60), Y(20));
    EXPECT_EQ(Points(m), (std::vector<int>{0, 255}));
    EXPECT_EQ(m.CurveValues[255], 255);
    EXPECT_EQ(m.CurveValues[100], 100);

    CurveModel64 g;
    g.reset();
    g.leftPress(X64(30), Y(200));
    if (how == 0)
      g.rightPress(X64(30), Y(200));
    else
      g.choosePreset(3);
    EXPECT_FALSE(g.Dragging);
    const std::array<int, 64> before = g.CurveValues;
    g.move(X64(10), Y(100));
    EXPECT_EQ(g.CurveValues, before);
  }
}

TEST(CurveModel256, LockedPartOfAnRpmCurveHoldsItsValues) {
  CurveModel256 m = Rpm(40);
  const auto before = m.CurveValues;
  m.leftPress(X64(45), Y(10));
  EXPECT_TRUE(m.Dragging);
  EXPECT_EQ(m.SelectedPoint, 45);
  EXPECT_EQ(m.CurveValues, before);
  m.move(X64(45), Y(0));
  EXPECT_EQ(m.CurveValues, before);
  m.release();
  // Below the lock the value rules apply; index 0 stays at 0.
  m.leftPress(X64(10), Y(100));
  EXPECT_EQ(m.CurveValues[10], 100);
  EXPECT_EQ(m.CurveValues[11], 100);  // raised from 33
  EXPECT_EQ(m.CurveValues[38], 114);  // not below
  m.release();
  m.leftPress(X64(0), Y(200));
  EXPECT_EQ(m.CurveValues[0], 0);
  // Marks from index 40 on are drawn in the lock colour (only with RPM labels).
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(m.lockColoured(k, true), k >= 40) << k;
    EXPECT_FALSE(m.lockColoured(k, false));
  }
}

TEST(CurveModel256, ResetOfAnRpmCurveFollowsTheLockIndex) {
  struct Row {
    int lock;
    int count;
    int firstInterior;
    int v1, v62;
  } rows[] = {
      {1, 64, 1, 255, 255}, {40, 26, 39, 7, 255},  // 255 / 39 = 6.54 -> 7
      {64, 2, 63, 4, 251},                         // 255 / 63 = 4.05; 62 * 4.05 = 250.95
      {0, 64, 1, 255, 255},                        // outside 1..64: as the nearest inside
      {70, 2, 63, 4, 251},
  };
  for (const Row& r : rows) {
    CurveModel256 m = Rpm(r.lock);
    m.CurveValues.fill(9);
    m.reset();
    SCOPED_TRACE(r.lock);
    EXPECT_EQ(m.PointCount, r.count);
    EXPECT_EQ(m.CurvePoints[1], r.firstInterior);
    EXPECT_EQ(m.CurvePoints[static_cast<size_t>(m.PointCount - 1)], 63);
    EXPECT_EQ(m.CurveValues[0], 0);
    EXPECT_EQ(m.CurveValues[1], r.v1);
    EXPECT_EQ(m.CurveValues[62], r.v62);
    EXPECT_EQ(m.CurveValues[63], 255);
    for (int k = 1; k < m.PointCount; ++k) EXPECT_LT(m.CurvePoints[k - 1], m.CurvePoints[k]);
  }
}

TEST(CurveModel256, TipTexts) {
  CurveModel256 m = Ramp();
  m.leftPress(X256(127), Y(127));
  EXPECT_EQ(m.tipText(), "X: 50%    Y: 50%");
  m.release();
  m.move(X256(63), Y(191));
  EXPECT_EQ(m.tipText(), "X: 25%   Y: 75%");
  EXPECT_EQ(m.tipPos(), QPointF(X256(63) + 5, Y(191) - 8));
  m.move(450, 100);
  EXPECT_EQ(m.tipPos(), QPointF(355, 92));

  CurveModel256 rpm = Rpm(64);
  rpm.leftPress(X64(10), Y(99));  // (99 + 1) * 113.28125 + 1000
  EXPECT_EQ(rpm.tipText(), "X: 11    Y: 12328");
  rpm.move(X64(10), Y(99));
  EXPECT_EQ(rpm.tipText(), "X: 11   Y: 12328");
}

// One random mouse event for kinds 0..5 (press twice as often, right
// press, move twice as often, release); false for any other kind.
template <typename Model>
bool RandomMouse(Model& m, unsigned kind, double x, double y) {
  switch (kind) {
    case 0:
    case 1:
      m.leftPress(x, y);
      return true;
    case 2:
      m.rightPress(x, y);
      return true;
    case 3:
    case 4:
      m.move(x, y);
      return true;
    case 5:
      m.release();
      return true;
    default:
      return false;
  }
}

// Random presses, drags and releases keep the editor's promises: points
// ascending from 0 to the fixed last index, never more than the limit
// allows, and a curve that never falls (in the RPM form: 0 at index 0 and
// 255 from the lock on).
TEST(CurveModel256, RandomEditsKeepTheInvariants) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 40; ++round) {
    const bool form64 = round % 2 == 1;
    const int lock = 1 + static_cast<int>(rng() % 64);
    CurveModel256 m = form64 ? Rpm(lock) : Ramp();
    if (!form64) m.PointLimit = 2 + static_cast<int>(rng() % 20);
    const int end = form64 ? 63 : 255;
    const int startCount = m.PointCount;
    for (int step = 0; step < 300; ++step) {
      const double x = -20.0 + (rng() % 5800) / 10.0;
      const double y = -20.0 + (rng() % 3200) / 10.0;
      if (!RandomMouse(m, rng() % 7, x, y) && rng() % 10 == 0) m.reset();
      SCOPED_TRACE(testing::Message()
                   << "round " << round << " step " << step << " lock " << lock << " x " << x << " y " << y
                   << " points " << m.PointCount << " sel " << m.SelectedPoint << " drag " << m.Dragging);
      ASSERT_GE(m.PointCount, 2);
      ASSERT_LE(m.PointCount, std::max({m.PointLimit, startCount, form64 ? 65 - std::max(lock - 1, 1) : 2}));
      ASSERT_EQ(m.CurvePoints[0], 0);
      ASSERT_EQ(m.CurvePoints[static_cast<size_t>(m.PointCount - 1)], end);
      for (int k = 1; k < m.PointCount; ++k) ASSERT_LT(m.CurvePoints[k - 1], m.CurvePoints[k]);
      for (int i = 0; i <= end; ++i) {
        ASSERT_GE(m.CurveValues[static_cast<size_t>(i)], 0);
        ASSERT_LE(m.CurveValues[static_cast<size_t>(i)], 255);
        if (i > 0) {
          ASSERT_LE(m.CurveValues[static_cast<size_t>(i - 1)], m.CurveValues[static_cast<size_t>(i)]) << i;
        }
      }
      if (form64) {
        ASSERT_EQ(m.CurveValues[0], 0);
        for (int i = std::max(lock - 1, 0); i <= 63; ++i)
          ASSERT_EQ(m.CurveValues[static_cast<size_t>(i)], 255) << i;
      }
    }
  }
}

TEST(CurveModel64, MouseMappingPressesAndDrags) {
  CurveModel64 m;
  EXPECT_EQ(Points(m), (std::vector<int>{0, 63}));
  EXPECT_EQ(m.indexAt(8), 0);
  EXPECT_EQ(m.indexAt(540), 63);
  EXPECT_EQ(m.indexAt(X64(20)), 20);
  EXPECT_EQ(m.indexAt(X64(20) + 3), 20);
  EXPECT_EQ(m.indexAt(X64(20) + 4), 20);  // 22.5 -> 22
  EXPECT_EQ(m.indexAt(X64(20) + 5), 21);
  // The lowest 24 pixels all give 8.
  for (double y : {262.0, 270.0, 285.0, 300.0}) EXPECT_EQ(CurveModel64::valueAt(y), 8) << y;
  EXPECT_EQ(CurveModel64::valueAt(261), 9);

  m.reset();
  for (int v : m.CurveValues) ASSERT_EQ(v, 32);
  // Free rise and fall: a point below its left neighbour stays there.
  m.leftPress(X64(20), Y(200));
  m.release();
  m.leftPress(X64(40), Y(50));
  m.release();
  EXPECT_EQ(Points(m), (std::vector<int>{0, 20, 40, 63}));
  EXPECT_EQ(m.CurveValues[20], 200);
  EXPECT_EQ(m.CurveValues[40], 50);
  EXPECT_EQ(m.CurveValues[30], 125);
  EXPECT_EQ(m.CurveValues[10], 116);  // 32 + 10 * 8.4
  // Dragging moves the point between its neighbours and sets its value.
  m.leftPress(X64(40), Y(50));
  m.move(X64(45), Y(100));
  EXPECT_EQ(Points(m), (std::vector<int>{0, 20, 45, 63}));
  EXPECT_EQ(m.CurveValues[45], 100);
  m.move(X64(10), Y(100));
  EXPECT_EQ(Points(m), (std::vector<int>{0, 20, 45, 63}));
  m.release();
  // A press that neither hits nor may insert selects nothing.
  m.PointLimit = 4;
  m.leftPress(X64(50), Y(10));
  EXPECT_FALSE(m.Dragging);
  EXPECT_EQ(Points(m), (std::vector<int>{0, 20, 45, 63}));
  // Right press: only exactly on an interior point.
  m.rightPress(X64(44), Y(100));
  EXPECT_EQ(Points(m), (std::vector<int>{0, 20, 45, 63}));
  m.rightPress(X64(45), Y(100));
  EXPECT_EQ(Points(m), (std::vector<int>{0, 20, 63}));
  m.rightPress(X64(63), Y(100));
  EXPECT_EQ(Points(m), (std::vector<int>{0, 20, 63}));
  // With 17 points nothing is removed.
  m.PointCount = 17;
  for (int k = 0; k < 17; ++k) m.CurvePoints[static_cast<size_t>(k)] = k == 16 ? 63 : 3 * k;
  m.rightPress(X64(3), Y(100));
  EXPECT_EQ(m.PointCount, 17);
}

TEST(CurveModel64, PresetsScalesAndTips) {
  CurveModel64 m;
  EXPECT_EQ(m.presetsFor("16k").first(), "0.5k");
  EXPECT_EQ(m.ValueScale, 32);
  EXPECT_EQ(m.presetsFor("32k").first(), "1k");
  EXPECT_EQ(m.ValueScale, 64);
  struct Row {
    int index, value;
  } rows[] = {{-1, 8}, {0, 8}, {1, 16}, {2, 32}, {5, 128}, {9, 256}};
  for (const Row& r : rows) {
    m.leftPress(X64(30), Y(100));
    m.release();
    m.choosePreset(r.index);
    EXPECT_EQ(Points(m), (std::vector<int>{0, 63})) << r.index;
    for (int v : m.CurveValues) ASSERT_EQ(v, r.value) << r.index;
  }
  m.presetsFor("32k");
  m.leftPress(X64(63), Y(255));
  EXPECT_EQ(m.tipText(), "X: 98.5%   Y: 32k");
  m.move(X64(0), Y(127));
  EXPECT_EQ(m.tipText(), "X: 0%   Y: 16k");
  m.presetsFor("16k");
  m.move(X64(1), Y(8));  // 3.125% -> 3; 9 / 256 * 32 = 1.125 -> 1
  EXPECT_EQ(m.tipText(), "X: 1.5%   Y: 0.5k");
}

TEST(CurveModel64, RandomEditsKeepTheInvariants) {
  std::mt19937 rng(64064);
  for (int round = 0; round < 30; ++round) {
    CurveModel64 m;
    m.reset();
    m.PointLimit = 2 + static_cast<int>(rng() % 30);
    for (int step = 0; step < 300; ++step) {
      const double x = -20.0 + (rng() % 5800) / 10.0;
      const double y = -20.0 + (rng() % 3200) / 10.0;
      const unsigned kind = rng() % 8;
      if (!RandomMouse(m, kind, x, y) && rng() % 10 == 0) {
        if (kind == 6)
          m.choosePreset(static_cast<int>(rng() % 11) - 1);
        else
          m.reset();
      }
      SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
      ASSERT_GE(m.PointCount, 2);
      ASSERT_LE(m.PointCount, std::max(m.PointLimit, 2));
      ASSERT_EQ(m.CurvePoints[0], 0);
      ASSERT_EQ(m.CurvePoints[static_cast<size_t>(m.PointCount - 1)], 63);
      for (int k = 1; k < m.PointCount; ++k) ASSERT_LT(m.CurvePoints[k - 1], m.CurvePoints[k]);
      for (int v : m.CurveValues) {
        ASSERT_GE(v, 8);
        ASSERT_LE(v, 256);
      }
    }
  }
}

}  // namespace
