#pragma once
// What the device tells about itself when it is identified, and everything
// decided from its controller name and hardware text alone: the device
// family with the layout of its settings block, which identification block
// is kept as status or ID block, whether the settings are read at
// connection and how long that read is. No widgets, no link.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

constexpr int kIdentReplySize = 80;
constexpr int kIdentFieldSize = 16;

struct IdentReply {
  QString firmware;          // bytes 0..15
  QString hardware;          // bytes 16..31
  QString controller;        // bytes 32..47
  QByteArray hardwareBytes;  // the two texts as sent, trimmed alike
  QByteArray controllerBytes;
  std::array<uint8_t, 16> blockA{};  // bytes 48..63
  std::array<uint8_t, 16> blockB{};  // bytes 64..79
};

// One 16-byte text field: UTF-8 up to the first NUL, at most 16 characters,
// blanks and control characters (below 33) cut from both ends.
QString IdentText(const uint8_t* field);
// The same field as bytes, cut and trimmed as IdentText cuts and trims it,
// so that it can be bound to a query exactly as the device sent it.
QByteArray IdentBytes(const uint8_t* field);

// The 80-byte answer to the identify command.
IdentReply ParseIdentReply(const uint8_t* reply);

// Hardware tests on the hardware text (characters counted from 1; a text too
// short for a test never matches it).
bool SdHardware(const QString& hardware);
bool SlHardware(const QString& hardware);
bool LargeCarHardware(const QString& hardware);

enum class DeviceFamily { FamilyAirplane, FamilyCarLarge, FamilyV4, FamilyStandard };

// The six offsets into the settings block.
struct BlockLayout {
  int BlockWriteStart = 0;
  int BlockWriteLength = 0;
  int BlockValues = 0;
  int BlockCount = 0;
  int BlockMax = 0;
  int BlockDefault = 0;
  bool operator==(const BlockLayout&) const = default;
};

DeviceFamily FamilyOf(const QString& controller, const QString& hardware);
BlockLayout LayoutOf(DeviceFamily family);
inline BlockLayout LayoutOf(const QString& controller, const QString& hardware) {
  return LayoutOf(FamilyOf(controller, hardware));
}

// Which of the identification blocks the status block, the ID block and the
// display version take; what a rule does not name keeps its contents.
struct IdentBlockRule {
  bool statusFromA = false;
  bool idFromA = false;
  bool idFromB = false;
  bool displayFromA = false;
  bool operator==(const IdentBlockRule&) const = default;
};
IdentBlockRule IdentBlockRuleOf(const QString& controller, const QString& hardware);

// Applies the rule of the reply's controller and hardware to the three
// targets.
void ApplyIdentBlocks(const IdentReply& reply, uint8_t statusBlock[16], uint8_t idBlock[16],
                      QString& displayVersion);

// Devices whose settings block is read right after identification.
bool ReadsSettingsAtConnection(bool escKindChecked, const QString& controller, const QString& hardware);

// Progress bar maximum of the read at connection and of the re-read after a
// factory default (bytes of the block the device sends).
int FirstReadProgressMax(const QString& hardware);
int DefaultReadProgressMax(const QString& hardware);
