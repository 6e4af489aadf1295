// The governor calculator: highest head speed, the throttle scale and the
// rows of required head speeds, without and with the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <climits>

#include "tools/GovernorCalc.h"
#include "tools/GovernorPage.h"
#include "tools/ToolWindow.h"

namespace {

// Head speed is the controller's top eRPM divided by the pole pairs and the gear ratio, then
// truncated: 512 thousand over 4 pairs is 128000, and over ratio 10 that is 12800.
TEST(GovernorCalc, HighestHeadSpeed) {
  // Each row holds the maximum eRPM in thousands, the motor poles, the gear ratio and the expected
  // head speed. 65535 thousand over one pair and ratio 0.001 lands far beyond INT_MAX, so the
  // result is clamped there.
  const struct {
    int maxErpmK, poles;
    float ratio;
    int rpm;
  } cases[] = {
      {512, 8, 10.0f, 12800},
      {512, 9, 10.0f, 12800},                        // odd poles: pairs 4 as with 8
      {512, 8, GearRatioFromTeeth(110, 10), 11636},  // 128000 / 11
      {512, 8, GearRatioFromTeeth(1000, 3), 383},    // the float ratio 333.33334 gives 383.99998
      {500, 8, 10.0f, 12500},
      {513, 8, 1.0f, 128000},  // 513 div 4 = 128 first
      {1, 4, 10.0f, 0},        // less than the pole pairs
      {0, 8, 10.0f, 0},
      {65535, 2, GearRatioFromTeeth(1, 1000), INT_MAX},  // would not fit an int
  };
  // The values streamed after EXPECT_EQ name the failing row, since the loop gives no other trace.
  for (const auto& c : cases)
    EXPECT_EQ(ComputeMaxHeadRpm(c.maxErpmK, c.poles, c.ratio), c.rpm)
        << c.maxErpmK << " " << c.poles << " " << c.ratio;
  // Only bytes 3 and 4 are set. Read high byte first, they make 0x01F4, which is 500, the same
  // value the device-maximum page test uses; the rest of the 16 bytes stays zero.
  const uint8_t id[16] = {0, 0, 0, 0x01, 0xF4};
  EXPECT_EQ(MaxErpmKFromIdBlock(id), 500);
}

// The low label is the head speed at 40 percent. 11636 * 40 / 100 = 4654.4, which the plain form
// shows with its fraction and the integer form cuts to 4654. 12800 at 40 percent is exactly 5120
// and gets no trailing fraction.
TEST(GovernorCalc, ScaleLabelsInBothForms) {
  const ScaleTexts plain = ScaleLabels(11636, 40, NumberForm::Plain);
  EXPECT_EQ(plain.high, "11636");
  EXPECT_EQ(plain.low, "4654.4");
  EXPECT_EQ(plain.right, "<-- 4654.4");
  const ScaleTexts whole = ScaleLabels(11636, 40, NumberForm::Integer);
  EXPECT_EQ(whole.low, "4654");
  EXPECT_EQ(whole.right, "<-- 4654");
  EXPECT_EQ(ScaleLabels(12800, 40, NumberForm::Plain).low, "5120");
  // RightRpmText takes the slider's percent: 12800 * 57 / 100 = 7296, shown after the arrow.
  // PercentText puts the arrow after the number instead.
  EXPECT_EQ(RightRpmText(12800, 57), "<-- 7296");
  EXPECT_EQ(PercentText(57), "57%-->");
  // The arrow's head speed is exact: never one rpm below the bottom label
  // for the same number (12500 at 40 % is 5000, not 4999).
  const struct {
    // Plain texts keep up to two decimals of the exact product and drop trailing zeros: 11636 * 57
    // = 663252 hundredths gives 6632.52, and 9999 at 90 gives 8999.1. Integer texts truncate
    // toward zero.
    int rpm, percent;
    const char* plain;
    const char* whole;
  } rows[] = {
      {12500, 40, "5000", "5000"},    {1920, 40, "768", "768"},     {11636, 57, "6632.52", "6632"},
      {11636, 41, "4770.76", "4770"}, {9999, 90, "8999.1", "8999"}, {0, 40, "0", "0"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(RightRpmText(r.rpm, r.percent), QStringLiteral("<-- ") + r.plain) << r.rpm << " " << r.percent;
    EXPECT_EQ(ScaleLabels(r.rpm, r.percent, NumberForm::Integer).right, QStringLiteral("<-- ") + r.whole)
        << r.rpm << " " << r.percent;
  }
  // Counts how many of the 305000 pairs give an integer text that differs from plain integer
  // arithmetic; the pairs are rpm 0 to 4999 at each percent from 40 to 100. A float product
  // landing just under a whole number would show up here.
  int wrong = 0;
  for (int rpm = 0; rpm < 5000; ++rpm)
    for (int percent = 40; percent <= 100; ++percent)
      if (ScaleNumber(rpm, percent, NumberForm::Integer) != QString::number(rpm * percent / 100)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// The row label is the required speed as a percent of the highest, rounded to one decimal, with
// whole values shown bare: 7000 / 12800 is 54.6875 and shows 54.7. The tip is Low under 60 and
// High above 90; exactly 60 and 90 get none.
TEST(GovernorCalc, RequiredRows) {
  const struct {
    int rpm, max;
    const char* label;
    ThrottleTip tip;
  } cases[] = {
      {10000, 12800, "-->78.1%", ThrottleTip::None},  // 78.125
      {7000, 12800, "-->54.7%", ThrottleTip::Low},   {12800, 12800, "-->100%", ThrottleTip::High},
      {11600, 12800, "-->90.6%", ThrottleTip::High}, {11520, 12800, "-->90%", ThrottleTip::None},
      {7680, 12800, "-->60%", ThrottleTip::None},    {0, 12800, "-->0%", ThrottleTip::Low},
      {5000, 0, "-->", ThrottleTip::None},  // no highest head speed: no percentage
  };
  for (const auto& c : cases) {
    const RequiredRow r = RequiredRowResult(c.rpm, c.max);
    EXPECT_EQ(r.label, c.label) << c.rpm << "/" << c.max;
    EXPECT_EQ(r.tip, c.tip) << c.rpm << "/" << c.max;
  }
}

// Adds openPage, which names the controller and clicks the fourth list entry to reach the governor
// page; w and open() come from ToolWindowTest.
class GovernorPageTest : public ToolWindowTest {
 protected:
  void openPage() {
    w->Session.ControllerName = "Calvoren_V4";
    w->ListBoxItemClick(w->ListBoxItem4);
    // If the tab is hidden, the click did not reach the governor page, and the checks after it
    // would read values the page never set.
    ASSERT_FALSE(w->tabLayout11->isHidden());
  }
};

// With Demo1 checked before the page opens, the page takes 512 thousand eRPM, 8 poles and ratio
// 10. The slider starts at 40 percent, so the low label and the arrow both read 5120 and the low
// tip shows.
TEST_F(GovernorPageTest, DemonstrationOpensWithTheScaleOf512) {
  open();
  w->Demo1->setChecked(true);
  openPage();
  EXPECT_EQ(w->Governor()->MaxErpmK, 512);
  EXPECT_EQ(w->Governor()->MotorPoles, 8);
  EXPECT_EQ(w->Governor()->GearRatio, 10.0f);
  EXPECT_EQ(w->Governor()->MaxHeadRpm, 12800);
  EXPECT_EQ(w->Governor()->lblHighRPM->text(), "12800");
  EXPECT_EQ(w->Governor()->lblLowRPM->text(), "5120");
  EXPECT_EQ(w->Governor()->lblRightRPM->text(), "<-- 5120");
  EXPECT_EQ(w->Governor()->lblTips->text(), "TH is too low");
  // Under 60 percent the tip sits 20 pixels above the arrow label, with y growing downward.
  EXPECT_EQ(w->Governor()->lblTips->y(), w->Governor()->lblRightRPM->y() - 20);
  // Each required-speed box is capped at the highest head speed.
  for (QSpinBox* box : {w->Governor()->nbRPM1, w->Governor()->nbRPM2, w->Governor()->nbRPM3})
    EXPECT_EQ(box->maximum(), 12800);
  // The page-open refresh leaves the rows alone.
  EXPECT_EQ(w->Governor()->lblRP1->text(), "-->0%");
}

// The IdBlock bytes are set before openPage, which reads them into MaxErpmK; 12500 matches
// ComputeMaxHeadRpm(500, 8, 10) above.
TEST_F(GovernorPageTest, DeviceMaximumComesFromTheIdBlock) {
  open();
  w->Session.IdBlock[3] = 0x01;
  w->Session.IdBlock[4] = 0xF4;
  openPage();
  EXPECT_EQ(w->Governor()->MaxErpmK, 500);
  EXPECT_EQ(w->Governor()->MaxHeadRpm, 12500);
}

// Choosing the teeth button swaps which inputs are enabled and takes the ratio from the teeth,
// here 11, so 128000 / 11 truncates to 11636. While the teeth are in use the labels are integers;
// reopening the page returns them to the plain form.
TEST_F(GovernorPageTest, GearTeethGiveIntegerLabelsUntilThePageReopens) {
  open();
  w->Demo1->setChecked(true);
  openPage();
  w->Governor()->rbDJC->setChecked(true);
  EXPECT_FALSE(w->Governor()->nbCB->isEnabled());
  EXPECT_TRUE(w->Governor()->nbDJC->isEnabled());
  EXPECT_TRUE(w->Governor()->nbZC->isEnabled());
  EXPECT_EQ(w->Governor()->GearRatio, 11.0f);
  EXPECT_EQ(w->Governor()->MaxHeadRpm, 11636);
  EXPECT_EQ(w->Governor()->lblLowRPM->text(), "4654");
  openPage();
  EXPECT_EQ(w->Governor()->lblLowRPM->text(), "4654.4");
  // The head speed beside the slider shows whole, fraction and all.
  EXPECT_EQ(w->Governor()->lblRightRPM->text(), "<-- 4654.4");
  // Measures the arrow label's text in the label's own font against its width, so a longer text
  // such as 6632.52 is checked for clipping.
  auto fits = [&] {
    return QFontMetrics(w->Governor()->lblRightRPM->font())
               .horizontalAdvance(w->Governor()->lblRightRPM->text()) <= w->Governor()->lblRightRPM->width();
  };
  EXPECT_TRUE(fits());
  w->Governor()->tbPercent->setValue(57);
  EXPECT_EQ(w->Governor()->lblRightRPM->text(), "<-- 6632.52");
  EXPECT_TRUE(fits());
  // Back to the ratio box.
  w->Governor()->rbCB->setChecked(true);
  EXPECT_TRUE(w->Governor()->nbCB->isEnabled());
  EXPECT_FALSE(w->Governor()->nbDJC->isEnabled());
  // The ratio box still holds 10, so the head speed returns to 12800.
  EXPECT_EQ(w->Governor()->MaxHeadRpm, 12800);
  // Nine poles are four pairs, like eight.
  w->Governor()->nbPoles->setValue(9);
  EXPECT_EQ(w->Governor()->MaxHeadRpm, 12800);
  // Four poles are two pairs: 512 / 2 = 256 and 256000 / 10 = 25600, and the high label follows.
  w->Governor()->nbPoles->setValue(4);
  EXPECT_EQ(w->Governor()->MaxHeadRpm, 25600);
  EXPECT_EQ(w->Governor()->lblHighRPM->text(), "25600");
}

// The language file's engThHigh replaces only the high tip; the low tip keeps its built-in text.
TEST_F(GovernorPageTest, ScalePositionsAndTips) {
  writeLang("[common]\nlang=0\nengThHigh=Too high!\n");
  open();
  w->Demo1->setChecked(true);
  openPage();
  // The rows visit the slider out of order and end on 40, the start value. The label heights stop
  // moving at both ends: 40 to 42 share 424, and 98 to 100 share 52.
  const struct {
    int percent, y;
    const char* right;
    const char* tip;
  } cases[] = {
      {41, 424, "<-- 5248", "TH is too low"},
      {42, 424, "<-- 5376", "TH is too low"},
      {43, 418, "<-- 5504", "TH is too low"},
      {59, 312, "<-- 7552", "TH is too low"},
      {60, 304, "<-- 7680", ""},
      {90, 104, "<-- 11520", ""},
      {91, 98, "<-- 11648", "Too high!"},
      {97, 58, "<-- 12416", "Too high!"},
      {98, 52, "<-- 12544", "Too high!"},
      {100, 52, "<-- 12800", "Too high!"},
      {40, 424, "<-- 5120", "TH is too low"},
  };
  for (const auto& c : cases) {
    w->Governor()->tbPercent->setValue(c.percent);
    EXPECT_EQ(w->Governor()->lblPercent->text(), QStringLiteral("%1%-->").arg(c.percent));
    EXPECT_EQ(w->Governor()->lblPercent->y(), c.y) << c.percent;
    EXPECT_EQ(w->Governor()->lblRightRPM->y(), c.y) << c.percent;
    EXPECT_EQ(w->Governor()->lblRightRPM->text(), c.right) << c.percent;
    EXPECT_EQ(w->Governor()->lblTips->text(), c.tip) << c.percent;
    // Above 90 percent the tip moves 20 below the arrow and under 60 it moves 20 above; between
    // them only its text is checked.
    if (c.percent > 90) {
      EXPECT_EQ(w->Governor()->lblTips->y(), c.y + 20) << c.percent;
    }
    if (c.percent < 60) {
      EXPECT_EQ(w->Governor()->lblTips->y(), c.y - 20) << c.percent;
    }
  }
}

// lang=1 starts the window in Chinese. Triggering English1 must rewrite every existing tip from
// the eng keys without the rows being edited again.
TEST_F(GovernorPageTest, TipsFollowALanguageSwitch) {
  writeLang(QString::fromUtf8("[common]\nlang=1\nchsThLow=油门太低\nengThLow=Too low\nchsThHigh=油门太高\n"
                              "engThHigh=Too high\n")
                .toUtf8());
  open();
  w->Demo1->setChecked(true);
  openPage();
  // 7000 is 54.7 percent of 12800 and gets the low tip, while 12000 is 93.8 percent and gets the
  // high tip. The slider at 40 percent shows the low tip as well.
  w->Governor()->nbRPM1->setValue(7000);
  w->Governor()->nbRPM2->setValue(12000);
  EXPECT_EQ(w->Governor()->lblRP1Tip->text(), QString::fromUtf8("油门太低"));
  EXPECT_EQ(w->Governor()->lblTips->text(), QString::fromUtf8("油门太低"));
  w->English1->trigger();
  EXPECT_EQ(w->Governor()->lblRP1Tip->text(), "Too low");
  EXPECT_EQ(w->Governor()->lblRP2Tip->text(), "Too high");
  // Row 3 was never edited, so it has no tip before or after the switch.
  EXPECT_EQ(w->Governor()->lblRP3Tip->text(), "");
  EXPECT_EQ(w->Governor()->lblTips->text(), "Too low");
}

// A value typed before the page opened stays in its box and is rated once a highest head speed
// exists.
TEST_F(GovernorPageTest, RequiredRowsFollowTheirBoxes) {
  open();
  // Before the page was ever opened there is no highest head speed.
  w->Governor()->nbRPM1->setValue(5000);
  EXPECT_EQ(w->Governor()->lblRP1->text(), "-->");
  EXPECT_EQ(w->Governor()->lblRP1Tip->text(), "");
  w->Demo1->setChecked(true);
  openPage();
  EXPECT_EQ(w->Governor()->nbRPM1->value(), 5000);
  w->Governor()->nbRPM2->setValue(10000);
  EXPECT_EQ(w->Governor()->lblRP2->text(), "-->78.1%");
  EXPECT_EQ(w->Governor()->lblRP2Tip->text(), "");
  w->Governor()->nbRPM2->setValue(7000);
  EXPECT_EQ(w->Governor()->lblRP2->text(), "-->54.7%");
  EXPECT_EQ(w->Governor()->lblRP2Tip->text(), "TH is too low");
  w->Governor()->nbRPM3->setValue(12000);
  EXPECT_EQ(w->Governor()->lblRP3->text(), "-->93.8%");
  EXPECT_EQ(w->Governor()->lblRP3Tip->text(), "TH is too high");
  // A gear change recomputes every row; a box above the new highest is
  // brought down to it.
  w->Governor()->nbCB->setValue(20);
  // Ratio 20 gives 128000 / 20 = 6400, which now caps the boxes. Row 2's 7000 therefore becomes
  // 6400, exactly 100 percent, which gets the high tip.
  EXPECT_EQ(w->Governor()->MaxHeadRpm, 6400);
  EXPECT_EQ(w->Governor()->nbRPM2->value(), 6400);
  EXPECT_EQ(w->Governor()->lblRP2->text(), "-->100%");
  EXPECT_EQ(w->Governor()->lblRP2Tip->text(), "TH is too high");
  EXPECT_EQ(w->Governor()->lblRP1->text(), "-->78.1%");  // 5000 of 6400
  EXPECT_EQ(w->Governor()->lblRP1Tip->text(), "");
}

}  // namespace
