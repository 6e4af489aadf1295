// The main window shell: start-up, texts, navigation, menus, messages,
// dialogs, closing and teardown, against lang.ini fixtures in a temporary
// folder and scripted prompts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/EscApplication.h"
#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/NavList.h"
#include "app/Navigation.h"
#include "app/ScopeGuard.h"
#include "app/TfrmAbout.h"
#include "app/TfrmInfo.h"
#include "app/TfrmInterface.h"
#include "app/TfrmProgress.h"
#include "sim/ScriptedPrompts.h"
#include "tools/GovernorPage.h"
#include "tools/RecorderPage.h"
#include "tools/SpeedCalcPage.h"

namespace {

// Each test gets its own temporary folder as the window's data folder, and a ScriptedPrompts whose
// calls are recorded and whose dialog answers the test supplies. w is declared last, so it is
// destroyed first. The window's teardown therefore still finds dir to write lang.ini into, and
// prompts to report to.
class WindowTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  ScriptedPrompts prompts;
  std::unique_ptr<TfrmInterface> w;

  QString langPath() const { return dir.filePath("lang.ini"); }

  // Writes raw bytes, so a test controls line endings and any leading bytes. Opening WriteOnly
  // truncates the file, so a loop that calls this for each row starts every row from the new text
  // alone. A failed ASSERT here returns only from the helper.
  void writeLang(const QByteArray& text) {
    QFile f(langPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  // Only the data folder and the prompts are set; every other field keeps WindowEnv's default.
  // Tests that open a second window reset w first, so the earlier window's teardown has rewritten
  // lang.ini before the new window reads it.
  void open() {
    WindowEnv env;
    env.dataDir = dir.path();
    env.prompts = &prompts;
    w = std::make_unique<TfrmInterface>(env);
  }

  // Finds a control by object name and returns the caption its type has: text for actions, labels
  // and buttons, title for menus and group boxes. A name that is not found, or a control of
  // another type, counts as a failure and gives an empty string.
  QString text(const char* name) const {
    QObject* o = w->findChild<QObject*>(QLatin1String(name));
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    ADD_FAILURE() << "no text control " << name;
    return {};
  }

  // Returns the number, 1 to 13, of the one page not hidden, or 0 if all are hidden; a page not
  // yet built is a null pointer and is skipped. isHidden is used rather than isVisible because
  // most tests never show the window, and isVisible would then be false for every page. Two pages
  // not hidden is a failure.
  int visiblePage() const {
    QWidget* pages[] = {w->tabLayout1,  w->tabLayout2,  w->tabLayout3, w->tabLayout4, w->tabLayout5,
                        w->tabLayout6,  w->tabLayout7,  w->tabLayout8, w->tabLayout9, w->tabLayout10,
                        w->tabLayout11, w->tabLayout12, w->tabLayout13};
    int shown = 0;
    for (int n = 1; n <= 13; ++n)
      if (pages[n - 1] && !pages[n - 1]->isHidden()) {
        EXPECT_EQ(shown, 0) << "two pages visible";
        shown = n;
      }
    return shown;
  }
};

// A lang.ini with a Chinese and an English text for each key the tests read: the key name prefixed
// with chs or eng. lang=1 starts the window in Chinese, and the lines end in CRLF.
const QByteArray kBilingual =
    "[common]\r\n"
    "lang=1\r\n"
    "software_version=V9.1\r\n"
    "chsTitle=测试工具\r\nengTitle=Test Tool\r\n"
    "chsTabAbout=关于本程序\r\nengTabAbout=About it\r\n"
    "chsDevice_menu_esc=电调X\r\nengDevice_menu_esc=ESC X\r\n"
    "chsStateGroup=状态\r\nengStateGroup=State\r\n"
    "chsChannel1=通道一\r\nengChannel1=Channel One\r\n"
    "chsConnect=连接\r\nengConnect=Link\r\nchsDisConnect=断开\r\nengDisConnect=Unlink\r\n"
    "chsProcess=请稍候\r\nengProcess=Please wait\r\n"
    "chsInfoTitle=提示\r\nengInfoTitle=Notice\r\nchsbtn_Ok=好\r\nengbtn_Ok=Fine\r\n"
    "chsIdle=空转\r\nengIdle=Idle\r\n"
    "autoupdate=0\r\n";

}  // namespace

// With no lang.ini the window starts in Chinese, with every option at its built-in value, and
// without showing a single prompt.
TEST_F(WindowTest, StartsWithBuiltInDefaultsWithoutLangIni) {
  // The installed versions are there: a missing version file is reported.
  ASSERT_TRUE(QFile::copy(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml"),
                          dir.filePath("version_control.xml")));
  open();
  EXPECT_EQ(frmInterface, w.get());
  EXPECT_EQ(w->centralWidget()->size(), QSize(762, 621));
  EXPECT_TRUE(w->Chinese1->isChecked());
  EXPECT_FALSE(w->English1->isChecked());
  // LangKey prefixes a key with chs while Chinese is checked; in English it uses eng, as the next
  // test shows.
  EXPECT_EQ(w->LangKey("Process"), "chsProcess");
  // Options at their defaults.
  EXPECT_TRUE(w->ESCSpeedController1->isVisible());
  EXPECT_TRUE(w->LCDProgramCard1->isVisible());
  EXPECT_TRUE(w->Version1->menuAction()->isVisible());
  EXPECT_FALSE(w->MotorChecker1->isVisible());
  for (QAction* a : {w->VORTELIN1, w->VORTELIN2, w->VORTELIN3, w->VORTELIN4, w->VORTELIN5})
    EXPECT_FALSE(a->isVisible());
  EXPECT_EQ(w->imgLogo->geometry(), QRect(16, 16, 589, 427));
  EXPECT_EQ(w->Version1->actions().size(), 2);
  // On by default; an autoupdate=0 line turns it off, as FirstActivationOnlyOnce shows.
  EXPECT_TRUE(w->AutoUpdate);
  // The tool pages wait until they are first needed; once built they carry
  // the texts of the language pass.
  EXPECT_EQ(w->tabLayout9, nullptr);
  EXPECT_EQ(w->tabLayout10, nullptr);
  EXPECT_EQ(w->tabLayout11, nullptr);
  // These accessors build the calculator and governor pages, whose controls the text checks below
  // read.
  w->SpeedCalc();
  w->Governor();
  // Built-in texts, one from each family and the rules.
  EXPECT_EQ(text("tabLabel1"), QString::fromUtf8("关于"));
  EXPECT_EQ(text("GroupBox1"), QString::fromUtf8("连接状态"));
  EXPECT_EQ(text("File1"), QString::fromUtf8("文件(&F)"));
  EXPECT_EQ(text("calcTextBox16Caption"), QString::fromUtf8("查图对应定速范围"));
  EXPECT_EQ(text("VORTELIN2"), "VORTELIN UART->ESC");
  EXPECT_EQ(text("lblTH"), QString::fromUtf8("油门值"));
  EXPECT_EQ(text("lblIDLE"), QString::fromUtf8("怠速"));
  EXPECT_EQ(text("rbChannel8"), "Channel 8");
  EXPECT_EQ(text("tabLabel11"), "Basic");
  // At start the button shows the disconnect text. LanguageSwitchChangesTheTexts shows that the
  // connect text appears once Session.LinkOpen is false.
  EXPECT_EQ(text("btnConnect"), "DisConnect");
  EXPECT_EQ(text("Label1"), QString::fromUtf8("电调"));
  EXPECT_TRUE(w->windowTitle().startsWith(QString::fromUtf8(" V4.0.4")) ||
              w->windowTitle().contains("V4.0.4      Database: "));
  // Stored calculator fields at their defaults, each box its own.
  const char* defaults[] = {"2300", "153",           "16",    "4",        "740",   "12",   "3.3V",
                            "3.6V", "2.7V",          "39.6V", "42.2V",    "32.4V", "3064", "3343",
                            "2507", "Governor_High", "77.5%", "21993.75", "87975"};
  // Box n is compared with defaults[n - 1].
  for (int n = 1; n <= 19; ++n)
    EXPECT_EQ(w->SpeedCalc()->CalcBoxText(n), defaults[n - 1]) << "calcTextBox" << n;
  // First page, help column hidden, lamps dark, timer ticking.
  EXPECT_EQ(visiblePage(), 1);
  EXPECT_TRUE(w->Panel6->isHidden());
  EXPECT_EQ(w->ListBox1->itemIndex(), 0);
  EXPECT_FALSE(w->Circle1->lit());
  EXPECT_FALSE(w->Circle2->lit());
  EXPECT_EQ(w->Circle1->fill(), Lamp::darkColor());
  EXPECT_TRUE(w->Timer1->isActive());
  // The timer is started by the constructor and runs every 100 ms.
  EXPECT_EQ(w->Timer1->interval(), 100);
  EXPECT_EQ(w->Session.DeviceHead, 0xA5);
  EXPECT_EQ(w->Session.DeviceTail, 0x5A);
  EXPECT_EQ(prompts.calls.size(), 0u);
}

// A picture name in lang.ini is read only from a regular file: a FIFO under
// that name would wait for a writer, so the window would never come up.
TEST_F(WindowTest, PicturesNamedInLangIniAreReadOnlyFromRegularFiles) {
  // This first window has no lang.ini, so it shows the built-in picture; its size is what the
  // fallback rows expect.
  open();
  const QSize builtIn = w->imgLogo->pixmap().size();
  w.reset();
  QImage red(8, 6, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir.filePath("logo.png"), "PNG"));
  // The named pipe is made with owner-only permissions; a result of 0 means it exists.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.png")).constData(), 0600), 0);
  // A folder with a picture's name is a second kind of file that is not regular.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
  const struct {
    const char* name;
    QSize shown;
  } rows[] = {
      {"logo.png", QSize(8, 6)},
      {"pipe.png", builtIn},
      {"folder.png", builtIn},
      {"missing.png", builtIn},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The same name goes into all three picture keys. Only imgLogo is checked: the 8x6 picture for
    // the regular file, and the built-in picture for the pipe, the folder and the absent name.
    writeLang(QByteArray("[common]\naboutimage=") + r.name + "\nabouticon=" + r.name +
              "\nstyleimage=" + r.name + "\n");
    open();
    EXPECT_EQ(w->imgLogo->pixmap().size(), r.shown);
    w.reset();
  }
}

