#include "tools/GovernorCalc.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "tools/CalcText.h"

int MaxErpmKFromIdBlock(const uint8_t* idBlock) {
  return idBlock[3] * 256 + idBlock[4];
}

float GearRatioFromTeeth(int mainGear, int motorGear) {
  if (motorGear == 0) return 0;
  return static_cast<float>(static_cast<long double>(mainGear) / motorGear);
}

int ComputeMaxHeadRpm(int maxErpmK, int motorPoles, float gearRatio) {
  const int pairs = motorPoles / 2;
  if (pairs <= 0 || !(gearRatio > 0)) return 0;
  // The integer division comes first, the division by the ratio is in
  // floating point.
  const long long product = static_cast<long long>(maxErpmK / pairs) * 1000;
  const long double rpm = std::trunc(static_cast<long double>(product) / gearRatio);
  // A large maximum over a small ratio (1 : 1000) would not fit the field.
  if (rpm >= static_cast<long double>(INT_MAX)) return INT_MAX;
  if (rpm <= 0) return 0;
  return static_cast<int>(rpm);
}

QString ScaleNumber(int maxHeadRpm, int percent, NumberForm form) {
  // In hundredths, as integers: 0.4 or 0.57 in floating point lies a little
  // below the exact value, and the integer form then showed one rpm too few.
  const long long hundredths = static_cast<long long>(maxHeadRpm) * percent;
  const long long whole = hundredths / 100;
  const long long cents = std::llabs(hundredths % 100);
  QString text = QString::number(whole);
  if (hundredths < 0 && whole == 0) text.prepend(u'-');
  if (form == NumberForm::Integer || cents == 0) return text;
  QString fraction = QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
  if (fraction.endsWith(u'0')) fraction.chop(1);
  return text + u'.' + fraction;
}

ScaleTexts ScaleLabels(int maxHeadRpm, int percent, NumberForm form) {
  return {ScaleNumber(maxHeadRpm, 100, form), ScaleNumber(maxHeadRpm, 40, form),
          QStringLiteral("<-- ") + ScaleNumber(maxHeadRpm, percent, form)};
}

QString RightRpmText(int maxHeadRpm, int percent) {
  return QStringLiteral("<-- ") + ScaleNumber(maxHeadRpm, percent, NumberForm::Plain);
}

QString PercentText(int percent) {
  return QString::number(percent) + QStringLiteral("%-->");
}

const std::array<int, kPercentLabelCount>& PercentLabelYTable() {
  static const std::array<int, kPercentLabelCount> table = [] {
    std::array<int, kPercentLabelCount> t{};
    for (int i = 0; i < kPercentLabelCount; ++i) t[static_cast<size_t>(i)] = 424 - 20 * (i / 3) - 6 * (i % 3);
    return t;
  }();
  return table;
}

int PercentLabelY(int percent) {
  const auto& table = PercentLabelYTable();
  if (percent < 43) return table.front();
  if (percent > 97) return table.back();
  return table[static_cast<size_t>(percent - 42)];
}

ThrottleTip TipFor(double throttle) {
  if (throttle > 90) return ThrottleTip::High;
  if (throttle < 60) return ThrottleTip::Low;
  return ThrottleTip::None;
}

int TipY(ThrottleTip tip, int rightRpmY) {
  switch (tip) {
    case ThrottleTip::High:
      return rightRpmY + 20;
    case ThrottleTip::Low:
      return rightRpmY - 20;
    case ThrottleTip::None:
      break;
  }
  return rightRpmY;
}

RequiredRow RequiredRowResult(int requiredRpm, int maxHeadRpm) {
  // Without a highest head speed (page never opened, or a device reporting
  // less than its pole pairs) there is no percentage to show.
  if (maxHeadRpm <= 0) return {QStringLiteral("-->"), ThrottleTip::None};
  const float pct = static_cast<float>(static_cast<long double>(requiredRpm) / maxHeadRpm * 100);
  return {QStringLiteral("-->") + GeneralText(pct, 3) + u'%', TipFor(pct)};
}
