#pragma once
// A device profile read from a profile section of lang.ini: the choice of
// the most specific section for a device identity and the reading of its
// keys into plain records. No widgets; the worker thread runs this.
#include <QString>

#include "params/ProfileRecords.h"

class IniFile;

// Up to four section names in order of preference; an empty name is unused.
// Every key is read from the first non-empty one, without falling back to
// the others when the key is missing there.
struct ProfileSections {
  std::array<QString, 4> names;
  const QString* chosen() const;  // first non-empty, or null
  bool operator==(const ProfileSections&) const = default;
};

// With a non-empty demo name, that section alone (whether it exists or not).
// Otherwise, for a known controller: the full identity, the longest firmware
// prefix, the longest hardware prefix and the controller name alone, each
// kept only when such a section exists (prefixes have at least two
// characters). An empty controller gives no section: the empty profile.
ProfileSections ChooseProfileSections(const IniFile& ini, const QString& demoName, const QString& controller,
                                      const QString& hardware, const QString& firmware);

QString ReadProfileString(const IniFile& ini, const ProfileSections& s, const QString& key,
                          const QString& def);
int ReadProfileInteger(const IniFile& ini, const ProfileSections& s, const QString& key, int def);
bool ReadProfileBool(const IniFile& ini, const ProfileSections& s, const QString& key, bool def);

// Item modes (see ITEM::mode); values outside 0..11 act as an option list.
enum ItemMode {
  kModeOption = 0,
  kModeCustomInt = 1,
  kModeCustomTenths = 2,
  kModeRpmBars = 3,
  kModeBytes256Bars = 4,
  kModeTrack5 = 5,
  kModeTrack6 = 6,
  kModeHidden = 7,
  kModeCurve256 = 8,
  kModeRpmCurve = 9,
  kModeReadout = 10,
  kModeCurve64 = 11,
};
int EffectiveMode(int mode);
bool IsCurveMode(int mode);     // 3, 4, 8, 9, 11 (hex box beside the combo)
bool HasOptionCombo(int mode);  // all but 5, 6, 7, 10

// Reads the profile from the chosen sections into p. Counts are held to
// 0..6 pages and 0..40 items; slots beyond the counts keep what they held.
// When no page read has a group list, page 1 gets every item in order.
void ReadProfile(const IniFile& ini, const ProfileSections& s, Profile& p);
