/*
 * Turns the speed calculator's input texts into output texts, and keeps its boxes numeric as keys
 * arrive. ComputeSpeedCalc converts the inputs, then derives motor speed and eRPM, looks the eRPM
 * up in GovernorTable through FindGovernorRow, and fills each battery column on its own. The key
 * handlers take a BoxState snapshot and return the new text and caret without touching widgets.
 */
#include "tools/SpeedCalc.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "tools/CalcText.h"

// Sorted by rising eRPM; the halving search in FindGovernorRow relies on that order.
const std::array<GovernorRow, kGovernorRows> GovernorTable = {
    {{0, 0.0},       {10000, 60.0},  {10161, 60.0},  {10327, 60.2},  {10499, 60.5},  {10676, 60.9},
     {10860, 61.3},  {11050, 61.7},  {11246, 62.1},  {11450, 62.5},  {11583, 62.9},  {11719, 63.3},
     {11858, 63.7},  {12000, 64.1},  {12146, 64.5},  {12295, 64.8},  {12448, 65.2},  {12605, 65.6},
     {12766, 66.0},  {12931, 66.4},  {13100, 66.8},  {13274, 67.2},  {13453, 67.6},  {13636, 68.0},
     {13825, 68.4},  {14019, 68.8},  {14218, 69.1},  {14423, 69.5},  {14634, 69.9},  {14851, 70.3},
     {15075, 70.7},  {15306, 71.1},  {15544, 71.5},  {15789, 71.9},  {16043, 72.3},  {16304, 72.7},
     {16575, 73.0},  {16854, 73.4},  {17143, 73.8},  {17442, 74.2},  {17751, 74.6},  {18072, 75.0},
     {18282, 75.4},  {18496, 75.8},  {18715, 76.2},  {18939, 76.6},  {19169, 77.0},  {19405, 77.3},
     {19646, 77.7},  {19894, 78.1},  {20148, 78.5},  {20408, 78.9},  {20675, 79.3},  {20950, 79.7},
     {21231, 80.1},  {21521, 80.5},  {21818, 80.9},  {22124, 81.3},  {22438, 81.6},  {22762, 82.0},
     {23095, 82.4},  {23438, 82.8},  {23791, 83.2},  {24155, 83.6},  {24530, 84.0},  {24917, 84.4},
     {25316, 84.8},  {25729, 85.2},  {26155, 85.5},  {26596, 85.9},  {27051, 86.3},  {27523, 86.7},
     {28011, 87.1},  {28517, 87.5},  {28846, 87.9},  {29183, 88.3},  {29528, 88.7},  {29880, 89.1},
     {30242, 89.5},  {30612, 89.8},  {30992, 90.2},  {31381, 90.6},  {31780, 91.0},  {32189, 91.4},
     {32609, 91.8},  {33040, 92.2},  {33482, 92.6},  {33937, 93.0},  {34404, 93.4},  {34884, 93.8},
     {35377, 94.1},  {35885, 94.5},  {36408, 94.9},  {36946, 95.3},  {37500, 95.7},  {38071, 96.1},
     {38660, 96.5},  {39267, 96.9},  {39894, 97.3},  {40541, 97.7},  {41209, 98.0},  {41899, 98.4},
     {42614, 98.8},  {43353, 99.2},  {44118, 99.6},  {44910, 100.0}, {45113, 60.0},  {45837, 60.0},
     {46584, 60.2},  {47356, 60.5},  {48154, 60.9},  {48980, 61.3},  {49834, 61.7},  {50719, 62.1},
     {51635, 62.5},  {52228, 62.9},  {52836, 63.3},  {53457, 63.7},  {54093, 64.1},  {54745, 64.5},
     {55412, 64.8},  {56096, 65.2},  {56797, 65.6},  {57515, 66.0},  {58252, 66.4},  {59009, 66.8},
     {59785, 67.2},  {60582, 67.6},  {61400, 68.0},  {62241, 68.4},  {63105, 68.8},  {63993, 69.1},
     {64907, 69.5},  {65847, 69.9},  {66815, 70.3},  {67812, 70.7},  {68839, 71.1},  {69897, 71.5},
     {70989, 71.9},  {72115, 72.3},  {73278, 72.7},  {74479, 73.0},  {75719, 73.4},  {77002, 73.8},
     {78329, 74.2},  {79702, 74.6},  {81125, 75.0},  {82057, 75.4},  {83011, 75.8},  {83987, 76.2},
     {84986, 76.6},  {86009, 77.0},  {87057, 77.3},  {88132, 77.7},  {89233, 78.1},  {90361, 78.5},
     {91519, 78.9},  {92707, 79.3},  {93926, 79.7},  {95178, 80.1},  {96463, 80.5},  {97784, 80.9},
     {99141, 81.3},  {100536, 81.6}, {101971, 82.0}, {103448, 82.4}, {104969, 82.8}, {106534, 83.2},
     {108147, 83.6}, {109810, 84.0}, {111524, 84.4}, {113293, 84.8}, {115119, 85.2}, {117005, 85.5},
     {118953, 85.9}, {120968, 86.3}, {123052, 86.7}, {125209, 87.1}, {127443, 87.5}, {128908, 87.9},
     {130406, 88.3}, {131941, 88.7}, {133511, 89.1}, {135120, 89.5}, {136768, 89.8}, {138456, 90.2},
     {140187, 90.6}, {141961, 91.0}, {143781, 91.4}, {145649, 91.8}, {147565, 92.2}, {149533, 92.6},
     {151553, 93.0}, {153629, 93.4}, {155763, 93.8}, {157957, 94.1}, {160214, 94.5}, {162536, 94.9},
     {164926, 95.3}, {167387, 95.7}, {169924, 96.1}, {172538, 96.5}, {175234, 96.9}, {178015, 97.3},
     {180886, 97.7}, {183852, 98.0}, {186916, 98.4}, {190084, 98.8}, {193361, 99.2}, {196754, 99.6},
     {200267, 100.0}}};