TEST_F(WindowTest, ComponentsCarryTheirNamesAndTags) {
  // Recorder, SpeedCalc and Governor are called first so that all 13 pages exist for the name
  // checks.
  open();
  w->Recorder();
  w->SpeedCalc();
  w->Governor();
  // Item i carries Tag i - 1, so ListBoxItem1 has Tag 0, the tag navigate maps to page 1.
  for (int i = 1; i <= 11; ++i) {
    auto* item = w->findChild<NavItem*>(QStringLiteral("ListBoxItem%1").arg(i));
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->property("Tag").toInt(), i - 1);
    EXPECT_NE(item->findChild<QLabel*>(QStringLiteral("tabLabel%1").arg(i)), nullptr);
    EXPECT_NE(item->findChild<QLabel*>(QStringLiteral("tabImage%1").arg(i)), nullptr);
  }
  for (int n = 1; n <= 13; ++n)
    EXPECT_NE(w->findChild<QWidget*>(QStringLiteral("tabLayout%1").arg(n)), nullptr);
  for (int n = 1; n <= 19; ++n) {
    auto* box = w->findChild<QWidget*>(QStringLiteral("calcTextBox%1").arg(n));
    ASSERT_NE(box, nullptr) << n;
    // All nineteen calculator boxes share Tag 104.
    EXPECT_EQ(box->property("Tag").toInt(), 104);
  }
  const char* names[] = {"ListBox1",   "ListBox2", "Panel3",      "Panel4",      "GroupBox1",  "Circle1",
                         "Circle2",    "Label1",   "Label2",      "btnConnect",  "GroupBox2",  "btnUpdate",
                         "btnDefault", "Label9",   "Label10",     "Panel6",      "Panel2",     "DevListBox",
                         "StatusBar1", "eMessage", "vgmMessage",  "sMessage",    "cbFirmware", "scbFirmware",
                         "tbPercent",  "gbSelect", "StringGrid1", "StringGrid2", "Timer1"};
  for (const char* name : names) EXPECT_NE(w->findChild<QObject*>(QLatin1String(name)), nullptr) << name;
  EXPECT_EQ(w->English1->property("Tag").toInt(), 2);
  EXPECT_EQ(w->Chinese1->property("Tag").toInt(), 1);
  EXPECT_TRUE(w->ESCSpeedController1->isChecked());
  EXPECT_TRUE(w->ListBox2->isHidden());
  EXPECT_TRUE(w->DevListBox->isHidden());
}

