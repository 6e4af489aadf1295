// The speed calculator page in the window: recomputation on opening, the
// boxes' keys, Return and leave, and the battery combos.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "tools/CalcText.h"
#include "tools/SpeedCalcPage.h"
#include "tools/ToolWindow.h"

namespace {

class SpeedCalcPageTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    open();
    w->ListBoxItemClick(w->ListBoxItem10);
    ASSERT_FALSE(w->tabLayout10->isHidden());
  }
  // Key presses go through the application, so the boxes' filter sees them.
  void press(QObject* box, int key, const QString& text = QString(),
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(box, &e);
  }
  void type(QObject* box, const QString& chars) {
    for (QChar c : chars)
      press(box, c == u'.' ? Qt::Key_Period : Qt::Key_0 + (c.unicode() - u'0'), QString(c));
  }
  void leave(QObject* box) {
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &e);
  }
  QColor headColour(int n) const {
    auto* e = static_cast<QLineEdit*>(w->findChild<QLineEdit*>(QStringLiteral("calcTextBox%1").arg(n)));
    return e->palette().color(QPalette::Disabled, QPalette::Text);
  }
};

TEST_F(SpeedCalcPageTest, OpeningThePageRecomputes) {
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(18), "21993.8");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(19), "87975.0");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(16), "Governor_High");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(17), "77.5%");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(10), "39.6V");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(11), "43.2V");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(12), "32.4V");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(13), "3064");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(14), "3343");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(15), "2507");
  EXPECT_EQ(headColour(13), QColor(0, 0, 0));
  w->SpeedCalc()->SetCalcBoxText(1, "3100");
  w->ListBoxItemClick(w->ListBoxItem1);
  w->ListBoxItemClick(w->ListBoxItem10);
  EXPECT_EQ(headColour(13), QColor(0xFF, 0, 0));  // 3064 < 3100
  EXPECT_EQ(headColour(14), QColor(0, 0, 0));     // 3343
  EXPECT_EQ(headColour(15), QColor(0xFF, 0, 0));  // 2507
}

TEST_F(SpeedCalcPageTest, KeysEditOnlyThroughTheHandler) {
  QLineEdit* box = w->SpeedCalc()->calcTextBox1;
  box->setCursorPosition(4);
  type(box, "5");
  EXPECT_EQ(box->text(), "23005");
  EXPECT_EQ(box->cursorPosition(), 5);
  press(box, Qt::Key_Backspace);
  EXPECT_EQ(box->text(), "2300");
  // Caret keys stay with the box; letters, paste and Delete change nothing.
  press(box, Qt::Key_Home);
  EXPECT_EQ(box->cursorPosition(), 0);
  press(box, Qt::Key_A, "a");
  press(box, Qt::Key_V, "\x16", Qt::ControlModifier);
  press(box, Qt::Key_Delete);
  EXPECT_EQ(box->text(), "2300");
  // Nothing recomputes until Return or leaving.
  box->setText("4600");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(18), "21993.8");
  press(box, Qt::Key_Return);
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(18), "43987.5");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(13), "3064");
  EXPECT_EQ(headColour(13), QColor(0xFF, 0, 0));
  // Leaving caps a number above the limit.
  w->SpeedCalc()->calcTextBox5->setText("999999");
  leave(w->SpeedCalc()->calcTextBox5);
  EXPECT_EQ(w->SpeedCalc()->calcTextBox5->text(), "300000");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(13), "1242353");  // 300000 * 39.6 * 16 / 153
}

TEST_F(SpeedCalcPageTest, OtherBatteryTakesATypedVoltage) {
  QComboBox* combo = w->SpeedCalc()->calcTextBox7;
  // Typing does nothing while a battery type is chosen.
  type(combo, "5");
  EXPECT_EQ(combo->currentText(), "3.3V");
  combo->setCurrentIndex(4);
  emit combo->activated(4);
  EXPECT_EQ(combo->currentText(), "0V");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(10), "0.0V");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(13), "0");
  EXPECT_EQ(headColour(13), QColor(0, 0, 0));
  const char* shown[] = {"3V", "3.V", "3.8V"};
  const char* keys = "3.8";
  for (int i = 0; i < 3; ++i) {
    type(combo, QString(QLatin1Char(keys[i])));
    EXPECT_EQ(combo->currentText(), shown[i]);
  }
  leave(combo);
  EXPECT_EQ(combo->currentText(), "3.8V");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(10), "45.6V");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(13), "3529");
  // A whole voltage gets its decimal when the box is left.
  press(combo, Qt::Key_Backspace);
  EXPECT_EQ(combo->currentText(), "3.V");
  leave(combo);
  EXPECT_EQ(combo->currentText(), "3.0V");
  // A typed decimal is the number typed, with every decimal typed.
  for (const char* typed : {"3.05", "4.35"}) {
    while (combo->currentText() != QLatin1String("0V")) press(combo, Qt::Key_Backspace);
    for (QChar c : QString::fromLatin1(typed)) type(combo, QString(c));
    EXPECT_EQ(combo->currentText(), QString::fromLatin1(typed) + "V");
    leave(combo);
    EXPECT_EQ(combo->currentText(), QString::fromLatin1(typed) + "V");
  }
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(10), "52.2V");  // 12 cells of 4.35V
  // Choosing a battery type shows its cell voltage at once.
  combo->setCurrentIndex(0);
  emit combo->activated(0);
  EXPECT_EQ(combo->currentText(), "3.7V");
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(10), "44.4V");
}

TEST_F(SpeedCalcPageTest, TextThatIsNoNumberIsReportedAndChangesNothing) {
  w->SpeedCalc()->SetCalcBoxText(3, "16.5");
  w->SpeedCalc()->SetCalcBoxText(1, "abc");
  EXPECT_THROW(w->SpeedCalc()->UpdateSpeedCalc(), CalcConversionError);
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(18), "21993.8");
  EXPECT_THROW(w->SpeedCalc()->calcTextBoxKeyDown(w->SpeedCalc()->calcTextBox3, '5', u'5'),
               CalcConversionError);
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(3), "16.5");
  // A real pinion is fine for the calculation itself.
  w->SpeedCalc()->SetCalcBoxText(1, "2300");
  w->SpeedCalc()->UpdateSpeedCalc();
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(18), "21327.3");  // 2300 * 153 / 16.5 = 21327.27
}

}  // namespace
