/*
 * Interprets the identification reply and classifies the device. Three 16-byte text fields
 * (firmware, hardware, controller) sit at offsets 0, 16 and 32, and two raw 16-byte blocks at 48
 * and 64. Controller and hardware texts select the block layout, which raw block fills the status
 * or ID block, whether settings are read at connection and the progress maxima. Hardware tests
 * compare fixed 1-based character ranges, so a text too short for a range never matches.
 */
#include "device/Identification.h"

#include <algorithm>
#include <cstring>

namespace {

// Characters a..b of text counted from 1, or a null text when text is too
// short, so a short hardware text never matches.
QString Chars(const QString& text, int a, int b) {
  // Example: Chars("VQ46_SD", 6, 7) gives "SD", while Chars("VQ4", 1, 4) gives a null text that
  // equals no listed name.
  if (text.size() < b) return QString();
  return text.mid(a - 1, b - a + 1);
}

bool IsOneOf(const QString& text, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return text == QLatin1String(n); });
}

bool Vq46To48(const QString& hardware) {
  return IsOneOf(Chars(hardware, 1, 4), {"VQ46", "VQ47", "VQ48"});
}

}  // namespace

// Cuts the field at its first NUL or after kIdentFieldSize bytes, decodes it as UTF-8 and trims
// leading and trailing characters below 33, that is, controls and spaces.
QString IdentText(const uint8_t* field) {
  const void* nul = std::memchr(field, 0, kIdentFieldSize);
  const int length = nul ? static_cast<int>(static_cast<const uint8_t*>(nul) - field) : kIdentFieldSize;
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(field), length).left(kIdentFieldSize);
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin).unicode() < 33) ++begin;
  while (end > begin && text.at(end - 1).unicode() < 33) --end;
  return text.mid(begin, end - begin);
}

// Applies the same cut and trim to the raw bytes without UTF-8 decoding, so the bytes stay as the
// device sent them.
QByteArray IdentBytes(const uint8_t* field) {
  const void* nul = std::memchr(field, 0, kIdentFieldSize);
  qsizetype end = nul ? static_cast<const uint8_t*>(nul) - field : kIdentFieldSize;
  qsizetype begin = 0;
  while (begin < end && field[begin] < 33) ++begin;
  while (end > begin && field[end - 1] < 33) --end;
  return QByteArray(reinterpret_cast<const char*>(field) + begin, end - begin);
}

// Reads 80 bytes of reply, so the buffer must hold at least that many.
IdentReply ParseIdentReply(const uint8_t* reply) {
  IdentReply r;
  r.hardwareBytes = IdentBytes(reply + 16);
  r.controllerBytes = IdentBytes(reply + 32);
  r.firmware = IdentText(reply);
  r.hardware = IdentText(reply + 16);
  r.controller = IdentText(reply + 32);
  std::copy_n(reply + 48, 16, r.blockA.begin());
  std::copy_n(reply + 64, 16, r.blockB.begin());
  return r;
}

// VQ45 accepts "SD" at 6..7 or "BSD" at 6..8 (e.g. "VQ45_BSD"), while VQ46 to VQ48 accept only
// "SD".
bool SdHardware(const QString& hardware) {
  if (Chars(hardware, 1, 4) == QLatin1String("VQ45"))
    return Chars(hardware, 6, 7) == QLatin1String("SD") || Chars(hardware, 6, 8) == QLatin1String("BSD");
  return Vq46To48(hardware) && Chars(hardware, 6, 7) == QLatin1String("SD");
}

bool SlHardware(const QString& hardware) {
  return Vq46To48(hardware) && Chars(hardware, 6, 7) == QLatin1String("SL");
}

bool LargeCarHardware(const QString& hardware) {
  return Chars(hardware, 1, 13) == QLatin1String("LARKSPIRE_456") || SdHardware(hardware);
}