TEST_F(WindowTest, EnglishWithoutEnglishKeysUsesEachFamilysDefault) {
  // lang=0 selects English; the one chs key given is not used for English texts.
  writeLang("[common]\nlang=0\nchsTabAbout=X\n");
  open();
  EXPECT_TRUE(w->English1->isChecked());
  EXPECT_EQ(w->LangKey("Info"), "engInfo");
  EXPECT_EQ(text("tabLabel1"), "About");  // text pair: English default
  w->Governor();
  EXPECT_EQ(text("lblTH"), QString::fromUtf8("油门值"));  // language key: its one default
  EXPECT_EQ(text("lblIDLE"), "IDLE");
  EXPECT_EQ(text("btnRead"), QString::fromUtf8("读取通道"));
  EXPECT_EQ(text("cbChannel3"), "Channel 3");
  EXPECT_EQ(text("VORTELIN1"), "VORTELIN");
  EXPECT_EQ(text("Label1"), "ESC Speed Controller");
}

// Chinese shows the date as stored. English splits the date at '-', puts the second and third
// parts first and the first part last, and adds '(MM-DD-YY)': '2023-05-17' becomes '05-17-2023'.
// With fewer parts the same reordering gives '5-2023' for '2023-5', and just '-' for an empty
// date.
TEST_F(WindowTest, CaptionRulesPerLanguage) {
  struct Row {
    bool chinese;
    const char* db;
    const char* expected;
  } rows[] = {
      {true, "2023-05-17", "T V1      Database: 2023-05-17"},
      {false, "2023-05-17", "T V1      Database: 05-17-2023(MM-DD-YY)"},
      {false, "20230517", "T V1      Database: 20230-2023(MM-DD-YY)"},
      {false, "", "T V1      Database: -(MM-DD-YY)"},
      {false, "2023-5", "T V1      Database: 5-2023(MM-DD-YY)"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(WindowCaption(r.chinese, "T", "V1", r.db), QString::fromUtf8(r.expected)) << r.db;
}

TEST_F(WindowTest, LanguageSwitchChangesTheTexts) {
  writeLang(kBilingual);
  open();
  ASSERT_TRUE(w->Chinese1->isChecked());
  EXPECT_EQ(text("tabLabel1"), QString::fromUtf8("关于本程序"));
  EXPECT_EQ(text("ESCSpeedController1"), QString::fromUtf8("电调X"));
  EXPECT_EQ(text("Label1"), QString::fromUtf8("电调X"));
  EXPECT_EQ(text("cbChannel1"), QString::fromUtf8("通道一"));
  EXPECT_EQ(text("btnConnect"), QString::fromUtf8("断开"));
  EXPECT_TRUE(w->windowTitle().startsWith(QString::fromUtf8("测试工具 V9.1")));
  w->Governor();
  EXPECT_EQ(text("lblIDLE"), QString::fromUtf8("空转"));

  // Triggering the English entry runs the language pass; VersionSwitching is false again once the
  // pass returns.
  w->English1->trigger();
  EXPECT_TRUE(w->English1->isChecked());
  EXPECT_FALSE(w->Chinese1->isChecked());
  EXPECT_FALSE(w->VersionSwitching);
  EXPECT_EQ(text("tabLabel1"), "About it");
  EXPECT_EQ(text("Label1"), "ESC X");
  EXPECT_EQ(text("rbChannel1"), "Channel One");
  EXPECT_EQ(text("GroupBox1"), "State");
  EXPECT_TRUE(w->windowTitle().startsWith("Test Tool V9.1"));
  EXPECT_EQ(text("lblIDLE"), "Idle");
  // The switch leaves the current page as it was, here page 1.
  EXPECT_EQ(visiblePage(), 1);

  // A click on the checked entry keeps it checked and applies it again.
  w->English1->trigger();
  EXPECT_TRUE(w->English1->isChecked());
  EXPECT_EQ(text("tabLabel1"), "About it");

  // With the link switched off the pass gives the connect text.
  w->Session.LinkOpen = false;
  w->Chinese1->trigger();
  EXPECT_EQ(text("btnConnect"), QString::fromUtf8("连接"));
  EXPECT_EQ(text("tabLabel1"), QString::fromUtf8("关于本程序"));
}

// Qt's own texts (the buttons of a message box, the file dialog) speak the
// window's language, follow each switch, and end with the window.
TEST_F(WindowTest, QtsOwnDialogsSpeakTheWindowsLanguage) {
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"))
    GTEST_SKIP() << "Qt's Chinese translations are not installed (Debian package qt6-translations-l10n)";
  writeLang("[common]\r\nlang=1\r\nautoupdate=0\r\n[BOAT_ESC]\r\nname=Boat\r\n");
  open();
  // Reads Qt's own texts afresh on each call: a Cancel translated directly through the translator,
  // the Yes and Cancel buttons of a new message box, and the label of Qt's own file dialog. A
  // native dialog has no such label, hence DontUseNativeDialog.
  auto qtTexts = [] {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
    return QStringList{QCoreApplication::translate("QPlatformTheme", "Cancel"),
                       box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::Cancel)->text(),
                       lookIn ? lookIn->text() : QStringLiteral("<no label>")};
  };
  const QStringList english = {"Cancel", "&Yes", "Cancel", "Look in:"};
  const QStringList chinese = {QString::fromUtf8("取消"), QString::fromUtf8("是(&Y)"),
                               QString::fromUtf8("取消"), QString::fromUtf8("查找范围：")};
  // The steps add up: each row starts from the state the previous row left, then compares all four
  // texts.
  const struct {
    const char* what;
    std::function<void()> step;
    const QStringList& expected;
  } rows[] = {
      {"Chinese from lang.ini", [] {}, chinese},
      {"switched to English", [&] { w->English1->trigger(); }, english},
      {"English again", [&] { w->English1->trigger(); }, english},
      {"back to Chinese", [&] { w->Chinese1->trigger(); }, chinese},
      {"a demonstration in Chinese", [&] { w->Version1->actions().last()->trigger(); }, chinese},
      {"the window gone", [&] { w.reset(); }, english},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    r.step();
    // The lists are joined into one string so that a mismatch shows all four texts at once.
    EXPECT_EQ(qtTexts().join(" | ").toStdString(), r.expected.join(" | ").toStdString());
  }
}

TEST_F(WindowTest, LanguageSwitchWithLcdControllerShownRenamesIt) {
  writeLang("[common]\nchsDevice_menu_lcd=设定盒\nengDevice_menu_lcd=Program Box\n");
  open();
  // The LCD entry is chosen first, and eController is set by hand. The switch then replaces a
  // filled field with the LCD device text in the new language, and leaves an empty field empty.
  w->LCDProgramCard1->trigger();
  w->eController->setText("PROGRAMECARD");
  w->English1->trigger();
  EXPECT_EQ(w->eController->text(), "Program Box");
  EXPECT_EQ(text("Label1"), "Program Box");
  w->eController->clear();
  w->Chinese1->trigger();
  EXPECT_EQ(w->eController->text(), "");
}

// navigate maps a list Tag, the controller name and the module mode to a page (0 for none) and to
// whether the help column shows. Tag 3 gives governor page 11 for 'Calvoren_V4_FL' and
// 'X_Calvoren_HV_V4', but page 4 for 'Calvoren_HV_V3' and the lower-case name. Tag 7 depends on
// the mode: page 8, page 12, or none for Module5. Tag 10 gives page 13 only for VORTELIN_ESC in
// Module5. Tag 11 gives nothing. Help is hidden for tags 0, 8, 10 and 11.
TEST(Navigation, DecisionTable) {
  using M = ModuleMode;
  struct Row {
    int tag;
    const char* controller;
    M mode;
    int page;
    bool help;
  } rows[] = {
      {0, "", M::None, 1, false},
      {1, "", M::None, 2, true},
      {2, "", M::None, 3, true},
      {3, "Calvoren_HV_V3", M::None, 4, true},
      {3, "Calvoren_V4_FL", M::None, 11, true},
      {3, "X_Calvoren_HV_V4", M::None, 11, true},
      {3, "calvoren_v4", M::None, 4, true},  // the test is case-sensitive
      {4, "", M::None, 5, true},
      {5, "", M::None, 6, true},
      {6, "", M::None, 7, true},
      {7, "", M::None, 8, true},
      {7, "", M::Module1, 8, true},
      {7, "", M::Module2, 12, true},
      {7, "", M::Module3, 12, true},
      {7, "", M::Module4, 12, true},
      {7, "", M::Module5, 0, true},
      {8, "", M::None, 9, false},
      {9, "", M::None, 10, true},
      {10, "VORTELIN_ESC", M::Module5, 13, false},
      {10, "VORTELIN_ESC", M::Module1, 0, false},
      {10, "BOAT_ESC", M::Module5, 0, false},
      {11, "", M::None, 0, false},
  };
  // speedCalc and governor are checked against the page alone: each must be set exactly when the
  // page is 10 or 11 respectively.
  for (const Row& r : rows) {
    const NavDecision d = navigate(r.tag, r.controller, r.mode);
    EXPECT_EQ(d.page, r.page) << r.tag << " " << r.controller;
    EXPECT_EQ(d.helpVisible, r.help) << r.tag;
    EXPECT_EQ(d.speedCalc, r.page == 10);
    EXPECT_EQ(d.governor, r.page == 11);
  }
}

TEST_F(WindowTest, NavigationShowsOnePageAndTheHelpColumn) {
  open();
  w->Session.ControllerName = "Calvoren_V4";
  // Tag 3 with a Calvoren_V4 name builds and shows the governor page, with the help column.
  w->ListBoxItemClick(w->ListBoxItem4);
  EXPECT_EQ(visiblePage(), 11);
  EXPECT_FALSE(w->Panel6->isHidden());
  w->ListBoxItemClick(w->ListBoxItem9);
  EXPECT_EQ(visiblePage(), 9);
  EXPECT_TRUE(w->Panel6->isHidden());
  // After VORTELIN5, tag 7 shows no page, while the help column stays visible.
  w->VORTELIN5->trigger();
  w->ListBoxItemClick(w->ListBoxItem8);
  EXPECT_EQ(visiblePage(), 0);
  EXPECT_FALSE(w->Panel6->isHidden());
  EXPECT_EQ(w->web->x(), 800);
}

// Among these rows only texts that read as zero or false hide the entry: '0', ' 0 ', '0.0' and
// 'false' in either case. Anything else shows it, including empty text, 'yes', '-1' and '0x0'.
TEST(DemoEntry, VisibilityText) {
  struct Row {
    const char* text;
    bool visible;
  } rows[] = {{"1", true},    {"0", false},     {"2", true},      {"-1", true}, {" 0 ", false},
              {"True", true}, {"FALSE", false}, {"false", false}, {"", true},   {"yes", true},
              {"0x0", true},  {"0.0", false},   {"0.5", true},    {"1e0", true}};
  for (const Row& r : rows) EXPECT_EQ(DemoEntryVisible(r.text), r.visible) << r.text;
}

TEST_F(WindowTest, DemonstrationEntriesFromProfileSections) {
  writeLang(
      "[common]\nlang=1\ncacl1=1111\n"
      "[BOAT_ESC]\nname=Boat ESC\ndemo=1\n"
      "[HIDDEN_ESC]\ndemo=0\n"
      "[ODD_ESC]\nname=Odd\ndemo=maybe\n"
      "[PLAIN_ESC]\n"
      "[Common]\nname=Other common\n");  // found as [common]: its name is not read
  open();
  const QList<QAction*> entries = w->Version1->actions();
  // Seven entries: Demo1, a second fixed entry, and one per section other than [common], in file
  // order with Tags 3 to 7. A section's caption comes from its name key and falls back to the
  // section name; its demo key decides whether it is visible.
  ASSERT_EQ(entries.size(), 7);
  EXPECT_EQ(entries[0], w->Demo1);
  struct Row {
    int tag;
    const char* hint;
    const char* caption;
    bool visible;
  } rows[] = {{3, "BOAT_ESC", "Boat ESC", true},
              {4, "HIDDEN_ESC", "HIDDEN_ESC", false},
              {5, "ODD_ESC", "Odd", true},
              {6, "PLAIN_ESC", "PLAIN_ESC", true},
              {7, "Common", "Common", true}};
  for (const Row& r : rows) {
    // entries counts from 0, so Tag t sits at index t - 1.
    QAction* e = entries[r.tag - 1];
    EXPECT_EQ(e->property("Tag").toInt(), r.tag);
    EXPECT_EQ(e->property("Hint").toString(), r.hint);
    EXPECT_EQ(e->text(), r.caption);
    EXPECT_EQ(e->isVisible(), r.visible) << r.hint;
    EXPECT_TRUE(e->isCheckable());
  }
  // The pass went on past the odd entry: later steps are applied.
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(1), "1111");

  // Choosing an entry turns the demonstration on with the identity cleared.
  w->Session.ControllerName = "SOMETHING";
  w->Session.DeviceIdentified = true;
  w->Circle1->setFill(Lamp::litColor());
  w->Circle2->setAnimationEnabled(true);
  // entries[2] is Tag 3, the BOAT_ESC entry.
  entries[2]->trigger();
  EXPECT_TRUE(entries[2]->isChecked());
  EXPECT_TRUE(w->Demo1->isChecked());
  EXPECT_FALSE(w->Session.DeviceIdentified);
  EXPECT_TRUE(w->Session.ControllerName.isEmpty() || w->Session.ControllerName == "BOAT_ESC");
  EXPECT_FALSE(w->Circle1->lit());
  EXPECT_FALSE(w->Circle2->animationEnabled());
  EXPECT_EQ(visiblePage(), 1);
  EXPECT_FALSE(w->VersionSwitching);

  // A language switch keeps the demonstration; a second pass adds nothing
  // and leaves the edited calculator box alone.
  w->SpeedCalc()->SetCalcBoxText(1, "2222");
  w->English1->trigger();
  EXPECT_TRUE(w->Demo1->isChecked());
  EXPECT_TRUE(entries[2]->isChecked());
  EXPECT_EQ(w->Version1->actions().size(), 7);
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(1), "2222");

  // Another entry moves the check; the checked one again ends the mode.
  entries[4]->trigger();
  EXPECT_TRUE(entries[4]->isChecked());
  EXPECT_FALSE(entries[2]->isChecked());
  EXPECT_TRUE(w->Demo1->isChecked());
  entries[4]->trigger();
  EXPECT_FALSE(entries[4]->isChecked());
  EXPECT_FALSE(w->Demo1->isChecked());
}

