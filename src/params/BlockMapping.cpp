/*
 * Maps a device settings block, a byte array located by BlockLayout offsets, to and from the
 * profile's item widgets. PlanShowSettings reads values, maxima, defaults, the mode name and curve
 * bytes into a ShowPlan. CollectSettings writes the widget states back into the same block.
 * FindStorageProblems lists the items whose bytes the block cannot hold. All three walk the items
 * in order and number the curves of each kind as they go, so the j-th curve of a kind resolves to
 * the same offset in each walk. Reads outside the block give 0 and writes outside it are dropped.
 */
#include "params/BlockMapping.h"

#include <algorithm>
#include <cmath>

#include "app/Utils.h"
#include "params/PagePlan.h"

namespace {

// The marker is appended to the default entry of an option list. SetupOptionEntries cuts it from
// the first entry that already carries it.
const QString kDefaultMarker = QStringLiteral("(*)");

// Offsets outside [0, size) read as 0, so a short block shows zeros rather than reading past its
// end.
int Byte(const uint8_t* block, size_t size, int offset) {
  return (offset >= 0 && static_cast<size_t>(offset) < size) ? block[offset] : 0;
}

// The word is big-endian: bytes 0x01, 0x2C give 300.
int Word(const uint8_t* block, size_t size, int offset) {
  return (Byte(block, size, offset) << 8) | Byte(block, size, offset + 1);
}

// Only the low 8 bits are stored, e.g. 0x1FF stores 0xFF, and nothing outside the block is
// touched.
void PutByte(uint8_t* block, size_t size, int offset, int value) {
  if (offset >= 0 && static_cast<size_t>(offset) < size) block[offset] = static_cast<uint8_t>(value & 0xFF);
}

// The value is clamped rather than wrapped before being split high byte first: 70000 is stored as
// FF FF and -5 as 00 00.
void PutWord(uint8_t* block, size_t size, int offset, int value) {
  const int v = std::clamp(value, 0, 0xFFFF);
  PutByte(block, size, offset, v >> 8);
  PutByte(block, size, offset + 1, v & 0xFF);
}

// Which curve kind an item belongs to; items of one kind are counted
// together in item order.
int CurveKind(int mode) {
  // CurveOffset gives kind 1 fixed 256-byte slots, while kinds 0 and 2 are packed by their
  // CurveBytes. The value -1 marks an item with no curve.
  switch (EffectiveMode(mode)) {
    case kModeRpmBars:
    case kModeRpmCurve:
      return 0;
    case kModeBytes256Bars:
    case kModeCurve256:
      return 1;
    case kModeCurve64:
      return 2;
    default:
      return -1;
  }
}

// Every code unit below 33 counts as blank, which covers space and all control characters.
bool IsBlank(QChar c) {
  return c.unicode() < 33;
}

}  // namespace

// The item's min text is read as the byte offset its stored value carries. Exactly "0" gives 0, "
// 10" gives 10, and "-1", "300" or "abc" give nullopt. Every caller then skips the item.
std::optional<int> StoredOffset(const ITEM& it) {
  if (it.min == QLatin1String("0")) return 0;
  bool ok = false;
  const int v = it.min.trimmed().toInt(&ok, 10);
  if (!ok || v < 0 || v > 255) return std::nullopt;
  return v;
}

