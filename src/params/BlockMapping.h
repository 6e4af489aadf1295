#pragma once
// What the settings block holds for each device family, mapped both ways
// between the block and a plain model of the item widgets. The window
// methods only read widgets into the model and apply the results.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/Identification.h"
#include "params/Profile.h"

constexpr int kModeNameBytes = 15;

// Default and highest option index of the airplane option combos, which the
// block does not carry: table A for "AIRPLANE"/"AIRPLANE_PID", table B for
// "AIRPLANE_V2"/"AIRPLANE_PID_V2", empty for any other name.
struct AirplaneRow {
  int def;
  int highest;
};
std::vector<AirplaneRow> AirplaneTable(const QString& controller);

// The option list of one combo after the device's limits are applied.
struct OptionSetup {
  QStringList entries;
  int selected = -1;
  bool enabled = false;
  bool tooOld = false;  // the profile's list is shorter than the device needs
  // The device's value has an entry of its own; when it has none, the
  // selection only stands in for it and the device's byte is kept.
  bool exact = false;
};
OptionSetup SetupOptionEntries(QStringList entries, int def, bool supported, int highest, int current);

// Items whose value byte lies in the block's value area (option indexes of
// later items would fall onto other data).
int ValueCapacity(DeviceFamily family, const BlockLayout& layout);

// Where the j-th curve of the item's kind lies, or nullopt when the layout
// has no room for it: a curve must lie wholly in the written part of the
// block and must not cover the count bytes.
std::optional<int> CurveOffset(DeviceFamily family, const BlockLayout& layout, int mode, int j);

// Why an item's value or curve cannot be stored in the device's block, found
// once the layout is known. Such items are disabled and never written.
struct StorageProblem {
  enum Kind {
    PastValueSlots,  // the item's index lies beyond the layout's value slots
    TrackNotStored,  // the layout keeps no track-bar value
    CurveNoRoom,     // the layout has no room for the item's curve
    CurveShared,     // the curve would lie on the bytes of an earlier curve
  };
  int item = 0;
  Kind kind = PastValueSlots;
  int other = -1;  // CurveShared: the earlier curve item
  bool wholeItem() const { return kind == PastValueSlots || kind == TrackNotStored; }
};
std::vector<StorageProblem> FindStorageProblems(DeviceFamily family, const BlockLayout& layout,
                                                const QString& controller, const Profile& profile);
QString DescribeStorageProblem(const StorageProblem& p);

// The stored offset of an option item's index (its `min`) when the item has
// one; nullopt when `min` is not a number that a byte can hold.
std::optional<int> StoredOffset(const ITEM& item);

// Mode name: UTF-8 up to the first zero byte, padding blanks dropped.
QString DecodeModeName(const uint8_t* bytes);
// Fifteen bytes: the name in UTF-8 cut on a character boundary, then blanks.
std::array<uint8_t, kModeNameBytes> EncodeModeName(const QString& name, bool trim);

struct ComboArgs {
  int def = 0;
  bool supported = true;
  int highest = -1;
  int current = 0;     // the entry: the device's byte less the item's offset
  int deviceByte = 0;  // the byte as the device holds it
};
struct SpinArgs {
  double min = 0, max = 0, value = 0;
};
struct ItemShow {
  int index = 0;  // the widgets' suffix ("cbItem" + index)
  std::optional<ComboArgs> combo;
  std::optional<SpinArgs> spin;
  std::optional<QString> curveHex;
  std::optional<double> trackValue;
};
struct ModeShow {
  int modeCount = 0;
  int selected = 0;
  QString name;
  // False when the name box cannot give back the device's bytes (then kept
  // as they are, see ModeNameRoundTrips); nameBytes holds them then.
  bool nameExact = true;
  QByteArray nameBytes;
};
struct ShowPlan {
  std::optional<ModeShow> mode;
  bool tooOld = false;  // the device knows more items than the profile
  std::vector<ItemShow> items;
};
ShowPlan PlanShowSettings(const uint8_t* block, size_t size, DeviceFamily family, const BlockLayout& layout,
                          const QString& controller, const Profile& profile);

// What the widgets of one item hold when the settings are collected.
struct ItemWidgets {
  bool hasCombo = false;
  int selected = -1;  // -1: nothing selected
  int entryCount = 0;
  bool hasSpin = false;
  double spinValue = 0;
  bool hasCurveBox = false;
  QString curveHex;
  bool hasTrack = false;
  double trackValue = 0;
  // Parts that do not show the device's value exactly (or cannot be
  // stored) and the user left alone: their bytes keep the device's value.
  bool keepIndex = false;
  bool keepValue = false;  // the spin box's custom value or the track bar's value
  bool keepCurve = false;
};
struct ModeWidgets {
  bool present = false;
  int selected = -1;
  QString name;
  bool keepSelected = false;
  bool keepName = false;
};
// The mode name as the name box shows it writes back the device's bytes.
bool ModeNameRoundTrips(const uint8_t* bytes, bool trim);
// Writes the widgets into the block; bytes no rule names keep their value.
void CollectSettings(uint8_t* block, size_t size, DeviceFamily family, const BlockLayout& layout,
                     const Profile& profile, const std::array<ItemWidgets, kMaxItems>& widgets,
                     const ModeWidgets& mode);

// The page opened after the settings were shown.
enum class FirstPage { NoneTooOld, Parameters, Channel, Firmware };
FirstPage ChooseFirstPage(bool tooOld, bool escKind, int readAttempts, const QString& hardware,
                          const QString& controller, bool channelPageMode);