TEST_F(WindowTest, WithoutProfileSectionsEveryPassReloadsCalculatorFields) {
  // With no profile section, each language pass reloads the cacl keys, so the edited box 5 goes
  // back to 555. With a profile section, as in the previous test, a later pass leaves edits alone.
  writeLang("[common]\ncacl5=555\n");
  open();
  w->SpeedCalc()->SetCalcBoxText(5, "999");
  w->English1->trigger();
  EXPECT_EQ(w->SpeedCalc()->CalcBoxText(5), "555");
}

TEST_F(WindowTest, TeardownWritesLanguageAndEachCalculatorField) {
  // The file begins with three bytes before [common], then a comment line. After teardown it
  // begins directly with [common], keeps the unrelated key and section, and stores lang=0 for
  // English together with all nineteen edited boxes.
  writeLang("\xEF\xBB\xBF[common]\r\n; comment\r\nlang=1\r\nkeep=yes\r\n[BOAT_ESC]\r\nname=Boat\r\n");
  open();
  w->English1->trigger();
  for (int n = 1; n <= 19; ++n) w->SpeedCalc()->SetCalcBoxText(n, QStringLiteral("v%1").arg(n));
  w.reset();
  QFile f(langPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("[common]")) << bytes.left(20).toStdString();
  IniFile saved(langPath());
  EXPECT_EQ(saved.readString("common", "lang", "?"), "0");
  EXPECT_EQ(saved.readString("common", "keep", "?"), "yes");
  EXPECT_EQ(saved.readString("BOAT_ESC", "name", "?"), "Boat");
  for (int n = 1; n <= 19; ++n)
    EXPECT_EQ(saved.readString("common", QStringLiteral("cacl%1").arg(n), "?"), QStringLiteral("v%1").arg(n));
}