// Problems come out in item order, at most one per item. Hidden and readout items never appear.
std::vector<StorageProblem> FindStorageProblems(DeviceFamily family, const BlockLayout& layout,
                                                const QString& controller, const Profile& profile) {
  std::vector<StorageProblem> out;
  // Only these two families have curve storage or a place for track bars.
  const bool large = family == DeviceFamily::FamilyCarLarge || family == DeviceFamily::FamilyV4;
  int capacity = ValueCapacity(family, layout);
  // The airplane block carries values for the rows of its controller's table only.
  if (family == DeviceFamily::FamilyAirplane)
    capacity = std::min(capacity, static_cast<int>(AirplaneTable(controller).size()));
  int curveCounts[3] = {0, 0, 0};
  struct Range {
    int begin, end, item;
  };
  // Each entry holds the half-open byte range of a curve already placed and its item. An overlap
  // is reported against the first item that claimed the bytes.
  std::vector<Range> claimed;
  for (int i = 0; i < profile.itemCount; ++i) {
    const int m = EffectiveMode(profile.items[static_cast<size_t>(i)].mode);
    const int kind = CurveKind(m);
    // The curve number is taken before any skip, matching the other two walks. A hidden curve item
    // still uses up its slot.
    const int j = kind >= 0 ? curveCounts[kind]++ : 0;
    if (m == kModeHidden || m == kModeReadout) continue;
    if (i >= capacity) {
      out.push_back({i, StorageProblem::PastValueSlots});
      continue;
    }
    if ((m == kModeTrack5 || m == kModeTrack6) && !large) {
      out.push_back({i, StorageProblem::TrackNotStored});
      continue;
    }
    if (kind < 0) continue;
    // Curve items of other families get no offset, so each of them is reported as CurveNoRoom.
    const std::optional<int> at = large ? CurveOffset(family, layout, m, j) : std::nullopt;
    if (!at) {
      out.push_back({i, StorageProblem::CurveNoRoom});
      continue;
    }
    const int end = *at + CurveBytes(m);
    // Half-open ranges overlap when each begins before the other ends. For example, [100,164) and
    // [160,224) overlap, while [100,164) and [164,228) do not.
    const auto over = std::find_if(claimed.begin(), claimed.end(),
                                   [&](const Range& r) { return *at < r.end && r.begin < end; });
    if (over != claimed.end()) {
      out.push_back({i, StorageProblem::CurveShared, over->item});
      continue;
    }
    claimed.push_back({*at, end, i});
  }
  return out;
}

QString DescribeStorageProblem(const StorageProblem& p) {
  // Item numbers are shown 1-based: index 0 reads "item 1".
  const QString item = QStringLiteral("item %1").arg(p.item + 1);
  switch (p.kind) {
    case StorageProblem::PastValueSlots:
      return item +
             QStringLiteral(" lies beyond the value slots of the device's settings block; it is not written");
    case StorageProblem::TrackNotStored:
      return item +
             QStringLiteral(" is a track bar, which this settings block has no place for; it is not written");
    case StorageProblem::CurveNoRoom:
      return item + QStringLiteral("'s curve has no room in the device's settings block; it is not written");
    case StorageProblem::CurveShared:
      return item + QStringLiteral("'s curve would lie on the bytes of item %1's curve; it is not written")
                        .arg(p.other + 1);
  }
  return item;
}

// Returns true only when decoding and re-encoding gives back the same kModeNameBytes bytes. A name
// padded with zeros fails this, because EncodeModeName pads with spaces. So does a name with
// leading blanks when trim is set, or one with bytes after its first zero.
bool ModeNameRoundTrips(const uint8_t* bytes, bool trim) {
  const auto again = EncodeModeName(DecodeModeName(bytes), trim);
  return std::equal(again.begin(), again.end(), bytes);
}

// Each row holds one item's default and highest index for PlanShowSettings' combos. Its length is
// the number of airplane items. Any other controller gets an empty table.
std::vector<AirplaneRow> AirplaneTable(const QString& controller) {
  if (controller == QLatin1String("AIRPLANE") || controller == QLatin1String("AIRPLANE_PID"))
    return {{0, 2}, {0, 2}, {0, 2}, {2, 3}, {0, 2}, {1, 3}, {0, 2}};
  if (controller == QLatin1String("AIRPLANE_V2") || controller == QLatin1String("AIRPLANE_PID_V2"))
    return {{1, 3}, {0, 2}, {0, 3}, {0, 3}, {0, 2}, {1, 3}, {1, 3}, {1, 2}};
  return {};
}

