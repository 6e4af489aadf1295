/*
 * Picks the ini sections that describe a device and reads a profile from them.
 * ChooseProfileSections builds candidate names from the controller, hardware and firmware texts
 * and keeps only those the ini holds. ReadProfile then reads every key through the Read* helpers,
 * which all use the first kept section and otherwise return the caller's default. The mode helpers
 * map raw item modes onto the ItemMode values that the page planner switches on.
 */
#include "params/Profile.h"

#include <QSet>
#include <algorithm>

#include "app/IniFile.h"

const QString* ProfileSections::chosen() const {
  for (const QString& n : names)
    if (!n.isEmpty()) return &n;
  return nullptr;
}

ProfileSections ChooseProfileSections(const IniFile& ini, const QString& demoName, const QString& controller,
                                      const QString& hardware, const QString& firmware) {
  ProfileSections s;
  // A demo name skips the existence check, so a missing demo section reads every key at its
  // default.
  if (!demoName.isEmpty()) {
    s.names[0] = demoName;
    return s;
  }
  if (controller.isEmpty()) return s;

  // Section names compare without regard to case, like the ini reader's.
  QSet<QString> existing;
  // Lower-casing both sides lets "ESC H1" find a section written "esc h1".
  for (const QString& name : ini.sections()) existing.insert(name.toLower());
  auto has = [&](const QString& name) { return existing.contains(name.toLower()); };

  const QString base = controller + " " + hardware;
  // The full identity is listed first, but like the others it is kept only if such a section
  // exists.
  s.names[0] = base + " " + firmware;
  // Firmware prefixes shrink from the whole text down to two characters, and the first hit wins.
  // Firmware 1.23 tries "1.23", "1.2" and "1."; firmware shorter than two characters tries none.
  for (qsizetype k = firmware.size(); k >= 2; --k) {
    const QString candidate = base + " " + firmware.left(k);
    if (has(candidate)) {
      s.names[1] = candidate;
      break;
    }
  }
  for (qsizetype k = hardware.size(); k >= 2; --k) {
    const QString candidate = controller + " " + hardware.left(k);
    if (has(candidate)) {
      s.names[2] = candidate;
      break;
    }
  }
  s.names[3] = controller;
  // Names with no section are emptied, so chosen() returns the most specific name that exists.
  for (QString& n : s.names)
    if (!has(n)) n.clear();
  return s;
}

QString ReadProfileString(const IniFile& ini, const ProfileSections& s, const QString& key,
                          const QString& def) {
  const QString* section = s.chosen();
  // With no section chosen, every read gives the default.
  return section ? ini.readString(*section, key, def) : def;
}

int ReadProfileInteger(const IniFile& ini, const ProfileSections& s, const QString& key, int def) {
  const QString* section = s.chosen();
  return section ? ini.readInteger(*section, key, def) : def;
}

bool ReadProfileBool(const IniFile& ini, const ProfileSections& s, const QString& key, bool def) {
  const QString* section = s.chosen();
  return section ? ini.readBool(*section, key, def) : def;
}

int EffectiveMode(int mode) {
  // A mode such as 12 or -1 therefore acts as mode 0.
  return (mode < 0 || mode > 11) ? kModeOption : mode;
}

bool IsCurveMode(int mode) {
  switch (EffectiveMode(mode)) {
    case kModeRpmBars:
    case kModeBytes256Bars:
    case kModeCurve256:
    case kModeRpmCurve:
    case kModeCurve64:
      return true;
    default:
      return false;
  }
}

bool HasOptionCombo(int mode) {
  switch (EffectiveMode(mode)) {
    case kModeTrack5:
    case kModeTrack6:
    case kModeHidden:
    case kModeReadout:
      return false;
    default:
      return true;
  }
}

namespace {
// Default node counts are 16 for modes 8 and 11, 64 for mode 9 and 0 for the rest.
int DefaultNodes(int mode) {
  if (mode == kModeCurve256 || mode == kModeCurve64) return 16;
  if (mode == kModeRpmCurve) return 64;
  return 0;
}
}  // namespace