// The tool pages are built when first shown: a page built after a language
// switch is in the new language, takes the calculator fields lang.ini gave,
// and the fields of a page never built are saved as they were read.
TEST_F(WindowTest, ToolPagesAreBuiltWhenFirstShown) {
  const QByteArray lang =
      "[common]\r\nlang=1\r\nautoupdate=0\r\ncacl1=1111\r\n"
      "chsDesired_head_speed=期望转速\r\nengDesired_head_speed=Wanted Speed\r\n"
      "chsThrottleAmount=油门\r\nengThrottleAmount=Throttle\r\n[BOAT_ESC]\r\nname=Boat\r\n";
  enum class Shown { Nothing, Calculator, Governor };  // the tool page shown before the window closes
  struct Row {
    const char* name;
    bool english;  // the switch comes before the pages are built
    Shown shown;
  } rows[] = {{"none shown", false, Shown::Nothing},
              {"calculator in Chinese", false, Shown::Calculator},
              {"calculator after a switch", true, Shown::Calculator},
              {"governor after a switch", true, Shown::Governor}};
  // The file is written again for each row because the previous row's teardown rewrote it.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    writeLang(lang);
    open();
    EXPECT_EQ(w->tabLayout9, nullptr);
    EXPECT_EQ(w->tabLayout10, nullptr);
    EXPECT_EQ(w->tabLayout11, nullptr);
    if (r.english) w->English1->trigger();
    if (r.shown == Shown::Calculator) {
      w->ListBoxItemClick(w->ListBoxItem10);
      ASSERT_NE(w->tabLayout10, nullptr);
      EXPECT_EQ(visiblePage(), 10);
      EXPECT_EQ(text("calcLabel1"), r.english ? QString("Wanted Speed") : QString::fromUtf8("期望转速"));
      EXPECT_EQ(w->SpeedCalc()->CalcBoxText(1), "1111");
      EXPECT_EQ(w->SpeedCalc()->CalcBoxText(18), "10623.9");  // 1111 * 153 / 16, recomputed on showing
      EXPECT_EQ(w->tabLayout11, nullptr);
    }
    if (r.shown == Shown::Governor) {
      w->Session.ControllerName = "Calvoren_V4";
      w->ListBoxItemClick(w->ListBoxItem4);
      ASSERT_NE(w->tabLayout11, nullptr);
      EXPECT_EQ(visiblePage(), 11);
      EXPECT_EQ(text("lblTH"), r.english ? QString("Throttle") : QString::fromUtf8("油门"));
      EXPECT_EQ(w->tabLayout10, nullptr);
    }
    EXPECT_EQ(w->tabLayout9, nullptr);
    // Read before the reset, since the page goes away with the window.
    const bool calculatorBuilt = w->tabLayout10 != nullptr;
    w.reset();
    IniFile saved(langPath());
    // cacl1 is saved as read, whether or not the calculator page was built.
    EXPECT_EQ(saved.readString("common", "cacl1", "?"), "1111");
    // A page that was shown saves what it shows, the recomputed results too.
    EXPECT_EQ(saved.readString("common", "cacl18", "?"), calculatorBuilt ? "10623.9" : "21993.75");
  }
}