// The list is cut to highest + 1 entries, with -1 meaning no limit. For example, highest 2 keeps 3
// entries. tooOld is set for a supported item when the list is shorter than highest or than the
// current value: highest 4 with 3 entries, or current 5 with 3 entries. The selection is current
// if it lies in the list, otherwise def, otherwise the last entry. With 4 entries and current 7,
// def 1 selects 1 and def -1 selects 3.
OptionSetup SetupOptionEntries(QStringList entries, int def, bool supported, int highest, int current) {
  OptionSetup r;
  if (highest >= 0)
    while (entries.size() > highest + 1) entries.removeLast();
  for (QString& e : entries) {
    const qsizetype at = e.indexOf(kDefaultMarker);
    if (at >= 0) {
      e.truncate(at);
      // Only the first entry carrying the marker is cleaned before the marker is placed on def.
      break;
    }
  }
  const int count = static_cast<int>(entries.size());
  r.tooOld = supported && ((highest >= 0 && count < highest) || count < current);
  if (!r.tooOld && def >= 0 && def < count) entries[def] += kDefaultMarker;
  // A highest of -1 leaves the combo enabled. Only 0 disables it.
  r.enabled = supported && highest != 0;
  // A value below the list (a stored value under the item's offset) is
  // treated like one above it.
  r.exact = current >= 0 && current < count;
  if (r.exact)
    r.selected = current;
  else if (def >= 0 && def < count)
    r.selected = def;
  else
    r.selected = count - 1;
  r.entries = std::move(entries);
  return r;
}

// For airplanes, this counts the bytes from BlockValues to the end of the write range. With start
// 0, length 40 and values at 32, that is 8. The result is never negative.
int ValueCapacity(DeviceFamily family, const BlockLayout& layout) {
  switch (family) {
    case DeviceFamily::FamilyAirplane:
      return std::max(0, layout.BlockWriteStart + layout.BlockWriteLength - layout.BlockValues);
    case DeviceFamily::FamilyCarLarge:
    case DeviceFamily::FamilyV4:
      return 32;
    case DeviceFamily::FamilyStandard:
      return 16;
  }
  return 0;
}

std::optional<int> CurveOffset(DeviceFamily family, const BlockLayout& layout, int mode, int j) {
  if (family != DeviceFamily::FamilyCarLarge && family != DeviceFamily::FamilyV4) return std::nullopt;
  const int bytes = CurveBytes(mode);
  if (bytes == 0 || j < 0) return std::nullopt;
  const int kind = CurveKind(mode);
  // Kind 1 curves sit at BlockValues+32+256·j. The others are packed from BlockValues+544, e.g. a
  // 64-byte curve with j = 1 and BlockValues 16 starts at 624. Kinds 0 and 2 count from the same
  // base, so their curves can meet, which FindStorageProblems reports as CurveShared.
  const int offset = kind == 1 ? layout.BlockValues + 32 + 256 * j : layout.BlockValues + 544 + bytes * j;
  const int end = offset + bytes;
  const int writeEnd = layout.BlockWriteStart + layout.BlockWriteLength;
  if (offset < layout.BlockWriteStart || end > writeEnd) return std::nullopt;
  // The curve is refused when it covers either byte at BlockCount or BlockCount+1, so writing a
  // curve never changes the mode or item counts read from there.
  if (offset <= layout.BlockCount + 1 && layout.BlockCount < end) return std::nullopt;
  return offset;
}

// The caller must pass kModeNameBytes readable bytes. Decoding stops at the first zero and drops
// trailing spaces only, so leading spaces survive.
QString DecodeModeName(const uint8_t* bytes) {
  int n = 0;
  while (n < kModeNameBytes && bytes[n] != 0) ++n;
  QString name = QString::fromUtf8(reinterpret_cast<const char*>(bytes), n);
  while (!name.isEmpty() && name.back() == QLatin1Char(' ')) name.chop(1);
  return name;
}