// Order matters: an airplane controller wins first, and CAR_ESC becomes the large family only with
// large-car hardware, otherwise falling to standard.
DeviceFamily FamilyOf(const QString& controller, const QString& hardware) {
  if (IsOneOf(controller, {"AIRPLANE", "AIRPLANE_PID", "AIRPLANE_V2", "AIRPLANE_PID_V2"}))
    return DeviceFamily::FamilyAirplane;
  if (controller == QLatin1String("CAR_ESC") && LargeCarHardware(hardware))
    return DeviceFamily::FamilyCarLarge;
  if (IsOneOf(controller, {"Calvoren_HV_V4", "Calvoren_V4", "Calvoren_V4_FL"})) return DeviceFamily::FamilyV4;
  return DeviceFamily::FamilyStandard;
}

// Each family gets a fixed six-value layout, and any value not named in the switch falls through
// to the standard one.
BlockLayout LayoutOf(DeviceFamily family) {
  switch (family) {
    case DeviceFamily::FamilyAirplane:
      return {0, 16, 7, 0, 0, 0};
    case DeviceFamily::FamilyCarLarge:
      return {48, 688, 64, 1376, 1424, 16};
    case DeviceFamily::FamilyV4:
      return {48, 96, 64, 96, 144, 16};
    case DeviceFamily::FamilyStandard:
      break;
  }
  return {176, 64, 192, 0, 96, 32};
}

// The first matching branch wins, so LARKSPIRE_456 CAR_ESC hardware takes only the status from
// block A. A device matching no branch leaves every flag false.
IdentBlockRule IdentBlockRuleOf(const QString& controller, const QString& hardware) {
  IdentBlockRule rule;
  const bool carEsc = controller == QLatin1String("CAR_ESC");
  if (carEsc && Chars(hardware, 1, 13) == QLatin1String("LARKSPIRE_456")) {
    rule.statusFromA = true;
  } else if (IsOneOf(controller, {"Calvoren_V3", "Calvoren_HV_V3"}) || (carEsc && SlHardware(hardware)) ||
             (controller == QLatin1String("BOAT_ESC") && Chars(hardware, 1, 4) == QLatin1String("VQ80") &&
              Chars(hardware, 6, 8) == QLatin1String("_YT"))) {
    rule.idFromA = true;
  } else if (carEsc && SdHardware(hardware)) {
    rule.statusFromA = true;
    rule.idFromB = true;
  } else if (IsOneOf(controller, {"Calvoren_V4", "Calvoren_HV_V4", "Calvoren_V4_FL"})) {
    rule.idFromA = true;
  } else if (controller == QLatin1String("JQ_FOC_ESC_V5") ||
             controller.contains(QLatin1String("VQ_VORTELIN"))) {
    rule.displayFromA = true;
  }
  return rule;
}

void ApplyIdentBlocks(const IdentReply& reply, uint8_t statusBlock[16], uint8_t idBlock[16],
                      QString& displayVersion) {
  const IdentBlockRule rule = IdentBlockRuleOf(reply.controller, reply.hardware);
  if (rule.statusFromA) std::copy(reply.blockA.begin(), reply.blockA.end(), statusBlock);
  if (rule.idFromA) std::copy(reply.blockA.begin(), reply.blockA.end(), idBlock);
  if (rule.idFromB) std::copy(reply.blockB.begin(), reply.blockB.end(), idBlock);
  if (rule.displayFromA) displayVersion = IdentText(reply.blockA.data());
}

bool ReadsSettingsAtConnection(bool escKindChecked, const QString& controller, const QString& hardware) {
  // The first list needs a checked ESC kind and hardware other than "0", while the second list
  // reads settings at connection regardless.
  if (escKindChecked && hardware != QLatin1String("0") &&
      IsOneOf(controller, {"AIRPLANE_ESC", "Calvoren_V3"}))
    return true;
  return IsOneOf(controller, {"Calvoren_V4", "Calvoren_HV_V4", "BOAT_ESC", "CAR_ESC", "MOTOR_CHECKER"});
}

int FirstReadProgressMax(const QString& hardware) {
  // Large-car hardware gets a first-read maximum of 4832; every other device gets 240.
  return LargeCarHardware(hardware) ? 4832 : 240;
}

int DefaultReadProgressMax(const QString& hardware) {
  return LargeCarHardware(hardware) ? 736 : 240;
}