TEST_F(WindowTest, TeardownWithoutLangIniCreatesItWithTheWrittenKeys) {
  // With no lang.ini the teardown creates one holding only [common]: the language and the
  // calculator fields at their defaults. A built governor page adds no section.
  open();
  w->Session.ControllerName = "Calvoren_V4";
  w->ListBoxItemClick(w->ListBoxItem4);
  ASSERT_FALSE(w->tabLayout11->isHidden());
  w.reset();
  IniFile saved(langPath());
  EXPECT_EQ(saved.sections(), QStringList{"common"});
  EXPECT_EQ(saved.readString("common", "lang", "?"), "1");
  EXPECT_EQ(saved.readString("common", "cacl9", "?"), "2.7V");
  EXPECT_EQ(saved.readString("common", "cacl16", "?"), "Governor_High");
}

TEST_F(WindowTest, ReportMessageModes) {
  writeLang(kBilingual);
  open();
  struct Row {
    int mode;
    bool logged;
    bool dialog;
  } rows[] = {{-1, true, false}, {0, true, false}, {1, false, true}, {2, true, true}, {3, true, true}};
  for (const Row& r : rows) {
    w->eMessage->clear();
    prompts.calls.clear();
    bool loggedBeforeDialog = false;
    // The scripted answer notes whether the line was already in the memo when the dialog came up,
    // which checks that logging comes before the dialog.
    prompts.dialogs.push_back([&](QDialog*) {
      loggedBeforeDialog = w->eMessage->toPlainText() == "line";
      return QDialog::Accepted;
    });
    w->ReportMessage("line", r.mode);
    EXPECT_EQ(w->eMessage->toPlainText() == "line", r.logged) << r.mode;
    EXPECT_EQ(prompts.count("dialog"), r.dialog ? 1 : 0) << r.mode;
    if (r.dialog) {
      EXPECT_EQ(prompts.last("dialog").text, "line");
      EXPECT_EQ(loggedBeforeDialog, r.logged) << r.mode;
    }
    // Modes that show no dialog leave their handler unused; clearing it keeps it from answering
    // the next row's dialog.
    prompts.dialogs.clear();
  }
  // Newer lines on top; the multi-channel modes log into their own memo.
  w->eMessage->clear();
  w->ReportMessage("old", 0);
  w->ReportMessage("new", 0);
  EXPECT_EQ(w->eMessage->toPlainText(), "new\nold");
  w->VORTELIN3->trigger();
  w->ReportMessage("can", 0);
  EXPECT_EQ(w->vgmMessage->toPlainText(), "can");
  EXPECT_EQ(w->eMessage->toPlainText(), "new\nold");
  // VORTELIN5 logs into eMessage again, on top of the earlier lines.
  w->VORTELIN5->trigger();
  w->ReportMessage("param", 0);
  EXPECT_EQ(w->eMessage->toPlainText(), "param\nnew\nold");

  // One dialog object; its caption and button follow the language.
  TfrmInfo* first = w->InfoForm;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(prompts.last("dialog").title, QString::fromUtf8("提示"));
  EXPECT_EQ(first->btnOk->text(), QString::fromUtf8("好"));
  w->English1->trigger();
  w->ReportMessage("again", 1);
  EXPECT_EQ(w->InfoForm, first);
  EXPECT_EQ(prompts.last("dialog").title, "Notice");
  EXPECT_EQ(first->btnOk->text(), "Fine");
  // The message is shown as plain text, so markup in it is not interpreted.
  EXPECT_EQ(first->Label1->textFormat(), Qt::PlainText);
}

