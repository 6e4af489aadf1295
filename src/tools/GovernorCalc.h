#pragma once
// The governor calculator of the governor controllers, without widgets: the
// highest head speed the governor can hold, its throttle scale, and the
// throttle setting that gives a required head speed.
#include <QString>
#include <array>
#include <cstdint>

// What the demonstration mode takes as the device's maximum eRPM, in thousands.
inline constexpr int kDemoMaxErpmK = 512;
// The device's maximum eRPM in thousands: identification bytes 3 (high) and 4 (low).
int MaxErpmKFromIdBlock(const uint8_t* idBlock);
// Main gear over motor gear, held as a 32-bit float.
float GearRatioFromTeeth(int mainGear, int motorGear);
// truncate((maxErpmK div pole pairs) * 1000 / ratio), kept within 0..INT_MAX;
// 0 when there is no pole pair or no ratio.
int ComputeMaxHeadRpm(int maxErpmK, int motorPoles, float gearRatio);

// How the scale's numbers are written: the page-open refresh shows the plain
// number (4654.4), the gear handlers the integer part (4654).
enum class NumberForm { Plain, Integer };
// The head speed at a whole percentage of the highest: maxHeadRpm * percent
// / 100, exact (a percentage has at most two decimals).
QString ScaleNumber(int maxHeadRpm, int percent, NumberForm form);

struct ScaleTexts {
  QString high;   // lblHighRPM
  QString low;    // lblLowRPM: 40 % of the highest
  QString right;  // lblRightRPM: "<-- " and the head speed at the scale's throttle
};
ScaleTexts ScaleLabels(int maxHeadRpm, int percent, NumberForm form);
// "<-- " and the head speed at that throttle, plain form.
QString RightRpmText(int maxHeadRpm, int percent);
// "57%-->".
QString PercentText(int percent);

// Vertical positions of the percentage labels; entry i belongs to 42 + i.
inline constexpr int kPercentLabelCount = 57;
const std::array<int, kPercentLabelCount>& PercentLabelYTable();
// Where lblPercent and lblRightRPM stand for a scale value.
int PercentLabelY(int percent);

enum class ThrottleTip { None, High, Low };
// Above 90 is too high, below 60 too low.
ThrottleTip TipFor(double throttle);
// Where the scale's tip stands against lblRightRPM's vertical position.
int TipY(ThrottleTip tip, int rightRpmY);

struct RequiredRow {
  QString label;  // "-->78.1%", or "-->" without a highest head speed
  ThrottleTip tip = ThrottleTip::None;
};
// The throttle for a required head speed: value / highest * 100 as a 32-bit
// float, three significant digits.
RequiredRow RequiredRowResult(int requiredRpm, int maxHeadRpm);