// With trim set, blanks are removed from both ends. The name is encoded as UTF-8, cut to
// kModeNameBytes without splitting a character, and padded with spaces with no zero terminator. A
// multi-byte character that would cross the limit is dropped whole.
std::array<uint8_t, kModeNameBytes> EncodeModeName(const QString& name, bool trim) {
  QString text = name;
  if (trim) {
    qsizetype a = 0, b = text.size();
    while (a < b && IsBlank(text[a])) ++a;
    while (b > a && IsBlank(text[b - 1])) --b;
    text = text.mid(a, b - a);
  }
  const QByteArray utf8 = text.toUtf8();
  qsizetype cut = std::min<qsizetype>(utf8.size(), kModeNameBytes);
  // Never end inside a character: back up over continuation bytes.
  if (cut < utf8.size())
    while (cut > 0 && (static_cast<uint8_t>(utf8[cut]) & 0xC0) == 0x80) --cut;
  std::array<uint8_t, kModeNameBytes> out;
  out.fill(0x20);
  std::copy(utf8.begin(), utf8.begin() + cut, out.begin());
  return out;
}

ShowPlan PlanShowSettings(const uint8_t* block, size_t size, DeviceFamily family, const BlockLayout& layout,
                          const QString& controller, const Profile& profile) {
  ShowPlan plan;
  // V, K, M and D are the offsets of the values, the counts, the maxima and the defaults. Item i
  // reads V+i, M+i and D+i.
  const int V = layout.BlockValues, K = layout.BlockCount, M = layout.BlockMax, D = layout.BlockDefault;

  if (family == DeviceFamily::FamilyAirplane) {
    const auto table = AirplaneTable(controller);
    const int capacity = ValueCapacity(family, layout);
    // Airplane items come from the controller's table alone and are always supported. The current
    // index is the byte at V+k.
    for (int k = 0; k < static_cast<int>(table.size()) && k < capacity; ++k) {
      ItemShow s;
      s.index = k;
      s.combo = ComboArgs{table[static_cast<size_t>(k)].def, true, table[static_cast<size_t>(k)].highest,
                          Byte(block, size, V + k)};
      plan.items.push_back(s);
    }
    return plan;
  }

  if (profile.siteEnabled) {
    ModeShow m;
    // The byte at K holds one less than the number of modes. The selected mode is the byte at
    // BlockWriteStart, and its name follows in the next kModeNameBytes bytes.
    m.modeCount = Byte(block, size, K) + 1;
    m.selected = Byte(block, size, layout.BlockWriteStart);
    if (layout.BlockWriteStart >= 0 &&
        static_cast<size_t>(layout.BlockWriteStart + 1 + kModeNameBytes) <= size) {
      const uint8_t* bytes = block + layout.BlockWriteStart + 1;
      m.name = DecodeModeName(bytes);
      m.nameExact = ModeNameRoundTrips(bytes, family != DeviceFamily::FamilyStandard);
      // When the name does not round-trip, its raw bytes are kept alongside the decoded text.
      if (!m.nameExact) m.nameBytes = QByteArray(reinterpret_cast<const char*>(bytes), kModeNameBytes);
    }
    plan.mode = m;
  }
  // The byte at K+1 is the device's item count: items at or past it are unsupported. plan.tooOld
  // is set when that count is above profile.addonIndex.
  const int count = Byte(block, size, K + 1);
  plan.tooOld = count > profile.addonIndex;
  const int capacity = ValueCapacity(family, layout);
  int curveCounts[3] = {0, 0, 0};

  for (int i = 0; i < profile.itemCount; ++i) {
    const ITEM& it = profile.items[static_cast<size_t>(i)];
    const int mode = EffectiveMode(it.mode);
    const int kind = CurveKind(mode);
    const int j = kind >= 0 ? curveCounts[kind]++ : 0;
    if (i >= capacity) continue;
    const bool supported = i < count;
    ItemShow s;
    s.index = i;

    if (family == DeviceFamily::FamilyStandard) {
      if (mode == kModeHidden || mode == kModeReadout) continue;
      s.combo =
          ComboArgs{Byte(block, size, D + i), supported, Byte(block, size, M + i), Byte(block, size, V + i)};
      if (mode == kModeCustomInt || mode == kModeCustomTenths) {
        const double scale = mode == kModeCustomTenths ? 0.1 : 1.0;
        // Custom values use three 16-bit words, at M+16+2i, M+48+2i and V+16+2i. Tenths scale them
        // by 0.1, so a stored 250 shows 25.0.
        s.spin =
            SpinArgs{Word(block, size, M + 16 + 2 * i) * scale, Word(block, size, M + 48 + 2 * i) * scale,
                     Word(block, size, V + 16 + 2 * i) * scale};
      }
      plan.items.push_back(s);
      continue;
    }

    // Large car and V4.
    if (mode == kModeHidden || mode == kModeReadout) continue;
    if (mode == kModeTrack5 || mode == kModeTrack6) {
      s.trackValue = Byte(block, size, V + i);
      plan.items.push_back(s);
      continue;
    }
    ComboArgs c{Byte(block, size, D + i), supported, Byte(block, size, M + i), Byte(block, size, V + i),
                Byte(block, size, V + i)};
    if (mode == kModeOption || mode == kModeCustomInt || mode == kModeCustomTenths) {
      // An item whose offset a byte cannot hold has no widgets to fill.
      const std::optional<int> offset = StoredOffset(it);
      if (!offset) continue;
      const int min = *offset;
      // The stored byte holds the index plus the offset, so the offset is taken off again: a
      // stored 12 with min 10 shows index 2. The default is shifted only for large-car option
      // items.
      if (min != 0) {
        c.current -= min;
        if (mode == kModeOption && family == DeviceFamily::FamilyCarLarge) c.def -= min;
      }
    }
    s.combo = c;
    if (kind >= 0) {
      // Curve hex is produced only when the whole curve lies inside the block. Otherwise the item
      // shows no curve.
      if (const auto at = CurveOffset(family, layout, mode, j);
          at && static_cast<size_t>(*at + CurveBytes(mode)) <= size)
        s.curveHex = BytesToHex(block + *at, CurveBytes(mode));
    }
    plan.items.push_back(s);
  }
  return plan;
}