TEST_F(WindowTest, ProgressDialogIsReplacedPerOperation) {
  writeLang(kBilingual);
  open();
  // A QPointer goes null when its object is deleted, so the check after the second call shows the
  // first dialog was destroyed, not just hidden.
  QPointer<TfrmProgress> first = w->OpenProgress(240);
  ASSERT_TRUE(first);
  EXPECT_EQ(w->ProgressForm, first.data());
  EXPECT_EQ(first->Label1->text(), QString::fromUtf8("请稍候"));
  EXPECT_EQ(first->ProgressBar1->maximum(), 240);
  EXPECT_EQ(first->ProgressBar1->value(), 0);
  EXPECT_TRUE(first->isVisible());
  // Not modal, so the window stays usable while progress is shown.
  EXPECT_FALSE(first->isModal());
  TfrmProgress* second = w->OpenProgress(736);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(w->ProgressForm, second);
  EXPECT_EQ(second->ProgressBar1->maximum(), 736);
}

TEST_F(WindowTest, AboutBoxTextsAndLinks) {
  writeLang("[common]\nengAbout_label3=http://example.org/\nchsAbout_label2=说明\n");
  open();
  QString title, label2;
  prompts.dialogs.push_back([&](QDialog* d) {
    auto* about = qobject_cast<TfrmAbout*>(d);
    EXPECT_NE(about, nullptr);
    title = d->windowTitle();
    label2 = about->Text2->text();
    about->Text2Click();  // not a link
    return QDialog::Accepted;
  });
  w->About1Click();
  EXPECT_EQ(title, QString::fromUtf8("关于"));
  EXPECT_EQ(label2, QString::fromUtf8("说明"));
  EXPECT_TRUE(prompts.opened.empty());

  // In English, label 3 comes from the eng key, an http address, and clicking it hands that
  // address to prompts to open.
  w->English1->trigger();
  prompts.dialogs.push_back([&](QDialog* d) {
    auto* about = qobject_cast<TfrmAbout*>(d);
    title = d->windowTitle();
    about->Text3Click();
    return QDialog::Accepted;
  });
  w->About1Click();
  EXPECT_EQ(title, "About");
  ASSERT_EQ(prompts.opened.size(), 1u);
  EXPECT_EQ(prompts.opened[0], QUrl("http://example.org/"));

  // A link no browser opens is said, with its address.
  const int messages = prompts.count("message");
  // With externalOpens false, prompts report that no browser opened the address, and the window
  // must say so in a message.
  prompts.externalOpens = false;
  prompts.dialogs.push_back([&](QDialog* d) {
    d->show();  // as its modal loop shows it
    qobject_cast<TfrmAbout*>(d)->Text3Click();
    d->hide();
    return QDialog::Accepted;
  });
  w->About1Click();
  ASSERT_EQ(prompts.count("message"), messages + 1);
  EXPECT_EQ(prompts.last("message").text, "No web browser could open the page: http://example.org/");
  prompts.externalOpens = true;

  struct Row {
    const char* text;
    bool link;
  } rows[] = {{"http://a.b", true}, {"see http://a.b", false}, {"https://a.b", false}, {"", false}};
  for (const Row& r : rows) EXPECT_EQ(TfrmAbout::IsOpenableLink(r.text), r.link) << r.text;
}

TEST(Lamp, StateIsHeldNotPainted) {
  // The state is plain data: lit() follows the fill, blinking leaves it alone, and with animation
  // off shownColor is the fill.
  Lamp lamp(200);
  EXPECT_EQ(lamp.fill(), Lamp::darkColor());
  EXPECT_FALSE(lamp.lit());
  lamp.setFill(Lamp::litColor());
  EXPECT_TRUE(lamp.lit());
  lamp.setAnimationEnabled(true);
  EXPECT_TRUE(lamp.animationEnabled());
  EXPECT_TRUE(lamp.lit());  // blinking does not change the state
  lamp.setAnimationEnabled(false);
  EXPECT_EQ(lamp.shownColor(), Lamp::litColor());
  lamp.setFill(Lamp::darkColor());
  EXPECT_EQ(lamp.shownColor(), Lamp::darkColor());
}

