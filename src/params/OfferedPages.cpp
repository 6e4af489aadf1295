/*
 * Turns the navigation state into the set of items the window offers, and turns the sixteen-byte
 * status block into read-out texts. ChooseOfferedPages decides each item from the device kind,
 * whether a device is present, and substrings or exact values of the controller name.
 * AddonReadoutTexts cuts fixed byte ranges out of the status block through FieldNumber and formats
 * each number with the units it is given.
 */
#include "params/OfferedPages.h"

#include <QRegularExpression>

OfferedPages ChooseOfferedPages(const NavigationState& s) {
  OfferedPages o;
  const QString& e = s.controller;
  auto has = [&](const char* part) { return e.contains(QLatin1String(part)); };
  const bool device = s.demo || s.identified;
  const bool escKind = s.kind == KindEntry::ESCSpeedController1;
  // Page k is offered only for the speed-controller kind, with a device (demo or identified) and
  // more than k profile pages: tabCount 3 offers pages 0, 1 and 2.
  for (int k = 0; k < 6; ++k) o.parameterPages[static_cast<size_t>(k)] = escKind && s.tabCount > k && device;

  const bool f1 = escKind && !e.isEmpty() && !has("PROGRAMECARD") && !has("HUB") && !has("VORTELIN");
  const bool f2 = s.kind == KindEntry::MotorChecker1;
  const bool f3 = s.kind == KindEntry::LCDProgramCard1 && !e.isEmpty() && has("PROGRAMECARD");
  const bool f4 = s.kind == KindEntry::VORTELIN1 && !e.isEmpty() && !has("PROGRAMECARD") &&
                  (has("VORTELIN") || has("HUB"));
  const bool f5 = IsMultiChannelMode(s.kind) && !e.isEmpty() && !has("PROGRAMECARD");
  o.firmware = f1 || f2 || f3 || f4 || f5;
  o.recorder = s.kind == KindEntry::MotorChecker1;
  o.calculator =
      escKind && device && (e == QLatin1String("AIRPLANE_ESC") || e == QLatin1String("AIRPLANE_ESC_HV"));
  o.channel = IsModuleSettingsMode(s.kind) && !e.isEmpty() && !has("PROGRAMECARD");
  return o;
}

namespace {

// Decimal characters of a status field, up to the first zero byte.
bool FieldNumber(const uint8_t status[16], int first, int last, long long& out) {
  QByteArray text;
  // Reading stops at the last byte of the range or at a zero byte, whichever comes first. An empty
  // field then fails the pattern below.
  for (int b = first; b <= last && status[b] != 0; ++b) text.append(static_cast<char>(status[b]));
  static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]{1,12}$"));
  const QString s = QString::fromLatin1(text);
  if (!number.match(s).hasMatch()) return false;
  out = s.toLongLong();
  return true;
}

}  // namespace

std::array<std::optional<QString>, 4> AddonReadoutTexts(const uint8_t status[16], bool demo,
                                                        const std::array<ReadoutUnits, 4>& units,
                                                        const std::array<bool, 4>& present) {
  static const int kFields[4][2] = {{1, 3}, {4, 6}, {7, 9}, {10, 15}};
  std::array<std::optional<QString>, 4> texts;
  for (int k = 0; k < 4; ++k) {
    if (!present[static_cast<size_t>(k)]) continue;
    long long n = 0;
    // Outside demo mode, a field that is not a number ends the loop, so later read-outs stay
    // nullopt. In demo mode n stays 0.
    if (!demo && !FieldNumber(status, kFields[k][0], kFields[k][1], n)) break;
    const ReadoutUnits& u = units[static_cast<size_t>(k)];
    QString text;
    // The first two read-outs show n and n*1.8+32 with two decimals, so 25 gives "25 … / 77.00 …".
    // The third shows tenths, so 123 gives "12.30". The fourth shows n as it is.
    if (k < 2)
      text =
          QString::number(n) + " " + u.unit1 + " / " + QString::number(n * 1.8 + 32, 'f', 2) + " " + u.unit2;
    else if (k == 2)
      text = QString::number(n * 0.1, 'f', 2) + " " + u.unit;
    else
      text = QString::number(n) + " " + u.unit;
    texts[static_cast<size_t>(k)] = text;
  }
  return texts;
}