// The inverse of PlanShowSettings. Only the bytes the widgets determine are overwritten and every
// other byte keeps its value, so block should be the one the plan was read from.
void CollectSettings(uint8_t* block, size_t size, DeviceFamily family, const BlockLayout& layout,
                     const Profile& profile, const std::array<ItemWidgets, kMaxItems>& widgets,
                     const ModeWidgets& mode) {
  const int V = layout.BlockValues, WS = layout.BlockWriteStart;
  const int capacity = ValueCapacity(family, layout);

  if (family != DeviceFamily::FamilyAirplane && profile.siteEnabled && mode.present) {
    // The selected mode is written only when it fits a byte and is not marked to keep. A name is
    // re-encoded with the same trim rule used to check its round trip.
    if (mode.selected >= 0 && mode.selected <= 0xFF && !mode.keepSelected)
      PutByte(block, size, WS, mode.selected);
    if (!mode.keepName) {
      const auto name = EncodeModeName(mode.name, family != DeviceFamily::FamilyStandard);
      for (int k = 0; k < kModeNameBytes; ++k) PutByte(block, size, WS + 1 + k, name[static_cast<size_t>(k)]);
    }
  }

  int curveCounts[3] = {0, 0, 0};
  for (int i = 0; i < profile.itemCount; ++i) {
    const ITEM& it = profile.items[static_cast<size_t>(i)];
    const ItemWidgets& w = widgets[static_cast<size_t>(i)];
    const int m = EffectiveMode(it.mode);
    const int kind = CurveKind(m);
    const int j = kind >= 0 ? curveCounts[kind]++ : 0;
    if (i >= capacity || m == kModeHidden) continue;

    // An option with nothing selected keeps the device's byte, as does one
    // whose selection only stands in for a value its list cannot show.
    const bool haveIndex = w.hasCombo && w.selected >= 0 && !w.keepIndex;

    if (family == DeviceFamily::FamilyAirplane) {
      if (haveIndex) PutByte(block, size, V + i, w.selected);
      continue;
    }
    if (family == DeviceFamily::FamilyStandard) {
      if (!haveIndex) continue;
      PutByte(block, size, V + i, w.selected);
      // The last entry of a custom list stands for the spin value. An integer spin is truncated
      // and a tenths spin is rounded after ×10, e.g. 12.34 stores 123. PutWord then clamps the
      // result.
      const bool custom = w.selected == w.entryCount - 1 && !w.keepValue;
      if (w.hasSpin && custom && m == kModeCustomInt)
        PutWord(block, size, V + 16 + 2 * i, static_cast<int>(std::trunc(w.spinValue)));
      else if (w.hasSpin && custom && m == kModeCustomTenths)
        PutWord(block, size, V + 16 + 2 * i, static_cast<int>(std::nearbyint(w.spinValue * 10.0)));
      continue;
    }

    // Large car and V4.
    if (m == kModeReadout) continue;
    if (m == kModeTrack5 || m == kModeTrack6) {
      if (w.hasTrack && !w.keepValue)
        PutByte(block, size, V + i, static_cast<int>(std::clamp(std::trunc(w.trackValue), 0.0, 255.0)));
      continue;
    }
    if (haveIndex) {
      int value = w.selected;
      if (m == kModeOption || m == kModeCustomInt || m == kModeCustomTenths) {
        const std::optional<int> offset = StoredOffset(it);
        if (!offset) continue;
        // The item's offset is added back, so index 2 with min 10 stores 12. An index that gives
        // more than 0xFF is not written.
        value += *offset;
      }
      // Never wrap round: an index past the byte keeps the device's value.
      if (value <= 0xFF) PutByte(block, size, V + i, value);
    }
    if (kind >= 0 && w.hasCurveBox && !w.keepCurve) {
      const auto at = CurveOffset(family, layout, m, j);
      const int bytes = CurveBytes(m);
      if (!at || static_cast<size_t>(*at + bytes) > size) continue;
      std::vector<uint8_t> data(static_cast<size_t>(bytes));
      const QByteArray hex = w.curveHex.toLatin1();
      // Only hex of exactly the curve's length replaces the curve.
      if (hex.size() == 2 * bytes && HexToBytes(hex.constData(), data.data(), data.size()) == bytes)
        std::copy(data.begin(), data.end(), block + *at);
    }
  }
}

// tooOld wins over everything else. The parameters page needs four things: an ESC kind,
// readAttempts other than 3, hardware other than "0", and a controller name containing one of the
// listed names (e.g. "CAR_ESC_X" matches "CAR_ESC"). Otherwise channelPageMode chooses between the
// channel and firmware pages.
FirstPage ChooseFirstPage(bool tooOld, bool escKind, int readAttempts, const QString& hardware,
                          const QString& controller, bool channelPageMode) {
  if (tooOld) return FirstPage::NoneTooOld;
  static const char* const kParameterDevices[] = {
      "AIRPLANE_ESC", "Calvoren_V3", "Calvoren_V4", "Calvoren_HV_V4", "BOAT_ESC", "MOTOR_CHECKER", "CAR_ESC"};
  bool known = false;
  for (const char* name : kParameterDevices)
    if (controller.contains(QLatin1String(name))) known = true;
  if (escKind && readAttempts != 3 && hardware != QLatin1String("0") && known) return FirstPage::Parameters;
  if (channelPageMode) return FirstPage::Channel;
  return FirstPage::Firmware;
}