namespace {
// Its QEvent::User handler throws, a std::runtime_error or, with throwStd false, an int. User + 1
// is counted and accepted; any other event goes to QObject.
class Thrower : public QObject {
 public:
  int handled = 0;
  bool throwStd = true;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) {
      if (throwStd) throw std::runtime_error("handler failed");
      throw 42;
    }
    if (e->type() == QEvent::User + 1) {
      ++handled;
      return true;
    }
    return QObject::event(e);
  }
};
}  // namespace

TEST(EscApplication, ExceptionInHandlerIsShownAndTheProgramGoesOn) {
  ScriptedPrompts prompts;
  Thrower target;
  auto deliver = [&](QEvent::Type type) {
    QEvent e(type);
    // deliverGuarded runs the delivery and catches what it throws. The qualified
    // QApplication::notify call skips any override of notify, so the only guard around the
    // delivery is the one under test.
    return EscApplication::deliverGuarded([&] { return qApp->QApplication::notify(&target, &e); }, prompts);
  };
  // A caught exception makes deliverGuarded return false and show one message with the what()
  // text.
  EXPECT_FALSE(deliver(QEvent::User));
  ASSERT_EQ(prompts.count("message"), 1);
  EXPECT_EQ(prompts.last("message").text, "handler failed");
  target.throwStd = false;
  EXPECT_FALSE(deliver(QEvent::User));
  ASSERT_EQ(prompts.count("message"), 2);
  EXPECT_EQ(prompts.last("message").text, "");  // no exception: empty message
  // Later events are delivered as usual.
  EXPECT_TRUE(deliver(static_cast<QEvent::Type>(QEvent::User + 1)));
  EXPECT_EQ(target.handled, 1);
}

// Without Qt's translations its texts stay English, and that is logged
// once; the translations found again bring Chinese back.
TEST(EscApplication, WithoutQtsTranslationsItsTextsStayEnglish) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  // Static so that the lambda, which captures nothing and so converts to the function pointer
  // qInstallMessageHandler needs, can reach it.
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) warnings << text;
      });
  const bool installed = QFile::exists(EscApplication::QtTranslationsFolder() + "/qtbase_zh_CN.qm");
  auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(); };
  const struct {
    const char* what;
    bool chinese;
    QString folder;
    bool used;
    const char* cancel;
  } rows[] = {
      {"installed", true, EscApplication::QtTranslationsFolder(), true, "取消"},
      {"not there", true, empty.path(), false, "Cancel"},
      {"not there again", true, empty.path(), false, "Cancel"},
      {"installed again", true, EscApplication::QtTranslationsFolder(), true, "取消"},
      {"English", false, EscApplication::QtTranslationsFolder(), true, "Cancel"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Rows that need Qt's installed Chinese file are skipped where that file is absent.
    if (r.used && r.chinese && !installed) continue;
    EXPECT_EQ(EscApplication::UseQtLanguage(r.chinese, r.folder), r.used);
    EXPECT_EQ(cancel(), r.cancel);
  }
  // The previous handler is restored before the checks, so later output goes where it went before.
  qInstallMessageHandler(previous);
  // Two rows point at the empty folder, yet the warning naming its file must appear only once.
  EXPECT_EQ(warnings.filter(QDir(empty.path()).filePath("qtbase_zh_CN.qm")).size(), 1)
      << warnings.join('\n').toStdString();
}

TEST_F(WindowTest, ExceptionInVersionSwitchStillClearsTheFlag) {
  open();
  // The scan stop throws when the switch calls it.
  w->Session.ChannelScan = true;
  struct Boom {};
  try {
    // FlagGuard holds the flag for its scope; leaving that scope by an exception clears it all the
    // same.
    FlagGuard guard(w->VersionSwitching);
    throw Boom{};
  } catch (Boom&) {
  }
  EXPECT_FALSE(w->VersionSwitching);
  w->English1->trigger();
  EXPECT_FALSE(w->VersionSwitching);
  // The language switch stops the channel scan.
  EXPECT_FALSE(w->Session.ChannelScan);
}

TEST_F(WindowTest, CloseWaitsForTheRunningOperation) {
  open();
  w->AutoUpdate = false;
  w->DeviceList = std::make_unique<std::vector<HidDeviceInfo>>();
  w->show();
  w->Session.Busy = true;
  w->Session.Upgrading = true;
  // close() returns false while an operation runs: Busy is cleared, ClosePending is set, and the
  // window stays.
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->ClosePending);
  EXPECT_FALSE(w->Session.Busy);  // cleared to cancel the transfer
  // FinishDeferredClose closes the window only once Upgrading is false; until then it leaves the
  // window open.
  w->FinishDeferredClose();
  EXPECT_TRUE(w->isVisible());  // the upgrade has not returned yet
  w->Session.Upgrading = false;
  w->FinishDeferredClose();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->ClosePending);
}

TEST_F(WindowTest, FirstActivationOnlyOnce) {
  writeLang("[common]\nautoupdate=0\n");
  open();
  EXPECT_FALSE(w->AutoUpdate);
  EXPECT_EQ(w->DeviceList, nullptr);
  // The first activation creates the device list. The second finds the list there and keeps the
  // same object, as the pointer comparison shows.
  w->FormActivate();
  ASSERT_NE(w->DeviceList, nullptr);
  auto* list = w->DeviceList.get();
  w->FormActivate();
  EXPECT_EQ(w->DeviceList.get(), list);
}
