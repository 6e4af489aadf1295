// The wave-table adjuster's sliders: the left-neighbour and push rules, the
// straight fill between two adjustments, snapping, the value labels, and
// random adjustments that must leave the table non-decreasing.
#include <gtest/gtest.h>

#include <random>

#include "params/WaveTableModel.h"

namespace {

// 64 RPM sliders from 1000 to 50000 holding 1000 + 500 k, frequency 50.
WaveTableModel RpmTable() {
  WaveTableModel t;
  t.build(64, 1000, 50000);
  for (int k = 0; k < 64; ++k) {
    t.setValue(k, 1000 + 500 * k);
    t.setFrequency(k, 50);
  }
  return t;
}

std::vector<double> Values(const WaveTableModel& t) {
  std::vector<double> v;
  for (int k = 0; k < t.BarCount; ++k) v.push_back(t.value(k));
  return v;
}

TEST(WaveTable, NeighbourRulesKeepTheTableRising) {
  WaveTableModel t = RpmTable();
  // Below the left neighbour: back to its value.
  t.setValue(10, 3000);
  EXPECT_EQ(t.value(10), 5500);
  EXPECT_EQ(t.lastValueText(), "5500");
  // Above the right neighbours: they follow up to the first higher one.
  t.setValue(10, 8200);
  for (int k = 10; k <= 14; ++k) EXPECT_EQ(t.value(k), 8200) << k;
  EXPECT_EQ(t.value(15), 8500);
  EXPECT_EQ(t.value(9), 5500);
  // Snapped to the frequency and held within the limits.
  t.setValue(20, 11130);
  EXPECT_EQ(t.value(20), 11150);
  t.setValue(63, 99999);
  EXPECT_EQ(t.value(63), 50000);
  EXPECT_EQ(t.hint(63), "50000");
  // A left neighbour between two steps does not leave the slider below it.
  WaveTableModel off;
  off.build(4, 1000, 5000);
  off.setValue(0, 1220);
  for (int k = 0; k < 4; ++k) off.setFrequency(k, 50);
  off.setValue(1, 2000);
  off.setValue(1, 1100);
  EXPECT_EQ(off.value(1), 1250);
}

TEST(WaveTable, StraightFillBetweenTwoAdjustments) {
  struct Row {
    const char* what;
    std::vector<std::pair<int, double>> sets;  // slider, value; -1: click the box
    std::vector<std::pair<int, double>> expect;
  };
  const std::vector<Row> rows = {
      {"low end first",
       {{-1, 1}, {10, 2000}, {20, 7000}},
       {{11, 2500}, {12, 3000}, {15, 4500}, {19, 6500}, {20, 7000}, {21, 7000}}},
      {"high end first", {{-1, 1}, {20, 7000}, {10, 2000}}, {{11, 2500}, {15, 4500}, {19, 6500}, {21, 7000}}},
      {"steps between are snapped",
       {{-1, 1}, {10, 2000}, {13, 2200}},
       {{11, 2050} /* 2067 */, {12, 2150} /* 2133 */}},
      {"box clicked again forgets the last slider",
       {{-1, 1}, {10, 2000}, {-1, 0}, {-1, 1}, {20, 7000}},
       {{11, 2000}, {19, 2000}, {20, 7000}}},
      {"box off: no fill", {{10, 2000}, {20, 7000}}, {{11, 2000}, {19, 2000}}},
      // -2 and -3: the mouse takes and lets go of the slider; the steps of
      // one drag fill from where it ends.
      {"drag of the high end",
       {{-1, 1}, {10, 2000}, {-2, 0}, {20, 3000}, {20, 5000}, {20, 7000}, {-3, 0}},
       {{11, 2500}, {15, 4500}, {19, 6500}, {20, 7000}}},
      {"drag of the low end",
       {{-1, 1}, {20, 7000}, {-2, 0}, {10, 1500}, {10, 2000}, {-3, 0}},
       {{11, 2500}, {15, 4500}, {19, 6500}}},
      {"after a drag the next adjustment fills from the dragged slider",
       {{-1, 1}, {10, 2000}, {-2, 0}, {20, 3000}, {20, 7000}, {-3, 0}, {30, 12000}},
       {{19, 6500}, {25, 9500}, {29, 11500}}},
      // Wheel or key steps on one slider (changes without a press) are one
      // adjustment, like the steps of a drag.
      {"steps of the high end, then of another slider",
       {{-1, 1}, {10, 2000}, {20, 3000}, {20, 5000}, {20, 7000}, {30, 8000}, {30, 12000}},
       {{11, 2500}, {15, 4500}, {19, 6500}, {25, 9500}, {29, 11500}}},
      {"steps of the low end",
       {{-1, 1}, {20, 7000}, {10, 1500}, {10, 2000}},
       {{11, 2500}, {15, 4500}, {19, 6500}}},
      {"a press on the slider ends its steps: the next ones fill nothing",
       {{-1, 1}, {10, 2000}, {20, 3000}, {-2, 0}, {-3, 0}, {20, 7000}},
       {{11, 2100}, {19, 2900}, {21, 7000}}},
  };
  for (const Row& r : rows) {
    WaveTableModel t;
    t.build(64, 1000, 50000);
    for (int k = 0; k < 64; ++k) t.setFrequency(k, 50);
    for (const auto& [bar, v] : r.sets) {
      if (bar == -2)
        t.beginDrag();
      else if (bar == -3)
        t.endDrag();
      else if (bar < 0)
        t.checkBoxClick(v != 0);
      else
        t.setValue(bar, v);
    }
    for (const auto& [bar, v] : r.expect) EXPECT_EQ(t.value(bar), v) << r.what << ", slider " << bar;
  }
}

TEST(WaveTable, ValueLabelsWaitForTheFirstChange) {
  WaveTableModel t;
  t.build(256, 0, 255);
  for (int k = 0; k < 256; ++k) t.setValue(k, 0);  // all at the minimum: no change
  EXPECT_EQ(t.valueLabel(0), "15000");
  EXPECT_EQ(t.valueLabel(255), "15000");
  t.setValue(200, 7);
  EXPECT_EQ(t.valueLabel(0), "0");
  EXPECT_EQ(t.valueLabel(200), "7");
  EXPECT_EQ(t.valueLabel(255), "7");
}

TEST(WaveTable, RandomAdjustmentsKeepTheTableRisingAndInRange) {
  std::mt19937 rng(303);
  for (int round = 0; round < 20; ++round) {
    const bool rpm = round % 2 == 0;
    WaveTableModel t;
    const double lo = rpm ? 1000 : 0, hi = rpm ? 30000 : 255;
    t.build(rpm ? 64 : 256, lo, hi);
    // Loaded in index order from data that rises and falls.
    for (int k = 0; k < t.BarCount; ++k) {
      t.setValue(k, lo + static_cast<double>(rng() % static_cast<unsigned>(hi - lo + 1)));
      if (rpm) t.setFrequency(k, 50);
    }
    for (int step = 0; step < 400; ++step) {
      if (rng() % 15 == 0) {
        t.checkBoxClick(rng() % 2 == 0);
      } else {
        const int bar = static_cast<int>(rng() % static_cast<unsigned>(t.BarCount));
        t.setValue(bar, lo - 500 + static_cast<double>(rng() % static_cast<unsigned>(hi - lo + 1000)));
      }
      SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
      const std::vector<double> v = Values(t);
      for (size_t k = 0; k < v.size(); ++k) {
        ASSERT_GE(v[k], lo);
        ASSERT_LE(v[k], hi);
        if (k > 0) {
          ASSERT_LE(v[k - 1], v[k]) << k;
        }
      }
    }
  }
}

}  // namespace
