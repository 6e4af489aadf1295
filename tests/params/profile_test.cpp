#include "params/Profile.h"

#include <gtest/gtest.h>

#include "ProfileFixtures.h"

namespace {

// Sections present in every row of the choice table; the first one sits at
// the top of the file on purpose.
const char* kSections =
    "[X AB12]\nname=hw-prefix\n"
    "[common]\nlang=1\n"
    "[X]\nname=controller\n"
    "[Y]\nname=y\n"
    "[y hw1 1.0]\nname=full\n"
    "[Y HW1 1.]\nname=fw-prefix\n"
    "[Z H]\nname=one-char-hw\n";

struct ChoiceCase {
  const char* demo;
  const char* controller;
  const char* hardware;
  const char* firmware;
  std::array<const char*, 4> names;
};

TEST(ProfileSectionChoice, MostSpecificSectionWins) {
  const IniFile ini = IniFromText(kSections);
  const ChoiceCase cases[] = {
      // Hardware prefix found; no full identity, no firmware prefix.
      {"", "X", "AB123", "V1.2", {"", "", "X AB12", "X"}},
      // Full identity and firmware prefix, matched without regard to case.
      {"", "Y", "HW1", "1.0", {"Y HW1 1.0", "Y HW1 1.0", "", "Y"}},
      {"", "Y", "HW1", "1.5", {"", "Y HW1 1.", "", "Y"}},
      // A one-character hardware version never matches a prefix section.
      {"", "Z", "H", "1", {"", "", "", ""}},
      // Unknown device and no device.
      {"", "Q", "A", "B", {"", "", "", ""}},
      {"", "", "AB123", "V1", {"", "", "", ""}},
      // A demo name is taken as it stands, even when no such section exists.
      {"Nope 1", "X", "AB123", "V1.2", {"Nope 1", "", "", ""}},
  };
  for (const ChoiceCase& c : cases) {
    const ProfileSections s = ChooseProfileSections(ini, c.demo, c.controller, c.hardware, c.firmware);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(s.names[static_cast<size_t>(k)], QString::fromUtf8(c.names[static_cast<size_t>(k)]))
          << c.controller << " " << c.hardware << " " << c.firmware << " slot " << k;
  }
}

TEST(ProfileSectionChoice, KeysComeOnlyFromTheChosenSection) {
  const IniFile ini = IniFromText("[X]\ntab=3\nitem=4\n[X AB12]\nitem=2\n");
  Profile p;
  ReadProfile(ini, ChooseProfileSections(ini, "", "X", "AB123", "V1.2"), p);
  EXPECT_EQ(p.itemCount, 2);
  EXPECT_EQ(p.tabCount, 0);  // present only in the less specific section
}

TEST(ProfileReading, DefaultsAndAutomaticGrouping) {
  const IniFile ini = IniFromText(
      "[P]\nTab=2\nITEM=5\nsite_enabled=true\n"
      "Item1_Mode=9\nitem2_mode=8\nitem3_mode=11\nitem4_mode=0\n"
      "item2_ENAME=Brake\nitem4_maxnode=500\n");
  Profile p;
  ReadProfile(ini, ChooseProfileSections(ini, "P", "", "", ""), p);
  EXPECT_EQ(p.tabCount, 2);
  EXPECT_EQ(p.itemCount, 5);
  EXPECT_EQ(p.addonIndex, 5);   // "max" defaults to the item count
  EXPECT_FALSE(p.siteEnabled);  // "true" is not a number
  EXPECT_EQ(p.tabs[0].group, "0,1,2,3,4");
  EXPECT_EQ(p.tabs[1].group, "");
  EXPECT_EQ(p.tabs[1].ename, "Tab 2");
  EXPECT_EQ(p.tabs[0].cname, QStringLiteral("标签 1"));
  EXPECT_EQ(p.items[2].ename, "Item 3");
  EXPECT_EQ(p.items[1].ename, "Brake");
  EXPECT_EQ(p.items[0].cname, QStringLiteral("项目 1"));
  EXPECT_EQ(p.items[0].min, "0");
  const int modes[] = {9, 8, 11, 0, 7};
  const int nodes[] = {64, 16, 16, 0, 0};  // a count above 64 is dropped
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.items[static_cast<size_t>(i)].mode, modes[i]) << i;
    EXPECT_EQ(p.items[static_cast<size_t>(i)].maxnode, nodes[i]) << i;
  }
}

TEST(ProfileReading, OversizedCountsAreCutToTheTables) {
  const IniFile ini = IniFromText("[P]\ntab=9\nitem=99\nsite_enabled=1\naddon=1\n");
  Profile p;
  p.items[39].ename = "kept";
  ReadProfile(ini, ChooseProfileSections(ini, "P", "", "", ""), p);
  EXPECT_EQ(p.tabCount, kMaxTabs);
  EXPECT_EQ(p.itemCount, kMaxItems);
  EXPECT_EQ(p.addonIndex, 99);
  EXPECT_EQ(p.addonMode, 1);
  EXPECT_TRUE(p.siteEnabled);
  EXPECT_EQ(p.items[39].ename, "Item 40");

  // Slots beyond a smaller count keep what they held.
  const IniFile small = IniFromText("[P]\nitem=1\ntab=-4\n");
  ReadProfile(small, ChooseProfileSections(small, "P", "", "", ""), p);
  EXPECT_EQ(p.itemCount, 1);
  EXPECT_EQ(p.tabCount, 0);
  EXPECT_EQ(p.items[39].ename, "Item 40");
}

TEST(ProfileReading, NoSectionGivesTheEmptyProfile) {
  const IniFile ini = IniFromText("[X]\ntab=2\nitem=3\n");
  Profile p;
  ReadProfile(ini, ChooseProfileSections(ini, "", "", "", ""), p);
  EXPECT_EQ(p.tabCount, 0);
  EXPECT_EQ(p.itemCount, 0);
  EXPECT_EQ(p.addonIndex, 0);
}

}  // namespace
