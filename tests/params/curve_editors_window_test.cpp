// The curve editors opened from the parameter pages of the real main window
// against the simulated large car ESC: the user picks a curve item's last
// entry, edits the curve with the mouse in the editor, presses OK, and the
// edit travels as hex text through the item's box into the device.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "app/Utils.h"
#include "params/CurveModel256.h"
#include "params/CurveModel64.h"
#include "params/CurvePlot.h"
#include "params/TfrmAdjust.h"
#include "params/TfrmGraph.h"
#include "params/TfrmGraph2.h"
#include "sim/PersonaWindow.h"

namespace {

// Items 0..2: the lock, lowest and highest RPM of the curve item 3, whose
// mode the test chooses; item 4 a 256-value curve, item 5 a 256-byte table.
QByteArray TestProfile(int curveMode) {
  return QStringLiteral(
             "[CAR_ESC VQ45-SD-01 3.1.0]\r\n"
             "tab=1\r\nitem=6\r\nmax=12\r\n"
             "tab1_ename=Curves\r\ntab1_group=0,1,2,3,4,5\r\n"
             "item1_ename=Lock\r\nitem1_mode=0\r\nitem1_evalue=0-63/1\r\nitem1_cvalue=0-63/1\r\n"
             "item2_ename=Lowest RPM\r\nitem2_mode=0\r\nitem2_evalue=1000rpm(*)|2000rpm\r\n"
             "item2_cvalue=1000rpm(*)|2000rpm\r\n"
             "item3_ename=Highest RPM\r\nitem3_mode=0\r\nitem3_evalue=20000rpm|30000rpm(*)\r\n"
             "item3_cvalue=20000rpm|30000rpm(*)\r\n"
             "item4_ename=Curve\r\nitem4_mode=%1\r\nitem4_evalue=Linear(*)|Soft|Custom\r\n"
             "item4_cvalue=Linear(*)|Soft|Custom\r\nitem4_locklink=0\r\nitem4_minlink=1\r\nitem4_maxlink="
             "2\r\n"
             "item4_edetail=Pulled from the left, the curve follows the mouse.\r\n"
             "item4_cdetail=%2\r\n"
             "item5_ename=Brake curve\r\nitem5_mode=8\r\nitem5_evalue=Linear(*)|Soft|Custom\r\n"
             "item5_cvalue=Linear(*)|Soft|Custom\r\nitem5_edetail=Brake output against the stick.\r\n"
             "item5_cdetail=%3\r\n"
             "item6_ename=Table\r\nitem6_mode=4\r\nitem6_evalue=Linear(*)|Soft|Custom\r\n"
             "item6_cvalue=Linear(*)|Soft|Custom\r\n")
      .arg(curveMode)
      .arg(QString::fromUtf8("向左拖动，曲线跟随鼠标。"), QString::fromUtf8("刹车输出与摇杆的关系。"))
      .toUtf8();
}

class CurveEditorsWindow : public PersonaWindowTest<Persona> {
 protected:
  // Connects the large car ESC with the test profile in place of its own.
  void connect(int curveMode) {
    plugPersona(PersonaKind::CarLarge);
    const BlockLayout l = persona->layout();
    for (int m = 0; m < persona->modeCount(); ++m) {
      std::vector<uint8_t>& b = persona->block(m);
      const int highest[] = {63, 1, 1, 2, 2, 2};
      const int value[] = {40, 0, 1, 0, 0, 0};
      for (int i = 0; i < 6; ++i) {
        b[static_cast<size_t>(l.BlockMax + i)] = static_cast<uint8_t>(highest[i]);
        b[static_cast<size_t>(l.BlockValues + i)] = static_cast<uint8_t>(value[i]);
        b[static_cast<size_t>(l.BlockDefault + i)] = 0;
      }
    }
    QFile::remove(dir.filePath("lang.ini"));
    QFile shipped(QStringLiteral(ESCDESK_DATA_DIR "/lang.ini"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray text = shipped.readAll();
    // The first section of a name wins: the shipped one steps aside.
    text.replace("[CAR_ESC VQ45-SD-01 3.1]", "[CAR_ESC VQ45-SD-01 3.1 shipped]");
    QFile own(dir.filePath("lang.ini"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(text + "\r\n" + TestProfile(curveMode));
    own.close();
    openWindow({.freshLang = false});
    // The editors take their texts in the language chosen when they open.
    w->English1->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(identify());
    ASSERT_EQ(persona->reads, 1);
    ASSERT_EQ(prompts.count("dialog"), 0);
    ASSERT_TRUE(combo(3));
  }

  QComboBox* combo(int i) const {
    return qobject_cast<QComboBox*>(w->findChild<QWidget*>(QStringLiteral("cbItem%1").arg(i)));
  }
  QLineEdit* box(int i) const {
    return qobject_cast<QLineEdit*>(w->findChild<QWidget*>(QStringLiteral("eItem%1").arg(i)));
  }
  // The user picks the custom entry; the answer drives the editor.
  void chooseCustom(int item, std::function<int(QDialog*)> answer) {
    prompts.dialogs.push_back(std::move(answer));
    combo(item)->setCurrentIndex(combo(item)->count() - 1);
  }
  std::vector<uint8_t> deviceBytes(int offset, int count) const {
    const std::vector<uint8_t>& b = persona->block(persona->currentMode());
    const int at = persona->layout().BlockValues + offset;
    return std::vector<uint8_t>(b.begin() + at, b.begin() + at + count);
  }
  static std::vector<uint8_t> Bytes(const QString& hex) {
    std::vector<uint8_t> b(static_cast<size_t>(hex.size() / 2));
    HexToBytes(hex.toLatin1().constData(), b.data(), b.size());
    return b;
  }
  // Writes the settings and checks that the device now holds the box's curve.
  void writeAndExpectDevice(int item, int offset) {
    const QString hex = box(item)->text();
    w->btnUpdateClick();
    EXPECT_EQ(persona->writes, 1);
    EXPECT_EQ(deviceBytes(offset, static_cast<int>(hex.size() / 2)), Bytes(hex));
  }
  static void Shot(QWidget* dialog, const QString& name) {
    const QString to = qEnvironmentVariable("ESCDESK_SHOT_DIR");
    if (!to.isEmpty()) dialog->grab().save(QDir(to).filePath(name + ".png"));
  }
};

// Offsets from BlockValues of the large car layout.
constexpr int kCurve256 = 32;
constexpr int kTable256 = 32 + 256;
constexpr int kCurveAt544 = 544;

QPoint Px(int i, int v, int xstep) {
  return QPoint(16 + xstep * i, 270 - v);
}

TEST_F(CurveEditorsWindow, RpmCurveEditedWithTheMouseReachesTheDevice) {
  ASSERT_NO_FATAL_FAILURE(connect(9));
  const QString before = box(3)->text();
  const std::vector<uint8_t> original = Bytes(before);
  ASSERT_EQ(original, deviceBytes(kCurveAt544, 128));
  chooseCustom(3, [&](QDialog* d) {
    auto* g = qobject_cast<TfrmGraph*>(d);
    EXPECT_TRUE(g);
    if (!g) return 0;
    EXPECT_EQ(w->GraphForm, g);
    EXPECT_TRUE(w->Panel6->isHidden());
    g->show();
    EXPECT_EQ(g->Curve.LockIndex, 40);
    EXPECT_EQ(g->yLabel[0]->text(), "30000");
    EXPECT_EQ(g->Label3->text(), "Pulled from the left, the curve follows the mouse.");
    EXPECT_EQ(g->btnOk->text(), "OK");
    QTest::mousePress(g->PlotGrid1, Qt::LeftButton, {}, Px(10, 20, 8));
    QTest::mouseMove(g->PlotGrid1, Px(10, 150, 8));
    QTest::mouseRelease(g->PlotGrid1, Qt::LeftButton, {}, Px(10, 150, 8));
    EXPECT_EQ(g->Curve.CurveValues[10], 150);
    EXPECT_EQ(g->Tip->text(), "X: 11   Y: 18105");  // the tip shows value + 1
    Shot(g, "rpm-curve-en");
    QTest::mouseClick(g->btnOk, Qt::LeftButton);
    return d->result();
  });
  EXPECT_EQ(prompts.count("dialog"), 1);
  EXPECT_EQ(w->GraphForm, nullptr);
  const std::vector<uint8_t> edited = Bytes(box(3)->text());
  ASSERT_EQ(edited.size(), 128u);
  auto word = [&](const std::vector<uint8_t>& b, int k) { return b[2 * k] << 8 | b[2 * k + 1]; };
  // 150 steps of 29000 / 256 above 1000 on index 10 and the later indexes it
  // raised, up to the lock; the locked part as shown, 255 steps (the device
  // held lower values there); the rest keeps the device's values; the curve
  // ends at the highest RPM.
  for (int k = 0; k < 64; ++k) {
    int want = word(original, k);
    if (k >= 10 && k < 39 && (word(original, k) - 1000) / 113.28125 < 150) want = 17992;
    if (k >= 39) want = 29886;  // 1000 + 255 * 113.28125
    if (k == 63) want = 30000;
    EXPECT_EQ(word(edited, k), want) << k;
  }
  writeAndExpectDevice(3, kCurveAt544);
}

TEST_F(CurveEditorsWindow, CurveOf256ValuesDraggedAndWritten) {
  ASSERT_NO_FATAL_FAILURE(connect(9));
  const std::vector<uint8_t> original = Bytes(box(4)->text());
  ASSERT_EQ(original, deviceBytes(kCurve256, 256));
  // The same mouse on a model of its own gives the curve to expect.
  CurveModel256 expected;
  for (int k = 0; k < 256; ++k)
    expected.CurveValues[static_cast<size_t>(k)] = original[static_cast<size_t>(k)];
  const QPoint press = Px(128, 60, 2), drag = Px(100, 40, 2);
  expected.leftPress(press.x(), press.y());
  expected.move(drag.x(), drag.y());
  chooseCustom(4, [&](QDialog* d) {
    auto* g = qobject_cast<TfrmGraph*>(d);
    EXPECT_TRUE(g);
    if (!g) return 0;
    g->show();
    EXPECT_EQ(g->Curve.PointCount, 2);  // the device holds the ramp
    QTest::mousePress(g->PlotGrid1, Qt::LeftButton, {}, press);
    QTest::mouseMove(g->PlotGrid1, drag);
    QTest::mouseRelease(g->PlotGrid1, Qt::LeftButton, {}, drag);
    // The tip shows while the mouse is over the plot.
    g->PlotGrid1MouseEnter();
    QTest::mouseMove(g->PlotGrid1, Px(200, 180, 2));
    EXPECT_TRUE(g->Tip->isVisible());
    EXPECT_EQ(g->Tip->text(), "X: 78%   Y: 70%");
    Shot(g, "curve256-en");
    QTest::mouseClick(g->btnOk, Qt::LeftButton);
    return d->result();
  });
  const std::vector<uint8_t> edited = Bytes(box(4)->text());
  EXPECT_EQ(edited[100], 40);
  EXPECT_EQ(edited[0], 0);
  EXPECT_EQ(edited[255], 255);
  for (int k = 0; k < 256; ++k)
    ASSERT_EQ(edited[static_cast<size_t>(k)], expected.CurveValues[static_cast<size_t>(k)]) << k;
  writeAndExpectDevice(4, kCurve256);
}

TEST_F(CurveEditorsWindow, CurveOf64ValuesEditsOnlyWhatTheMouseTouched) {
  ASSERT_NO_FATAL_FAILURE(connect(11));
  const std::vector<uint8_t> original = Bytes(box(3)->text());
  ASSERT_EQ(original.size(), 64u);
  chooseCustom(3, [&](QDialog* d) {
    auto* g = qobject_cast<TfrmGraph2*>(d);
    EXPECT_TRUE(g);
    if (!g) return 0;
    EXPECT_EQ(w->Graph2Form, g);
    g->show();
    EXPECT_EQ(g->yLabel[0]->text(), "32k");
    EXPECT_EQ(g->scbSelect->count(), 10);
    EXPECT_EQ(g->scbSelect->currentIndex(), -1);  // showing chose no preset
    QTest::mousePress(g->PlotGrid1, Qt::LeftButton, {}, Px(20, 90, 8));
    QTest::mouseMove(g->PlotGrid1, Px(20, 200, 8));
    QTest::mouseRelease(g->PlotGrid1, Qt::LeftButton, {}, Px(20, 200, 8));
    EXPECT_EQ(g->Tip->text(), "X: 31%   Y: 25k");
    Shot(g, "curve64-en");
    QTest::mouseClick(g->btnOk, Qt::LeftButton);
    return d->result();
  });
  const std::vector<uint8_t> edited = Bytes(box(3)->text());
  for (int k = 0; k < 64; ++k)
    EXPECT_EQ(edited[static_cast<size_t>(k)], k == 20 ? 50 : original[static_cast<size_t>(k)]) << k;
  writeAndExpectDevice(3, kCurveAt544);
}

// A vertical slider's handle dragged by dy pixels (up is negative).
void DragHandle(QSlider* s, int dy) {
  QStyleOptionSlider opt;
  opt.initFrom(s);
  opt.orientation = s->orientation();
  opt.minimum = s->minimum();
  opt.maximum = s->maximum();
  opt.sliderPosition = s->sliderPosition();
  opt.sliderValue = s->value();
  opt.singleStep = s->singleStep();
  opt.pageStep = s->pageStep();
  opt.upsideDown = !s->invertedAppearance();
  const QPoint at = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).center();
  QTest::mousePress(s, Qt::LeftButton, {}, at);
  QTest::mouseMove(s, at + QPoint(0, dy / 2));
  QTest::mouseMove(s, at + QPoint(0, dy));
  QTest::mouseRelease(s, Qt::LeftButton, {}, at + QPoint(0, dy));
}

TEST_F(CurveEditorsWindow, RpmTableSlidersReachTheDevice) {
  ASSERT_NO_FATAL_FAILURE(connect(3));
  const std::vector<uint8_t> original = Bytes(box(3)->text());
  auto word = [](const std::vector<uint8_t>& b, int k) { return b[2 * k] << 8 | b[2 * k + 1]; };
  int moved = 0;
  chooseCustom(3, [&](QDialog* d) {
    auto* a = qobject_cast<TfrmAdjust*>(d);
    EXPECT_TRUE(a);
    if (!a) return 0;
    a->show();
    EXPECT_EQ(a->Label1->text(), "30000");
    EXPECT_EQ(a->Label2->text(), "1000");
    QSlider* bar = a->trackBar(10);
    const int start = bar->value();
    DragHandle(bar, -120);
    moved = a->Table.value(10);
    EXPECT_GT(moved, start);
    EXPECT_EQ(moved % 50, 0);
    EXPECT_EQ(bar->value(), moved);
    EXPECT_EQ(a->Label65->text(), QString::number(moved));
    EXPECT_EQ(a->findChild<QLabel*>("lbl11")->text(), QString::number(a->Table.value(11)));
    Shot(a, "rpm-table-en");
    QTest::mouseClick(a->btnOk, Qt::LeftButton);
    return d->result();
  });
  const std::vector<uint8_t> edited = Bytes(box(3)->text());
  for (int k = 0; k < 64; ++k) {
    // Slider 10 and the later ones it pushed take its value; the rest keep
    // the device's words.
    const int want = k >= 10 && word(original, k) < moved ? moved : word(original, k);
    EXPECT_EQ(word(edited, k), want) << k;
  }
  EXPECT_NE(edited, original);
  writeAndExpectDevice(3, kCurveAt544);
}

// With the straight fill on, wheel notches or arrow keys on one slider are
// one adjustment, as a drag is: the sliders between it and the slider
// adjusted before lie on the line to where the steps end. The keys reach a
// slider the user clicked; RPM sliders step by their frequency.
TEST(WaveTableDialog, WheelAndKeyStepsFillFromTheSliderAdjustedBefore) {
  struct Row {
    const char* what;
    bool rpm, keys;
  };
  const Row rows[] = {
      {"bytes, wheel", false, false},
      {"bytes, keys", false, true},
      {"RPM, wheel", true, false},
      {"RPM, keys", true, true},
  };
  // A row that fails leaves its own lambda, the next rows still run.
  auto check = [](const Row& r) {
    TfrmAdjust a(nullptr);
    a.Table.build(r.rpm ? 64 : 256, r.rpm ? 1000 : 0, r.rpm ? 30000 : 255);
    // The frequency the hand-over gives RPM sliders before they are built.
    if (r.rpm)
      for (int k = 0; k < 64; ++k) a.Table.setFrequency(k, 50);
    a.BuildTrackBars();
    a.show();
    QApplication::setActiveWindow(&a);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    a.CheckBox1->click();
    ASSERT_TRUE(a.CheckBox1->isChecked());

    DragHandle(a.trackBar(10), -60);
    const double low = a.Table.value(10);
    ASSERT_GT(low, a.Table.minimum());
    QSlider* high = a.trackBar(20);
    const double start = a.Table.value(20);
    if (r.keys) DragHandle(high, 0);  // a click on the handle moves nothing
    for (int step = 0; step < 8; ++step) {
      if (r.keys) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Up);
      } else {
        const QPointF at(high->width() / 2.0, high->height() / 2.0);
        QWheelEvent wheel(at, high->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(high, &wheel);
      }
    }
    const double end = a.Table.value(20);
    ASSERT_GT(end, start);
    // Within a rounding and half a snap of the line.
    const double slack = r.rpm ? 26 : 1;
    for (int j = 11; j < 20; ++j)
      EXPECT_NEAR(a.Table.value(j), low + (end - low) * (j - 10) / 10, slack) << j;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    check(r);
  }
}

TEST_F(CurveEditorsWindow, CancelKeepsTheCurveAndBadTextIsRefused) {
  ASSERT_NO_FATAL_FAILURE(connect(9));
  const QString before = box(4)->text();
  chooseCustom(4, [&](QDialog* d) {
    auto* g = qobject_cast<TfrmGraph*>(d);
    if (!g) return 0;
    g->show();
    QTest::mousePress(g->PlotGrid1, Qt::LeftButton, {}, Px(50, 200, 2));
    QTest::mouseClick(g->btnCancel, Qt::LeftButton);
    return d->result();
  });
  EXPECT_EQ(box(4)->text(), before);
  EXPECT_FALSE(w->Panel6->isHidden());
  EXPECT_EQ(w->web->x(), 543);

  // A box whose text is not the curve's length: a message, no editor, the
  // text stays.
  combo(4)->setCurrentIndex(0);
  box(4)->setText(before.left(300));
  const int dialogs = prompts.count("dialog");
  combo(4)->setCurrentIndex(2);
  EXPECT_EQ(prompts.count("dialog"), dialogs + 1);
  EXPECT_EQ(prompts.last("dialog").text,
            w->LangIni->readString("common", w->LangKey("curve_bad_data"), QString()));
  EXPECT_EQ(box(4)->text(), before.left(300));
  EXPECT_EQ(w->GraphForm, nullptr);
}

TEST_F(CurveEditorsWindow, EditorsRenderForThePrintInBothLanguages) {
  ASSERT_NO_FATAL_FAILURE(connect(11));
  // Curves as a device might hold them: a pump curve that idles, rises and
  // eases off; a table that starts flat and bends upward.
  std::vector<uint8_t> pump(64), table(256);
  for (int k = 0; k < 64; ++k)
    pump[static_cast<size_t>(k)] = static_cast<uint8_t>(k < 12   ? 6
                                                        : k < 40 ? 6 + (k - 12) * 2
                                                                 : 62 - (k - 40) / 2);
  for (int k = 0; k < 256; ++k)
    table[static_cast<size_t>(k)] = static_cast<uint8_t>(k < 40 ? 20 : 20 + (k - 40) * (k - 40) / 200);
  box(3)->setText(BytesToHex(pump.data(), 64));
  box(5)->setText(BytesToHex(table.data(), 256));
  for (bool chinese : {false, true}) {
    (chinese ? w->Chinese1 : w->English1)->setChecked(true);
    const QString lang = chinese ? "zh" : "en";
    // The table editor opens only modally, in the language of the moment.
    chooseCustom(5, [&](QDialog* d) {
      auto* a = qobject_cast<TfrmAdjust*>(d);
      EXPECT_TRUE(a);
      if (!a) return 0;
      a->show();
      EXPECT_EQ(a->CheckBox1->text(), w->LangIni->readString("common", w->LangKey("btn_liner"), QString()));
      EXPECT_EQ(a->btnOk->text(), chinese ? QString::fromUtf8("确定") : QStringLiteral("OK"));
      EXPECT_EQ(a->trackBar(100)->value(), table[100]);
      Shot(a, "table256-" + lang);
      QTest::mouseClick(a->btnCancel, Qt::LeftButton);
      return d->result();
    });
    combo(5)->setCurrentIndex(0);
    EXPECT_EQ(box(5)->text(), BytesToHex(table.data(), 256));
    for (int item : {3, 4}) {
      const QString before = box(item)->text();
      const int dialogs = prompts.count("dialog");
      const QImage picture = w->RenderCurveEditor(item);
      SCOPED_TRACE(item);
      ASSERT_FALSE(picture.isNull());
      EXPECT_EQ(picture.size(), QSize(630, 450));
      EXPECT_EQ(w->GraphForm, nullptr);
      EXPECT_EQ(w->Graph2Form, nullptr);
      EXPECT_EQ(prompts.count("dialog"), dialogs);
      EXPECT_EQ(box(item)->text(), before);
      EXPECT_FALSE(w->CaptureMode);
      const QString to = qEnvironmentVariable("ESCDESK_SHOT_DIR");
      if (!to.isEmpty())
        picture.save(QDir(to).filePath(QStringLiteral("capture-item%1-%2.png").arg(item).arg(lang)));
    }
    // The table editor has no picture.
    EXPECT_TRUE(w->RenderCurveEditor(5).isNull());
    EXPECT_TRUE(w->RenderCurveEditor(0).isNull());
  }
}

// Another device kind chosen while an editor is open (each of the three
// kinds): the pages are rebuilt only once the editor's handler has returned,
// and the edit, now stale, is not written back.
TEST_F(CurveEditorsWindow, ResetWhileAnEditorIsOpenDefersTheRebuildAndDropsTheEdit) {
  for (int mode : {9, 11, 3}) {
    SCOPED_TRACE(mode);
    prompts.calls.clear();
    ASSERT_NO_FATAL_FAILURE(connect(mode));
    const QString before = box(3)->text();
    bool answered = false;
    chooseCustom(3, [&](QDialog*) {
      answered = true;
      w->LCDProgramCard1->trigger();
      EXPECT_TRUE(w->RebuildPending);
      EXPECT_TRUE(box(3));  // still there: its combo's handler is running
      return int(QDialog::Accepted);
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(w->HandlerDepth, 0);
    ASSERT_TRUE(box(3));
    EXPECT_EQ(box(3)->text(), before);
    settle();
    EXPECT_FALSE(w->RebuildPending);
    EXPECT_FALSE(w->Session.DeviceIdentified);
    EXPECT_EQ(persona->writes, 0);
    w.reset();
  }
}

}  // namespace
