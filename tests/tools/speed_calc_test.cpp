// The speed calculator without a window: governor table and search, the
// results per input, the number texts and the key handling of the boxes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "tools/CalcText.h"
#include "tools/SpeedCalc.h"

namespace {

TEST(GovernorTable, ShapeOfTheTwoRanges) {
  ASSERT_EQ(GovernorTable.size(), 211u);
  EXPECT_EQ(GovernorTable[0].erpm, 0);
  EXPECT_EQ(GovernorTable[0].throttle, 0.0);
  for (size_t i = 1; i < GovernorTable.size(); ++i)
    EXPECT_LT(GovernorTable[i - 1].erpm, GovernorTable[i].erpm) << "row " << i;
  for (size_t k = 1; k <= 105; ++k)
    EXPECT_EQ(GovernorTable[k].throttle, GovernorTable[105 + k].throttle) << k;
  // The ends of each range.
  EXPECT_EQ(GovernorTable[1].erpm, 10000);
  EXPECT_EQ(GovernorTable[105].erpm, 44910);
  EXPECT_EQ(GovernorTable[106].erpm, 45113);
  EXPECT_EQ(GovernorTable[210].erpm, 200267);
  EXPECT_EQ(GovernorTable[1].throttle, 60.0);
  EXPECT_EQ(GovernorTable[105].throttle, 100.0);
}

// The nearest row, a value midway between two rows taking the higher one.
int nearestRow(long long v) {
  int best = 0;
  for (int row = 1; row < kGovernorRows; ++row)
    if (std::llabs(GovernorTable[row].erpm - v) <= std::llabs(GovernorTable[best].erpm - v)) best = row;
  return best;
}

TEST(FindGovernorRow, IsTheNearestRowAroundEveryRowAndMidpoint) {
  // Each row, each midpoint between neighbours and their neighbours, so
  // every branch of the bisection and every tie is met.
  std::vector<long long> values = {-1000, -1, INT_MIN, INT_MAX};
  for (int row = 0; row < kGovernorRows; ++row) {
    const long long e = GovernorTable[row].erpm;
    for (long long d : {-1, 0, 1}) values.push_back(e + d);
    if (row + 1 < kGovernorRows) {
      const long long sum = e + GovernorTable[row + 1].erpm;
      for (long long d : {-1, 0, 1}) values.push_back(sum / 2 + d);
    }
  }
  values.push_back(GovernorTable[210].erpm + 100000);
  for (long long v : values)
    EXPECT_EQ(FindGovernorRow(static_cast<int>(v), 0, 210), nearestRow(v)) << "v=" << v;
}

TEST(FindGovernorRow, CasesAtTheRangeEdges) {
  const struct {
    int v;
    int row;
  } cases[] = {
      {4999, 0},     // up to 4999: the zero row
      {5000, 1},     // midway between 0 and 10000: the higher row
      {10244, 3},    // midway between 10161 and 10327
      {10327, 3},    // exactly a row
      {45011, 105},  // last row of the low range
      {45012, 106},  // first row of the high range
      {87975, 153},  // nearest is 88132
      {200268, 210},
  };
  for (const auto& c : cases) EXPECT_EQ(FindGovernorRow(c.v, 0, 210), c.row) << c.v;
  EXPECT_EQ(GovernorTable[153].erpm, 88132);
}

TEST(FloorToHalf, ShowsWholeOrHalf) {
  const struct {
    double x, shown;
  } cases[] = {{60.9, 60.5}, {62.0, 62.0}, {60.5, 60.0},  {62.5, 62.0},
               {77.7, 77.5}, {60.2, 60.0}, {100.0, 100.0}};
  for (const auto& c : cases) EXPECT_EQ(FloorToHalf(c.x), c.shown) << c.x;
}

TEST(CalcText, TiesGoToTheEvenDigit) {
  // The pages leave ties open in their fixed forms; this pins the rule.
  EXPECT_EQ(FixedText(0.25L, 1), "0.2");
  EXPECT_EQ(FixedText(0.75L, 1), "0.8");
  EXPECT_EQ(FixedText(21993.75L, 1), "21993.8");
  EXPECT_EQ(FixedText(2.125f, 2), "2.12");
  EXPECT_EQ(FixedText(2.5L, 0), "2");
  EXPECT_EQ(GeneralText(78.125f, 3), "78.1");
  // Not a tie: the binary value of 11.1 lies above the midpoint.
  EXPECT_EQ(FixedText(11.1f, 2), "11.10");
  EXPECT_EQ(FixedText(-0.04L, 1), "0.0");
}

TEST(CalcText, GeneralFormAndReading) {
  EXPECT_EQ(GeneralText(3.8, 15), "3.8");
  EXPECT_EQ(GeneralText(4654.4L, 15), "4654.4");
  EXPECT_EQ(GeneralText(12800, 15), "12800");
  EXPECT_EQ(GeneralText(1e20L, 15), "1E20");
  EXPECT_EQ(GeneralText(1.5e-5L, 15), "1.5E-5");
  EXPECT_EQ(GeneralText(123456789012345678.0L, 15), "1.23456789012346E17");
  EXPECT_EQ(ToInteger("007"), 7);
  EXPECT_EQ(ToInteger("-12"), -12);
  EXPECT_EQ(ToReal("3.50"), 3.5);
  for (const char* bad : {"", "12a", "1.5", "2147483648", "0x10"})
    EXPECT_THROW(ToInteger(bad), CalcConversionError) << bad;
  for (const char* bad : {"", "abc", "3,5", "inf", "nan", "1e999"})
    EXPECT_THROW(ToReal(bad), CalcConversionError) << bad;
}

struct Boxes {
  std::array<QString, 6> in;
  std::array<QString, 3> cells;
};
const Boxes kStart = {{"2300", "153", "16", "4", "740", "12"}, {"3.3V", "3.6V", "2.7V"}};

Boxes withInput(int n, const QString& text) {
  Boxes b = kStart;
  b.in[static_cast<size_t>(n - 1)] = text;
  return b;
}

TEST(SpeedCalc, StartValues) {
  const SpeedCalcResult r = ComputeSpeedCalc(kStart.in, kStart.cells);
  EXPECT_EQ(r.motorSpeed, "21993.8");  // 21993.75
  EXPECT_EQ(r.erpm, "87975.0");
  EXPECT_EQ(r.governorRange, "Governor_High");
  EXPECT_EQ(r.throttle, "77.5%");  // row 88132 with 77.7
  const char* volts[] = {"39.6V", "43.2V", "32.4V"};
  const char* heads[] = {"3064", "3343", "2507"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(r.columns[i].cell);
    EXPECT_EQ(r.columns[i].voltage, volts[i]);
    EXPECT_EQ(r.columns[i].head, heads[i]);
    EXPECT_FALSE(r.columns[i].red);
  }
}

TEST(SpeedCalc, GovernorRangeAndShownThrottle) {
  // Head speed = eRPM with a 1:1 gear and one pole pair.
  const struct {
    const char* erpm;
    const char* range;
    const char* throttle;
  } cases[] = {
      {"1", "Governor_Low", "0.0%"},         {"4999", "Governor_Low", "0.0%"},
      {"5000", "Governor_Low", "60.0%"},     {"10244", "Governor_Low", "60.0%"},  // 60.2
      {"11450", "Governor_Low", "62.0%"},                                         // 62.5
      {"10676", "Governor_Low", "60.5%"},                                         // 60.9
      {"45011", "Governor_Low", "100.0%"},   {"45012", "Governor_High", "60.0%"},
      {"200268", "Governor_High", "100.0%"},
  };
  for (const auto& c : cases) {
    const SpeedCalcResult r = ComputeSpeedCalc({c.erpm, "1", "1", "1", "740", "12"}, kStart.cells);
    EXPECT_EQ(r.governorRange, c.range) << c.erpm;
    EXPECT_EQ(r.throttle, c.throttle) << c.erpm;
  }
}

TEST(SpeedCalc, HugeValuesWithinTheCapsGiveTheLastRow) {
  // 300000 * 300000 / 1 * 300000 is about 2.7e16 eRPM: far beyond an int.
  const SpeedCalcResult r =
      ComputeSpeedCalc({"300000", "300000", "1", "300000", "300000", "300000"}, kStart.cells);
  EXPECT_EQ(r.governorRange, "Governor_High");
  EXPECT_EQ(r.throttle, "100.0%");
  ASSERT_TRUE(r.erpm);
  EXPECT_GT(r.erpm->toDouble(), 2.6e16);
  EXPECT_TRUE(r.columns[0].head);
}

TEST(SpeedCalc, ColumnColoursAgainstTheWantedHeadSpeed) {
  const struct {
    const char* head;
    const char* cell;
    const char* shown;
    bool red;
  } cases[] = {
      {"4000", "3.3V", "3064", true},   // below the wanted head speed
      {"3064", "3.3V", "3064", false},  // equal is enough
      {"2300", "3.3V", "3064", false},
      {"2300", "Other", "0", false},  // nothing reached is never red
  };
  for (const auto& c : cases) {
    Boxes b = withInput(1, c.head);
    b.cells[0] = c.cell;
    const SpeedCalcResult r = ComputeSpeedCalc(b.in, b.cells);
    EXPECT_EQ(r.columns[0].head, c.shown) << c.head << " " << c.cell;
    EXPECT_EQ(r.columns[0].red, c.red) << c.head << " " << c.cell;
  }
}

TEST(SpeedCalc, GuardedDivisionsAndBlocks) {
  {  // Pinion 0: no motor speed, eRPM 0, governor boxes kept.
    const Boxes b = withInput(3, "0");
    const SpeedCalcResult r = ComputeSpeedCalc(b.in, b.cells);
    EXPECT_FALSE(r.motorSpeed);
    EXPECT_EQ(r.erpm, "0.0");
    EXPECT_FALSE(r.governorRange);
    EXPECT_FALSE(r.throttle);
    EXPECT_EQ(r.columns[0].head, "0");
  }
  {  // Main gear 0: the columns keep their texts, but "Other" still becomes "0V".
    Boxes b = withInput(2, "0");
    b.cells[1] = "Other";
    const SpeedCalcResult r = ComputeSpeedCalc(b.in, b.cells);
    for (const SpeedCalcColumn& c : r.columns) {
      EXPECT_FALSE(c.voltage);
      EXPECT_FALSE(c.head);
    }
    EXPECT_EQ(r.columns[1].cell, "0V");
    EXPECT_EQ(r.motorSpeed, "0.0");
  }
  {  // A cell text that is no number and one character fails its column only.
    Boxes b = kStart;
    b.cells[1] = "abcV";
    const SpeedCalcResult r = ComputeSpeedCalc(b.in, b.cells);
    EXPECT_FALSE(r.columns[1].voltage);
    EXPECT_EQ(r.columns[0].voltage, "39.6V");
    EXPECT_EQ(r.columns[2].voltage, "32.4V");
    EXPECT_EQ(r.throttle, "77.5%");
  }
  {  // A motor speed beyond single precision fails the speed block only.
    const Boxes b = withInput(3, "1e-300");
    const SpeedCalcResult r = ComputeSpeedCalc(b.in, b.cells);
    EXPECT_FALSE(r.motorSpeed);
    EXPECT_FALSE(r.erpm);
    EXPECT_FALSE(r.throttle);
    EXPECT_EQ(r.columns[0].head, "0");
  }
  // An input that is no number stops everything.
  for (int n = 1; n <= 6; ++n) {
    const Boxes b = withInput(n, "12a");
    EXPECT_THROW(ComputeSpeedCalc(b.in, b.cells), CalcConversionError) << n;
  }
}

TEST(SpeedCalc, LeavingTheBoxes) {
  EXPECT_EQ(CappedInputText("300001"), "300000");
  EXPECT_EQ(CappedInputText("1e6"), "300000");
  EXPECT_EQ(CappedInputText("300000"), "300000");
  EXPECT_EQ(CappedInputText("abc"), "abc");
  EXPECT_EQ(NormalizedCellText("4V"), "4.0V");
  EXPECT_EQ(NormalizedCellText("3.8V"), "3.8V");
  EXPECT_EQ(NormalizedCellText("4.35V"), "4.35V");  // a LiHV cell keeps its two decimals
  EXPECT_EQ(NormalizedCellText("3.05V"), "3.05V");
  EXPECT_EQ(NormalizedCellText("3.V"), "3.0V");
  EXPECT_EQ(NormalizedCellText("0V"), "0.0V");
  EXPECT_EQ(NormalizedCellText("abc"), "abc");
  EXPECT_EQ(NormalizedCellText(""), "");
  const char* items[] = {"3.7V", "3.3V", "1.2V", "1.2V", "2.9V"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CellTextForItem(i, "2.9V"), items[i]) << i;
}

BoxState at(const QString& text, int caret, int selStart = -1, int selLength = 0) {
  return {text, selStart < 0 ? caret : selStart, selLength, caret};
}

TEST(InputBoxKeys, EditsStayAWholeNumberWithinTheCap) {
  const struct {
    BoxState box;
    int key;
    const char* text;
    int caret;
  } cases[] = {
      {at("300000", 6), '5', "300000", 6},  // typing after the cap
      {at("2300", 4), '5', "23005", 5},
      {at("2300", 2), '5', "23500", 3},          // at the caret
      {at("2300", 2), 101, "23500", 3},          // numeric pad 5
      {at("2300", 4, 0, 4), '7', "7", 1},        // replaces the selection
      {at("00", 2), '7', "7", 1},                // "007" becomes 7
      {at("7", 1), kKeyBackspace, "0", 1},       // to a single digit and beyond
      {at("2300", 1), kKeyBackspace, "230", 1},  // the last character, wherever the caret is
      {at("2300", 3, 1, 2), kKeyBackspace, "20", 1},
      {at("0123", 2), 0, "123", 3},  // another key only tidies
  };
  for (const auto& c : cases) {
    const KeyResult r = InputBoxKeyDown(c.box, c.key, QChar());
    EXPECT_EQ(r.text, c.text) << c.box.text.toStdString() << " key " << c.key;
    EXPECT_EQ(r.caret, c.caret) << c.box.text.toStdString() << " key " << c.key;
  }
  // Typing on: 2300 -> 23009 -> 230099 -> 300000.
  BoxState box = at("2300", 4);
  for (const char* expected : {"23009", "230099", "300000"}) {
    const KeyResult r = InputBoxKeyDown(box, '9', u'9');
    EXPECT_EQ(r.text, expected);
    box = at(r.text, r.caret);
  }
  // A start text that is no whole number is an error, as everywhere.
  EXPECT_THROW(InputBoxKeyDown(at("16.5", 4), '1', u'1'), CalcConversionError);
}

TEST(CellBoxKeys, OtherTakesADecimalVoltage) {
  EXPECT_FALSE(CellBoxKeyDown(at("3.3V", 4), false, '5', u'5'));
  // Typing 3, ".", 8 after choosing Other.
  BoxState box = at("0V", 2);
  const struct {
    int key;
    QChar typed;
    const char* text;
  } typing[] = {{'3', u'3', "3V"},
                {0, u'.', "3.V"},
                {'8', u'8', "3.8V"},
                {0, u'.', "3.8V"},
                {'0', u'0', "3.80V"},  // the decimals typed stay
                {kKeyBackspace, QChar(), "3.8V"},
                {kKeyBackspace, QChar(), "3.V"},
                {kKeyBackspace, QChar(), "3V"},
                {kKeyBackspace, QChar(), "0V"},
                {'3', u'3', "3V"},
                {0, u'.', "3.V"},
                {'0', u'0', "3.0V"},  // 3.05, not 35
                {'5', u'5', "3.05V"}};
  for (const auto& t : typing) {
    const std::optional<KeyResult> r = CellBoxKeyDown(box, true, t.key, t.typed);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, t.text);
    EXPECT_EQ(r->caret, r->text.size());
    box = at(r->text, r->caret);
  }
  EXPECT_EQ(CellBoxKeyDown(at("Other", 5), true, '5', u'5')->text, "5V");
  EXPECT_EQ(CellBoxKeyDown(at("03.5V", 5), true, '0', u'0')->text, "3.50V");  // only the leading zero goes
  EXPECT_EQ(CellBoxKeyDown(at("0V", 2), true, '7', u'7')->text, "7V");
  EXPECT_EQ(CellBoxKeyDown(at("3.8V", 3, 0, 3), true, '4', u'4')->text, "4V");
  EXPECT_THROW(CellBoxKeyDown(at("abc", 3), true, '1', u'1'), CalcConversionError);
}

}  // namespace
