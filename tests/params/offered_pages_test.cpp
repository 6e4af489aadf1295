/*
 * Checks which navigation items ChooseOfferedPages offers for each device kind and identification
 * state, and how AddonReadoutTexts turns a status block into display texts. The first test runs a
 * table of NavigationState cases. It counts how many parameter pages are switched on and compares
 * the firmware, recorder, calculator and channel flags. The second test fills a 16-byte block with
 * ASCII digit fields and checks the unit texts, how a bad field stops the filling, and the
 * demonstration zeros.
 */
#include <gtest/gtest.h>

#include "params/OfferedPages.h"

namespace {

TEST(OfferedPages, NavigationItemsPerKindAndDevice) {
  struct Case {
    const char* what;
    NavigationState s;
    int pages;
    bool firmware, recorder, calculator, channel;
  };
  // Builds a state of the ESC kind; the other cases start from it and change only the kind, so the
  // controller name, tab count and identification carry over.
  auto esc = [](const char* controller, int tabs, bool identified, bool demo = false) {
    NavigationState s;
    s.kind = KindEntry::ESCSpeedController1;
    s.controller = controller;
    s.tabCount = tabs;
    s.identified = identified;
    s.demo = demo;
    return s;
  };
  NavigationState checker;
  checker.kind = KindEntry::MotorChecker1;
  NavigationState hubModule = esc("VQ_VORTELIN_HUB", 0, true);
  hubModule.kind = KindEntry::VORTELIN1;
  NavigationState channelMode = esc("CAR_ESC", 2, true);
  channelMode.kind = KindEntry::VORTELIN5;
  NavigationState card = esc("LCD_PROGRAMECARD", 0, true);
  card.kind = KindEntry::LCDProgramCard1;
  const Case cases[] = {
      {"no device", esc("", 3, false), 0, false, false, false, false},
      {"name known, not identified", esc("CAR_ESC", 3, false), 0, true, false, false, false},
      {"identified airplane", esc("AIRPLANE_ESC", 3, true), 3, true, false, true, false},
      {"demonstration", esc("AIRPLANE_ESC_HV", 2, false, true), 2, true, false, true, false},
      {"hub under the ESC kind", esc("X_HUB", 1, true), 1, false, false, false, false},
      {"more pages than layouts", esc("BOAT_ESC", 9, true), 6, true, false, false, false},
      {"motor checker", checker, 0, true, true, false, false},
      {"channel module, plain mode", hubModule, 0, true, false, false, false},
      {"channel page mode", channelMode, 0, false, false, false, true},
      {"program card", card, 0, true, false, false, false},
  };
  for (const Case& c : cases) {
    const OfferedPages o = ChooseOfferedPages(c.s);
    int pages = 0;
    // The expected count is the number of true entries. The case with nine tabs expects six, so
    // the pages offered stop at six however many tabs the profile has.
    for (bool p : o.parameterPages) pages += p;
    EXPECT_EQ(pages, c.pages) << c.what;
    EXPECT_EQ(o.firmware, c.firmware) << c.what;
    EXPECT_EQ(o.recorder, c.recorder) << c.what;
    EXPECT_EQ(o.calculator, c.calculator) << c.what;
    EXPECT_EQ(o.channel, c.channel) << c.what;
  }
}

TEST(AddonReadouts, TextsFromTheStatusBlock) {
  // The two temperature readouts carry a Celsius and Fahrenheit pair in their second and third
  // strings, while voltage and count carry a single unit in the first.
  const std::array<ReadoutUnits, 4> units{ReadoutUnits{"", "°C", "°F"}, ReadoutUnits{"", "°C", "°F"},
                                          ReadoutUnits{"V", "", ""}, ReadoutUnits{"times", "", ""}};
  const std::array<bool, 4> all{true, true, true, true};
  // Byte 0 is passed over; the fields that follow are "025", "045", "1260" and "007", the last
  // ending at the zero byte. So 25 °C gives 25 * 9 / 5 + 32 = 77 °F, and 1260 is read in
  // hundredths as 12.60 V.
  uint8_t s[16] = {0, '0', '2', '5', '0', '4', '5', '1', '2', '6', '0', '0', '7', 0, 'x', 'x'};
  auto t = AddonReadoutTexts(s, false, units, all);
  EXPECT_EQ(t[0], QStringLiteral("25 °C / 77.00 °F"));
  EXPECT_EQ(t[1], QStringLiteral("45 °C / 113.00 °F"));
  EXPECT_EQ(t[2], QStringLiteral("12.60 V"));
  EXPECT_EQ(t[3], QStringLiteral("7 times"));  // ends at the zero byte, leading zeros dropped

  // A field that is no number ends the filling there, unless its box is
  // missing, in which case it is not looked at.
  s[5] = 'A';
  t = AddonReadoutTexts(s, false, units, all);
  EXPECT_TRUE(t[0]);
  EXPECT_FALSE(t[1] || t[2] || t[3]);
  // With the second box missing, its broken field is not parsed, so the third and fourth readouts
  // are filled again.
  t = AddonReadoutTexts(s, false, units, {true, false, true, true});
  EXPECT_TRUE(t[0] && t[2] && t[3]);
  s[1] = 0;  // an empty field is no number either
  EXPECT_FALSE(AddonReadoutTexts(s, false, units, all)[0]);
  // The demonstration mode shows zeros whatever the block holds.
  t = AddonReadoutTexts(s, true, units, all);
  EXPECT_EQ(t[0], QStringLiteral("0 °C / 32.00 °F"));
  EXPECT_EQ(t[2], QStringLiteral("0.00 V"));
}

}  // namespace