void ReadProfile(const IniFile& ini, const ProfileSections& s, Profile& p) {
  auto str = [&](const QString& key, const QString& def) { return ReadProfileString(ini, s, key, def); };
  auto num = [&](const QString& key, int def) { return ReadProfileInteger(ini, s, key, def); };

  p.aboutIcon = str("abouticon", QString());
  p.firmwareIcon = str("firmwareicon", QString());
  p.dataIcon = str("dataicon", QString());
  p.calcIcon = str("calcicon", QString());
  // The tables hold six pages and forty items; a profile asking for more is
  // cut to what fits rather than read past the tables.
  p.tabCount = std::clamp(num("tab", 0), 0, kMaxTabs);
  const int items = num("item", 0);
  p.itemCount = std::clamp(items, 0, kMaxItems);
  // The add-on index defaults to the item count as written, before clamping: item 50 gives 50,
  // while only 40 items are read.
  p.addonIndex = num("max", items);
  p.addonMode = num("addon", 0);
  p.siteEnabled = ReadProfileBool(ini, s, "site_enabled", false);
  p.siteCValue = str("site_cvalue", QString());
  p.siteEValue = str("site_evalue", QString());
  p.siteLink = str("site_link", QString());
  p.siteCHelp = str("site_chelp", QString());
  p.siteEHelp = str("site_ehelp", QString());

  bool anyGroup = false;
  for (int n = 1; n <= p.tabCount; ++n) {
    const QString k = "tab" + QString::number(n);
    const QString nn = QString::number(n);
    TAB& t = p.tabs[n - 1];
    // A missing name falls back to a numbered default in each language, so page 2 gets "Tab 2".
    t.cname = str(k + "_cname", QStringLiteral("标签 ") + nn);
    t.cdetail = str(k + "_cdetail", QStringLiteral("说明 ") + nn);
    t.ename = str(k + "_ename", "Tab " + nn);
    t.edetail = str(k + "_edetail", "Detail " + nn);
    t.icon = str(k + "_icon", QString());
    t.group = str(k + "_group", QString());
    if (!t.group.isEmpty()) anyGroup = true;
  }

  // Ini keys count from 1 while the tables count from 0, so the item1_ keys fill items[0].
  for (int n = 1; n <= p.itemCount; ++n) {
    const QString k = "item" + QString::number(n);
    const QString nn = QString::number(n);
    ITEM& it = p.items[n - 1];
    it.chelp = str(k + "_chelp", QStringLiteral("帮助 ") + nn);
    it.cname = str(k + "_cname", QStringLiteral("项目 ") + nn);
    it.cvalue = str(k + "_cvalue", QString());
    it.ehelp = str(k + "_ehelp", "Help " + nn);
    it.ename = str(k + "_ename", "Item " + nn);
    it.evalue = str(k + "_evalue", QString());
    it.min = str(k + "_min", "0");
    it.max = str(k + "_max", "0");
    it.link = str(k + "_link", QString());
    it.locklink = str(k + "_locklink", QString());
    it.minlink = str(k + "_minlink", QString());
    it.maxlink = str(k + "_maxlink", QString());
    it.cunit = str(k + "_cunit", QString());
    it.eunit = str(k + "_eunit", QString());
    it.cunit1 = str(k + "_cunit1", QString());
    it.eunit1 = str(k + "_eunit1", QString());
    it.cunit2 = str(k + "_cunit2", QString());
    it.eunit2 = str(k + "_eunit2", QString());
    it.mincustom = str(k + "_mincustom", "0");
    it.maxcustom = str(k + "_maxcustom", "0");
    // An item without a mode is hidden.
    it.mode = num(k + "_mode", kModeHidden);
    // The default node count follows the raw mode, so a mode outside 0..11 gets 0.
    const int defNodes = DefaultNodes(it.mode);
    it.maxnode = num(k + "_maxnode", defNodes);
    // The curve editors hold at most 64 control points; a count they cannot
    // hold is treated as absent.
    if (it.maxnode < 0 || it.maxnode > kMaxCurveNodes) it.maxnode = defNodes;
    it.cdetail = str(k + "_cdetail", QString());
    it.edetail = str(k + "_edetail", QString());
  }

  // The indices written are 0-based, as PlanPages reads group entries, so three items give
  // "0,1,2".
  if (!anyGroup) {
    QStringList all;
    for (int i = 0; i < p.itemCount; ++i) all << QString::number(i);
    p.tabs[0].group = all.join(',');
  }
}