namespace {
int erpmOf(int row) {
  return GovernorTable[static_cast<size_t>(row)].erpm;
}

long long distance(int row, int v) {
  return std::llabs(static_cast<long long>(erpmOf(row)) - v);
}

// The results are held as single-precision values; one that does not fit
// fails its block like an unreadable text.
bool toSingle(long double x, float* out) {
  // NaN, infinity and anything beyond float's range count as failure rather than being converted,
  // so the caller abandons its block.
  if (!std::isfinite(x) || std::fabs(x) > static_cast<long double>(FLT_MAX)) return false;
  *out = static_cast<float>(x);
  return true;
}

// The text without its last character, read as a real number.
bool cellVoltage(const QString& text, double* u) {
  // Drops the unit character, so "3.7V" reads 3.7; a text of one character or none becomes empty
  // before reading.
  return TryReal(text.left(std::max<qsizetype>(0, text.size() - 1)), u);
}

QChar digitOf(int key) {
  // Maps both digit rows: key 53 and keypad key 101 each give '5'. Only meaningful for keys
  // IsDigitKey accepts.
  return QChar(u'0' + (key >= 96 ? key - 96 : key - 48));
}

// Digits with one decimal point, leading zeros of the whole part dropped
// ("03.50" -> "3.50", ".5" -> "0.5"); nullopt for any other text.
std::optional<QString> DecimalAsTyped(const QString& text) {
  // A text without a dot gives nullopt, so CellBoxKeyDown falls back to general formatting; a
  // second dot fails the digit check below.
  const qsizetype dot = text.indexOf(u'.');
  if (dot < 0) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (i != dot && !(text[i] >= u'0' && text[i] <= u'9')) return std::nullopt;
  QString whole = text.left(dot);
  while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
  if (whole.isEmpty()) whole = QStringLiteral("0");
  return whole + text.mid(dot);
}

QString replaceSelection(const QString& text, const BoxState& box, const QString& with) {
  return text.left(box.selectionStart) + with + text.mid(box.selectionStart + box.selectionLength);
}
}  // namespace

