#pragma once
// The speed calculator of the airplane controllers, without widgets: from
// head speed, gearing, motor and battery to motor speed, eRPM, the governor
// range and throttle point of the controller's table, and per battery column
// the voltage and the head speed reached. Also the key handling that keeps
// the input boxes numeric.
#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct GovernorRow {
  int32_t erpm;
  double throttle;  // percent of full throttle
};

// Row 0 is the zero row, rows 1-105 the low range, rows 106-210 the high
// range; eRPM rises strictly and rows k and 105 + k share their throttle.
inline constexpr int kGovernorRows = 211;
extern const std::array<GovernorRow, kGovernorRows> GovernorTable;
// A whole eRPM above this is in the high range.
inline constexpr int kGovernorLowTop = 45011;
// The largest number the input boxes take.
inline constexpr int kCalcInputCap = 300000;

// Index of the row among first..last whose eRPM is nearest to v; a value
// exactly between two rows takes the higher one.
int FindGovernorRow(int v, int first, int last);
// The throttle point as the page shows it: the whole part, plus .5 when the
// fraction is above one half (60.9 -> 60.5, 60.5 -> 60.0).
double FloorToHalf(double x);

struct SpeedCalcColumn {
  std::optional<QString> cell;     // the combo's new text ("Other" becomes "0V")
  std::optional<QString> voltage;  // battery voltage, "39.6V"
  std::optional<QString> head;     // head speed reached, "3064"
  bool red = false;                // head speed below the wanted one (with head)
};

// Texts for the output boxes; an empty optional leaves a box as it is.
struct SpeedCalcResult {
  std::optional<QString> motorSpeed;     // calcTextBox18
  std::optional<QString> erpm;           // calcTextBox19
  std::optional<QString> governorRange;  // calcTextBox16
  std::optional<QString> throttle;       // calcTextBox17
  std::array<SpeedCalcColumn, 3> columns;
};

// inputs: texts of boxes 1-6 (head speed, main gear, pinion, pole pairs, KV,
// cells); cells: texts of the three cell-voltage combos. Throws
// CalcConversionError when an input is not a number; the speed block and
// each column otherwise fail on their own, leaving only their boxes.
SpeedCalcResult ComputeSpeedCalc(const std::array<QString, 6>& inputs, const std::array<QString, 3>& cells);

// Leaving an input box: a number above the cap becomes the cap; other texts
// stay as they are.
QString CappedInputText(const QString& text);
// Leaving a cell-voltage combo: "4V" becomes "4.0V"; a text that is not a
// number followed by one character stays.
QString NormalizedCellText(const QString& text);
// The combo's text after choosing list item `index`; "Other" (4) keeps it.
QString CellTextForItem(int index, const QString& current);
inline constexpr int kCellItemOther = 4;

// Key codes as the handler sees them: digits 48-57, numeric pad 96-105,
// Backspace 8; everything else is "another key".
inline constexpr int kKeyBackspace = 8;
bool IsDigitKey(int key);

struct BoxState {
  QString text;
  int selectionStart = 0;  // equals caret when nothing is selected
  int selectionLength = 0;
  int caret = 0;
};
struct KeyResult {
  QString text;
  int caret = 0;
};
// A key in one of the six input boxes: digits replace the selection,
// Backspace removes it (or the last character), and the text is kept a
// whole number from 0 to the cap. Throws CalcConversionError when the box
// holds a text that is not a number.
KeyResult InputBoxKeyDown(const BoxState& box, int key, QChar keyChar);
// A key in a cell-voltage combo: nothing unless "Other" is chosen; then the
// text is kept a number followed by "V". Throws like InputBoxKeyDown.
std::optional<KeyResult> CellBoxKeyDown(const BoxState& box, bool otherChosen, int key, QChar keyChar);