// Halving search that stops once v lies between mid and a neighbour and takes the nearer; the
// strict < sends a tie to the higher row, e.g. v=5000, halfway between row 0 (0) and row 1
// (10000), gives row 1.
int FindGovernorRow(int v, int first, int last) {
  constexpr int kLastRow = kGovernorRows - 1;
  for (;;) {
    const int mid = (first + last) / 2;
    if (mid - 1 >= 0 && erpmOf(mid - 1) <= v && v <= erpmOf(mid))
      return distance(mid - 1, v) < distance(mid, v) ? mid - 1 : mid;
    if (mid + 1 <= kLastRow && erpmOf(mid) <= v && v <= erpmOf(mid + 1))
      return distance(mid, v) < distance(mid + 1, v) ? mid : mid + 1;
    // Reached when v was never bracketed, i.e. below row 0's eRPM or above the last row's;
    // v=INT_MAX ends here at row 210.
    if (mid == first || mid == last) {
      // Rows in rising order, so a tie keeps the lowest.
      int best = -1;
      for (int row = mid - 1; row <= mid + 1; ++row)
        if (row >= 0 && row <= kLastRow && (best < 0 || distance(row, v) < distance(best, v))) best = row;
      return best;
    }
    // Both brackets around mid failed, so v lies beyond mid's neighbour on this side and both can
    // be dropped.
    if (v > erpmOf(mid))
      first = mid + 1;
    else
      last = mid - 1;
  }
}

double FloorToHalf(double x) {
  const double whole = std::trunc(x);
  // The half step needs a fraction strictly above .5: 86.7 gives 86.5, 86.3 gives 86.0.
  return x - whole > 0.5 ? whole + 0.5 : whole;
}

SpeedCalcResult ComputeSpeedCalc(const std::array<QString, 6>& inputs, const std::array<QString, 3>& cells) {
  // All six conversions run before any result is built, so a text that is no number aborts the
  // call with no box filled.
  const int head = ToInteger(inputs[0]);
  const int gear = ToInteger(inputs[1]);
  const double pinion = ToReal(inputs[2]);
  const int poles = ToInteger(inputs[3]);
  const int kv = ToInteger(inputs[4]);
  const int cellCount = ToInteger(inputs[5]);
  SpeedCalcResult r;

  // Motor speed, eRPM, governor range and throttle.
  [&] {
    float motor = 0;
    if (pinion > 0) {
      // Returning from the lambda drops only the rest of the speed block; the battery columns
      // still run. Example: head 3000, gear 100, pinion 10 give motor 30000.0, and 4 pole pairs
      // give eRPM 120000.
      if (!toSingle(RoundTwoDecimals(static_cast<long double>(head) * gear / pinion), &motor)) return;
      r.motorSpeed = FixedText(motor, 1);
    }
    float erpm = 0;
    if (!toSingle(RoundTwoDecimals(static_cast<long double>(poles) * motor), &erpm)) return;
    r.erpm = FixedText(erpm, 1);
    if (erpm > 0) {
      // Beyond the table's last row is the last row: clamp before converting.
      const long double whole = RoundHalfEven(erpm);
      // Clamping at INT_MAX keeps the cast defined for an eRPM past int's range; such a value
      // still finds the last row.
      const int v = whole >= static_cast<long double>(INT_MAX) ? INT_MAX : static_cast<int>(whole);
      const int row = FindGovernorRow(v, 0, kGovernorRows - 1);
      // The range comes from v against kGovernorLowTop, not from the row: 120000 is Governor_High,
      // and its nearest row is 120968 (86.3, shown as 86.0%).
      r.governorRange =
          v > kGovernorLowTop ? QStringLiteral("Governor_High") : QStringLiteral("Governor_Low");
      r.throttle = FixedText(FloorToHalf(GovernorTable[static_cast<size_t>(row)].throttle), 1) + u'%';
    }
  }();

  // Battery columns, each on its own.
  for (size_t i = 0; i < 3; ++i) {
    SpeedCalcColumn& c = r.columns[i];
    QString cell = cells[i];
    // "Other" is read as 0V, and the new combo text is reported even when the column later fails
    // or gear is not positive.
    if (cell == QLatin1String("Other")) {
      cell = QStringLiteral("0V");
      c.cell = cell;
    }
    // Guards the division by gear below; the column's voltage and head boxes stay as they are.
    if (gear <= 0) continue;
    double u = 0;
    float volts = 0;
    float reached = 0;
    if (!cellVoltage(cell, &u)) continue;
    if (!toSingle(RoundTwoDecimals(static_cast<long double>(cellCount) * u), &volts)) continue;
    // Example: 12 cells of 3.7V give 44.4V; KV 500, pinion 10 and gear 100 then give
    // 500*44.4*10/100 = 2220 reached.
    if (!toSingle(RoundHalfEven(static_cast<long double>(kv) * volts * pinion / gear), &reached)) continue;
    c.voltage = FixedText(volts, 1) + u'V';
    c.head = FixedText(reached, 0);
    c.red = reached != 0 && reached < static_cast<float>(head);
  }
  return r;
}

QString CappedInputText(const QString& text) {
  double v = 0;
  if (TryReal(text, &v) && v > kCalcInputCap) return QString::number(kCalcInputCap);
  return text;
}

QString NormalizedCellText(const QString& text) {
  double u = 0;
  if (!cellVoltage(text, &u)) return text;
  // One decimal at least, and every decimal typed: a LiHV cell of 4.35V is
  // not 4.3V.
  const QString number = text.left(text.size() - 1).trimmed();
  const qsizetype dot = number.indexOf(u'.');
  int decimals = 1;
  // The typed decimals set the precision, clamped to 1..15: "4.35V" keeps 2; with an exponent,
  // digits after the dot mean nothing, so 1 is used.
  if (dot >= 0 && !number.contains(u'e', Qt::CaseInsensitive))
    decimals = std::clamp(static_cast<int>(number.size() - dot - 1), 1, 15);
  return FixedText(u, decimals) + u'V';
}

QString CellTextForItem(int index, const QString& current) {
  switch (index) {
    case 0:
      return QStringLiteral("3.7V");
    case 1:
      return QStringLiteral("3.3V");
    case 2:
    case 3:
      return QStringLiteral("1.2V");
    default:
      return current;
  }
}

bool IsDigitKey(int key) {
  return (key >= 48 && key <= 57) || (key >= 96 && key <= 105);
}

KeyResult InputBoxKeyDown(const BoxState& box, int key, QChar /*keyChar*/) {
  QString text = box.text;
  int p = box.caret;
  if (IsDigitKey(key)) {
    text = replaceSelection(text, box, QString(digitOf(key)));
  } else if (key == kKeyBackspace) {
    if (box.selectionLength > 0) {
      text = replaceSelection(text, box, QString());
      p = p - box.selectionLength - 1;
    } else {
      text.chop(1);  // the last character, wherever the caret stands
      p = p - 1;
    }
  }
  // An emptied box shows 0, and a value above kCalcInputCap becomes the cap before the text is
  // renumbered.
  if (text.isEmpty())
    text = QStringLiteral("0");
  else if (ToReal(text) > kCalcInputCap)
    text = QString::number(kCalcInputCap);
  text = QString::number(ToInteger(text));  // "007" -> "7"
  // The p + 1 moves the caret past a typed digit, so Backspace subtracts one more to cancel it.
  // Example: "0", caret 1, key 53 gives "05", then "5", and caret 2 clamps to 1.
  return {text, std::clamp(p + 1, 0, static_cast<int>(text.size()))};
}

std::optional<KeyResult> CellBoxKeyDown(const BoxState& box, bool otherChosen, int key, QChar keyChar) {
  if (!otherChosen) return std::nullopt;
  QString text = box.text;
  if (text == QLatin1String("Other")) text = QStringLiteral("0");
  // When a V is anywhere in the text, the last character is taken off as the unit; it is added
  // back at the end.
  if (text.contains(u'V')) text.chop(1);
  const bool point = keyChar == u'.';
  if (IsDigitKey(key)) {
    text = replaceSelection(text, box, QString(digitOf(key)));
  } else if (point && !text.contains(u'.')) {
    text += u'.';
  } else if (key == kKeyBackspace) {
    if (box.selectionLength > 0)
      text = replaceSelection(text, box, QString());
    else
      text.chop(1);
  }
  if (text.isEmpty()) text = QStringLiteral("0");
  const double typed = ToReal(text);  // throws on a text that is no number
  // "3." and "3.0" stay so while the user goes on typing the decimals: a
  // typed decimal is the number typed (3.05, not 35). Only leading zeros go.
  if (!point) text = DecimalAsTyped(text).value_or(GeneralText(typed, 15));
  text += u'V';
  return KeyResult{text, static_cast<int>(text.size())};
}
