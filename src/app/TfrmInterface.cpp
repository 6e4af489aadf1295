/*
 * Builds the main window and the tool pages it makes on demand. The constructor publishes itself
 * as frmInterface and opens lang.ini. BuildWindow then places every region by fixed coordinates
 * derived from the constants below, and BuildMenus fills the menu bar. Only after both have run
 * can the firmware boxes be tagged for help, the timers be started and FormCreate run. Recorder(),
 * SpeedCalc() and Governor() each create their page inside Panel3 on first call and pass it to
 * ApplyControlTexts, so a page built late still gets its lang.ini texts. CalcFieldValue serves the
 * speed calculator's fields from the held lang.ini values until that page exists.
 */
#include "app/TfrmInterface.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>

#include "app/HelpBrowser.h"
#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/NavList.h"
#include "app/Prompts.h"
#include "app/WindowTexts.h"
#include "app/WindowWidgets.h"
#include "device/ChannelPage.h"
#include "device/OperationGuard.h"
#include "params/ItemControls.h"
#include "tools/GovernorPage.h"
#include "tools/PageWidgets.h"
#include "tools/RecorderPage.h"
#include "tools/SpeedCalcPage.h"
#include "tools/UpdateFlow.h"

TfrmInterface* frmInterface = nullptr;

namespace {
// Window geometry: a fixed client area with the navigation column on the
// left, the pages in the middle with the two groups below them, and the
// help column laid over the right part of the pages.
constexpr int kClientWidth = 762;
// Also the height of Panel1; the pages take 524 of it and Panel4 the remaining 621 - 524 = 97
// pixels.
constexpr int kClientHeight = 621;
constexpr int kNavWidth = 136;
constexpr int kPagesLeft = 138;
constexpr int kPagesHeight = 524;
constexpr int kHelpLeft = 543;
// 762 - 543 = 219 pixels; Panel2 sits inside it at left 4 with width 215, filling it exactly.
// kNarrowWidth below is 543 - 138 - 4 = 401.
constexpr int kHelpWidth = kClientWidth - kHelpLeft;
// Width of a page's content that the help column leaves free.
constexpr int kNarrowWidth = kHelpLeft - kPagesLeft - 4;

// Read-only and unwrapped, so each entry stays on one line and long ones scroll sideways; a caller
// wanting wrapping changes the mode afterwards, as BuildMultiChannelPage does for its log.
QPlainTextEdit* makeLog(const char* name, QWidget* parent) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(name);
  m->setReadOnly(true);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  return m;
}

// Every page starts hidden, so none covers another in Panel3 until one is shown.
QWidget* makePage(const char* name, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(name);
  page->hide();
  return page;
}

// The part of a page that stays clear of the help column.
QWidget* narrowArea(QWidget* page) {
  auto* area = new QWidget(page);
  // Page x 0 lies at scene x 138, so the area ends at 138 + 401 = 539, four pixels left of the
  // help column at 543.
  area->setGeometry(0, 0, kNarrowWidth, kPagesHeight);
  return area;
}

// The text starts empty (the style entries set theirs right after). Tag defaults to 0; the
// language entries get 2 and 1.
QAction* makeAction(const char* name, QMenu* menu, int tag = 0) {
  QAction* a = menu->addAction(QString());
  a->setObjectName(name);
  a->setProperty("Tag", tag);
  return a;
}

QMenu* makeMenu(const char* name, QWidget* parent) {
  auto* m = new QMenu(parent);
  m->setObjectName(name);
  return m;
}
}  // namespace

TfrmInterface::TfrmInterface(const WindowEnv& env, QWidget* parent) : QMainWindow(parent), Env(env) {
  // Assigned before anything is built, so the global already points at this window while the rest
  // of construction runs.
  frmInterface = this;
  setObjectName("frmInterface");
  OpenLangIni();
  BuildWindow();
  BuildMenus();
  // The fixed boxes of the firmware page show their help through the same
  // focus handler as the item widgets.
  const std::pair<QWidget*, int> helpBoxes[] = {
      {eController, 100}, {eHardware, 101}, {eFirmware, 102}, {cbFirmware, 103}};
  // Must follow BuildWindow: the four boxes are null until BuildFirmwarePage has made them.
  for (const auto& [box, tag] : helpBoxes) {
    box->setProperty("Tag", tag);
    ItemEventFilter::attach(box, this, ItemEventFilter::Focus);
  }
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Every 100 ms Timer1 calls Timer1Timer, starting right away; ttMyThread is only created here,
  // with no interval and not started.
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
  ttMyThread = new QTimer(this);
  ttMyThread->setObjectName("ttMyThread");
  closeRetry_ = new QTimer(this);
  // Not started here; once started it calls FinishDeferredClose every 50 ms.
  closeRetry_->setInterval(50);
  connect(closeRetry_, &QTimer::timeout, this, [this] { FinishDeferredClose(); });
  MakeUpdateFlow();
  // Runs last, with every widget, menu, timer and the update flow already in place.
  FormCreate();
}

void TfrmInterface::BuildWindow() {
  // CustomizeWindowHint drops the default decorations and no maximize hint is given, so the title
  // bar offers no maximize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  ControlsScene = new QWidget(this);
  ControlsScene->setObjectName("ControlsScene");
  ControlsScene->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(ControlsScene);
  // With the central widget fixed at 762 x 621, this fixes the whole window to that plus the menu
  // and status bars, so it cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // Left: navigation.
  Panel1 = new QFrame(ControlsScene);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(0, 0, kNavWidth, kClientHeight);
  ListBox1 = new NavListBox("ListBox1", Panel1);
  // Four-pixel margins inside Panel1: 136 - 6 = 130 wide and 621 - 8 = 613 tall.
  ListBox1->setGeometry(4, 4, kNavWidth - 6, kClientHeight - 8);
  ListBox2 = new NavListBox("ListBox2", Panel1);
  ListBox2->hide();
  NavItem** items[] = {&ListBoxItem1, &ListBoxItem2,  &ListBoxItem3, &ListBoxItem4,
                       &ListBoxItem5, &ListBoxItem6,  &ListBoxItem7, &ListBoxItem8,
                       &ListBoxItem9, &ListBoxItem10, &ListBoxItem11};
  QLabel** images[] = {&tabImage1, &tabImage2, &tabImage3, &tabImage4,  &tabImage5, &tabImage6,
                       &tabImage7, &tabImage8, &tabImage9, &tabImage10, &tabImage11};
  QLabel** labels[] = {&tabLabel1, &tabLabel2, &tabLabel3, &tabLabel4,  &tabLabel5, &tabLabel6,
                       &tabLabel7, &tabLabel8, &tabLabel9, &tabLabel10, &tabLabel11};
  // The three pointer arrays line up by index, so loop pass i fills the fields numbered i + 1
  // (e.g. i = 4 sets ListBoxItem5, tabImage5 and tabLabel5), and the NavItem is constructed with i
  // itself.
  for (int i = 0; i < 11; ++i) {
    auto* item = new NavItem(QStringLiteral("ListBoxItem%1").arg(i + 1), i);
    item->image()->setObjectName(QStringLiteral("tabImage%1").arg(i + 1));
    item->label()->setObjectName(QStringLiteral("tabLabel%1").arg(i + 1));
    *items[i] = item;
    *images[i] = item->image();
    *labels[i] = item->label();
    // Until the pages are built for a device, only the first page is offered.
    (i == 0 ? ListBox1 : ListBox2)->addItem(item);
  }
  // Only ListBox1 is connected; items held in the hidden ListBox2 take no clicks there.
  connect(ListBox1, &NavListBox::itemClicked, this, [this](NavItem* item) { ListBoxItemClick(item); });

  // Centre: pages.
  Panel3 = new FillPanel(ControlsScene);
  Panel3->setObjectName("Panel3");
  // From x 138 to the client's right edge: 762 - 138 = 624 wide, so the pages run under the help
  // column that starts at 543.
  Panel3->setGeometry(kPagesLeft, 0, kClientWidth - kPagesLeft, kPagesHeight);
  tabLayout1 = makePage("tabLayout1", Panel3);
  imgLogo = page_widgets::label("imgLogo", tabLayout1);
  // The logo is not kept to the narrow area: 16 + 589 = 605 of Panel3's 624 pixels, so it reaches
  // under the help column.
  imgLogo->setGeometry(16, 16, 589, 427);
  imgLogo->setScaledContents(true);
  QWidget** params[] = {&tabLayout2, &tabLayout3, &tabLayout4, &tabLayout5, &tabLayout6, &tabLayout7};
  for (int i = 0; i < 6; ++i)
    *params[i] = makePage(QStringLiteral("tabLayout%1").arg(i + 2).toLatin1().constData(), Panel3);
  // tabLayout9 to tabLayout11 are not made here; Recorder(), SpeedCalc() and Governor() create
  // them on first call.
  tabLayout8 = BuildFirmwarePage();
  tabLayout12 = BuildMultiChannelPage();
  Channel = new ChannelPage(Panel3);
  tabLayout13 = Channel;
  // The channel page's own Read and Write buttons reach the window's handlers through these
  // signals.
  connect(Channel, &ChannelPage::readClicked, this, [this] { btnReadClick(); });
  connect(Channel, &ChannelPage::writeClicked, this, [this] { btnWriteClick(); });

  // Below the pages: connection and settings groups.
  Panel4 = new QFrame(ControlsScene);
  Panel4->setObjectName("Panel4");
  // x 138, y 524, 401 wide and 97 tall: the two groups stay under the narrow part of the pages,
  // clear of the help column.
  Panel4->setGeometry(kPagesLeft, kPagesHeight, kNarrowWidth, kClientHeight - kPagesHeight);
  auto* row = new QHBoxLayout(Panel4);
  row->setContentsMargins(2, 0, 2, 4);
  GroupBox1 = new QGroupBox(Panel4);
  GroupBox1->setObjectName("GroupBox1");
  auto* g1 = new QGridLayout(GroupBox1);
  g1->setContentsMargins(8, 4, 8, 6);
  g1->setVerticalSpacing(3);
  Circle1 = new Lamp(500, GroupBox1);
  Circle1->setObjectName("Circle1");
  Circle1->setFixedSize(16, 16);
  Circle2 = new Lamp(200, GroupBox1);
  Circle2->setObjectName("Circle2");
  Circle2->setFixedSize(16, 16);
  Label1 = page_widgets::label("Label1", GroupBox1);
  Label2 = page_widgets::label("Label2", GroupBox1);
  // Device-kind captions can be long ("ESC Speed Controller"): wrap them.
  Label1->setWordWrap(true);
  Label2->setWordWrap(true);
  btnConnect = page_widgets::button("btnConnect", GroupBox1);
  g1->addWidget(Circle1, 0, 0);
  g1->addWidget(Label1, 0, 1);
  g1->addWidget(Circle2, 1, 0);
  g1->addWidget(Label2, 1, 1);
  // btnConnect spans both lamp rows in column 2 and is centred vertically; column 1 takes the
  // spare width, so the captions get whatever the lamps and button leave.
  g1->addWidget(btnConnect, 0, 2, 2, 1, Qt::AlignVCenter);
  g1->setColumnStretch(1, 1);
  GroupBox2 = new QGroupBox(Panel4);
  GroupBox2->setObjectName("GroupBox2");
  auto* g2 = new QGridLayout(GroupBox2);
  g2->setContentsMargins(8, 4, 8, 6);
  g2->setVerticalSpacing(3);
  btnUpdate = page_widgets::button("btnUpdate", GroupBox2);
  btnDefault = page_widgets::button("btnDefault", GroupBox2);
  btnUpdate->setEnabled(false);
  btnDefault->setEnabled(false);
  Label9 = page_widgets::label("Label9", GroupBox2);
  Label10 = page_widgets::label("Label10", GroupBox2);
  Label9->hide();
  Label10->hide();
  g2->addWidget(btnUpdate, 0, 0);
  g2->addWidget(btnDefault, 0, 1);
  g2->addWidget(Label9, 1, 0);
  g2->addWidget(Label10, 1, 1);
  connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(); });
  connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
  connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
  // btnUpgrade lives on the firmware page, so this connect only works because BuildFirmwarePage
  // has already run above.
  connect(btnUpgrade, &QPushButton::clicked, this, [this] { btnUpgradeClick(); });
  // Stretch 5 to 4 shares Panel4's width between the connection group and the settings group.
  row->addWidget(GroupBox1, 5);
  row->addWidget(GroupBox2, 4);
  Label8 = page_widgets::label("Label8", ControlsScene);
  Label8->hide();

  // Right: help column over the pages.
  Panel6 = new QFrame(ControlsScene);
  Panel6->setObjectName("Panel6");
  // 8 + 602 = 610, leaving 11 pixels of the 621-pixel client height below the column.
  Panel6->setGeometry(kHelpLeft, 8, kHelpWidth, 602);
  Panel2 = new CalloutPanel(Panel6);
  Panel2->setObjectName("Panel2");
  Panel2->setGeometry(4, 6, 215, 590);
  auto* browser = new HelpBrowser(ControlsScene);
  web = browser;
  web->setObjectName("web");
  // The scene is 762 wide, so x 800 places the whole browser outside the visible area.
  web->setGeometry(800, 8, kHelpWidth, 602);
  // The refusal text is worked out when a link is followed, not here, so it follows the language
  // chosen at that moment.
  connect(browser, &HelpBrowser::externalLink, this, [this](const QUrl& url) {
    OpenInBrowser(url,
                  PairTextOf(LangIni.get(), ChineseChosen())("page_no_browser", "没有能打开该网页的浏览器：",
                                                             "No web browser could open the page:"));
  });

  DevListBox = new QListWidget(ControlsScene);
  DevListBox->setObjectName("DevListBox");
  DevListBox->hide();
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  setStatusBar(StatusBar1);
  Panel6->raise();
  // Raised last so the help column and the browser stay above every other child of ControlsScene,
  // Panel3's pages included, wherever they overlap.
  web->raise();
}

QWidget* TfrmInterface::BuildFirmwarePage() {
  QWidget* page = makePage("tabLayout8", Panel3);
  // The grid goes on the narrow area, not on the page, so the firmware widgets stay within the 401
  // pixels clear of the help column.
  auto* grid = new QGridLayout(narrowArea(page));
  grid->setContentsMargins(16, 16, 12, 12);
  grid->setVerticalSpacing(10);
  Label4 = page_widgets::label("Label4", page);
  Label5 = page_widgets::label("Label5", page);
  Label6 = page_widgets::label("Label6", page);
  Label7 = page_widgets::label("Label7", page);
  eController = page_widgets::edit("eController", page, true);
  eHardware = page_widgets::edit("eHardware", page, true);
  eFirmware = page_widgets::edit("eFirmware", page, true);
  cbFirmware = new QComboBox(page);
  cbFirmware->setObjectName("cbFirmware");
  btnUpgrade = page_widgets::button("btnUpgrade", page);
  lVersion = page_widgets::label("lVersion", page);
  Label3 = page_widgets::label("Label3", page);
  eMessage = makeLog("eMessage", page);
  for (QWidget* w :
       std::initializer_list<QWidget*>{eController, eHardware, eFirmware, cbFirmware, btnUpgrade})
    w->setEnabled(false);
  grid->addWidget(Label4, 0, 0);
  grid->addWidget(eController, 0, 1);
  grid->addWidget(Label5, 1, 0);
  grid->addWidget(eHardware, 1, 1);
  grid->addWidget(Label6, 2, 0);
  grid->addWidget(eFirmware, 2, 1);
  grid->addWidget(Label7, 3, 0);
  grid->addWidget(cbFirmware, 3, 1);
  grid->addWidget(lVersion, 4, 0);
  grid->addWidget(btnUpgrade, 4, 1, Qt::AlignRight);
  grid->addWidget(Label3, 5, 0, 1, 2);
  grid->addWidget(eMessage, 6, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  // Row 6, the log, takes all spare height and column 1 all spare width, so the captions in column
  // 0 keep their natural width.
  grid->setRowStretch(6, 1);
  // The widgets were made on the page; the layout moved them into the area.
  return page;
}

QWidget* TfrmInterface::BuildMultiChannelPage() {
  QWidget* page = makePage("tabLayout12", Panel3);
  auto* grid = new QGridLayout(narrowArea(page));
  grid->setContentsMargins(16, 16, 12, 12);
  grid->setVerticalSpacing(8);
  lbLabel4 = page_widgets::label("lbLabel4", page);
  lbLabel5 = page_widgets::label("lbLabel5", page);
  lbLabel6 = page_widgets::label("lbLabel6", page);
  lbLabel7 = page_widgets::label("lbLabel7", page);
  tbController = page_widgets::edit("tbController", page, true);
  tbHardware = page_widgets::edit("tbHardware", page, true);
  tbFirmware = page_widgets::edit("tbFirmware", page, true);
  scbFirmware = new QComboBox(page);
  scbFirmware->setObjectName("scbFirmware");
  btnUpgrade2 = page_widgets::button("btnUpgrade2", page);
  btnScan = page_widgets::button("btnScan", page);
  lbVersion = page_widgets::label("lbVersion", page);
  // btnScan is not in this list, so it is the one control of the page that starts enabled.
  for (QWidget* w :
       std::initializer_list<QWidget*>{tbController, tbHardware, tbFirmware, scbFirmware, btnUpgrade2})
    w->setEnabled(false);
  gbChannel = new QGroupBox(page);
  gbChannel->setObjectName("gbChannel");
  auto* boxes = new QGridLayout(gbChannel);
  boxes->setContentsMargins(8, 6, 8, 6);
  QCheckBox** channels[] = {&cbChannel1, &cbChannel2, &cbChannel3, &cbChannel4,
                            &cbChannel5, &cbChannel6, &cbChannel7, &cbChannel8};
  for (int i = 0; i < 8; ++i) {
    *channels[i] = new QCheckBox(gbChannel);
    (*channels[i])->setObjectName(QStringLiteral("cbChannel%1").arg(i + 1));
    // Two rows of four: i / 4 is the row and i % 4 the column, e.g. cbChannel6 (i = 5) lands at
    // row 1, column 1.
    boxes->addWidget(*channels[i], i / 4, i % 4);
  }
  lbLabel3 = page_widgets::label("lbLabel3", page);
  vgmMessage = makeLog("vgmMessage", page);
  // The multi-channel summary names every skipped channel in one line: it
  // wraps at the page's width instead of running past the log's edge.
  vgmMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  grid->addWidget(lbLabel4, 0, 0);
  grid->addWidget(tbController, 0, 1);
  grid->addWidget(lbLabel5, 1, 0);
  grid->addWidget(tbHardware, 1, 1);
  grid->addWidget(lbLabel6, 2, 0);
  grid->addWidget(tbFirmware, 2, 1);
  grid->addWidget(lbLabel7, 3, 0);
  grid->addWidget(scbFirmware, 3, 1);
  auto* buttons = new QHBoxLayout;
  // lbVersion takes the stretch, pushing btnScan and btnUpgrade2 to the right end of the row.
  buttons->addWidget(lbVersion, 1);
  buttons->addWidget(btnScan);
  buttons->addWidget(btnUpgrade2);
  grid->addLayout(buttons, 4, 0, 1, 2);
  grid->addWidget(gbChannel, 5, 0, 1, 2);
  grid->addWidget(lbLabel3, 6, 0, 1, 2);
  grid->addWidget(vgmMessage, 7, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(7, 1);
  connect(btnScan, &QPushButton::clicked, this, [this] { btnScanClick(); });
  connect(btnUpgrade2, &QPushButton::clicked, this, [this] { btnUpgrade2Click(); });
  return page;
}

void TfrmInterface::BuildMenus() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");

  File1 = makeMenu("File1", this);
  English1 = makeAction("English1", File1, 2);
  Chinese1 = makeAction("Chinese1", File1, 1);
  LanguageGroup = new QActionGroup(this);
  // At most one language entry is checked, and a checked entry can be unchecked, so the group may
  // also show none.
  LanguageGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (QAction* a : {English1, Chinese1}) {
    a->setCheckable(true);
    LanguageGroup->addAction(a);
    // Both entries go to VersionClick with the triggering action as sender.
    connect(a, &QAction::triggered, this, [this, a] { VersionClick(a); });
  }
  N1 = File1->addSeparator();
  N1->setObjectName("N1");
  Export1 = makeAction("Export1", File1);
  Import1 = makeAction("Import1", File1);
  Print1 = makeAction("Print1", File1);
  connect(Export1, &QAction::triggered, this, [this] { Export1Click(); });
  connect(Import1, &QAction::triggered, this, [this] { Import1Click(); });
  connect(Print1, &QAction::triggered, this, [this] { Print1Click(); });
  Style1 = makeMenu("Style1", File1);
  File1->addMenu(Style1);
  Style1->menuAction()->setVisible(false);
  QAction** styles[] = {&Default1, &Modern1, &Vista1, &AIR1, &Blend1, &Extreme1};
  const char* styleNames[] = {"Default1", "Modern1", "Vista1", "AIR1", "Blend1", "Extreme1"};
  const char* styleTexts[] = {"Default", "Modern", "Vista", "AIR", "Blend", "Extreme"};
  for (int i = 0; i < 6; ++i) {
    *styles[i] = makeAction(styleNames[i], Style1);
    (*styles[i])->setText(QString::fromLatin1(styleTexts[i]));
    connect(*styles[i], &QAction::triggered, this, [this] { StyleClick(); });
  }
  N2 = File1->addSeparator();
  N2->setObjectName("N2");
  Exit1 = makeAction("Exit1", File1);
  connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
  MainMenu1->addMenu(File1);

  Device1 = makeMenu("Device1", this);
  DeviceKindGroup = new QActionGroup(this);
  // Strictly exclusive: once one kind is checked, clicking it again keeps it checked, and checking
  // another clears it.
  DeviceKindGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  // One row per device-kind entry: where to store the action, its object name and the member
  // handler to call.
  struct Kind {
    QAction** action;
    const char* name;
    void (TfrmInterface::*handler)();
  };
  const Kind kinds[] = {
      {&ESCSpeedController1, "ESCSpeedController1", &TfrmInterface::ESCSpeedController1Click},
      {&MotorChecker1, "MotorChecker1", &TfrmInterface::MotorChecker1Click},
      {&LCDProgramCard1, "LCDProgramCard1", &TfrmInterface::LCDProgramCard1Click},
      {&VORTELIN1, "VORTELIN1", &TfrmInterface::VORTELIN1Click},
      {&VORTELIN2, "VORTELIN2", &TfrmInterface::VORTELIN2Click},
      {&VORTELIN3, "VORTELIN3", &TfrmInterface::VORTELIN3Click},
      {&VORTELIN4, "VORTELIN4", &TfrmInterface::VORTELIN4Click},
      {&VORTELIN5, "VORTELIN5", &TfrmInterface::VORTELIN5Click},
  };
  for (const Kind& k : kinds) {
    QAction* a = makeAction(k.name, Device1);
    a->setCheckable(true);
    DeviceKindGroup->addAction(a);
    auto handler = k.handler;
    // The member pointer is copied into the lambda so nothing refers to the kinds array, which
    // ends with BuildMenus.
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    *k.action = a;
  }
  // Needs all eight entries made first, since it sets their check marks.
  ShowDeviceMode();
  MotorChecker1->setVisible(false);
  // These entries stay in the exclusive group and stay connected; they are only hidden from the
  // menu.
  for (QAction* a : {VORTELIN1, VORTELIN2, VORTELIN3, VORTELIN4, VORTELIN5}) a->setVisible(false);
  MainMenu1->addMenu(Device1);

  Version1 = makeMenu("Version1", this);
  Demo1 = makeAction("Demo1", Version1);
  Demo1->setCheckable(true);
  Demo1->setVisible(false);
  N3 = Version1->addSeparator();
  N3->setObjectName("N3");
  N3->setVisible(false);
  VersionGroup = new QActionGroup(this);
  // The group starts with no actions here; Demo1 is not added to it.
  VersionGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  MainMenu1->addMenu(Version1);

  Help1 = makeMenu("Help1", this);
  Help2 = makeAction("Help2", Help1);
  // F1 reaches Help2Click from anywhere in the window through this shortcut.
  Help2->setShortcut(QKeySequence(Qt::Key_F1));
  Update1 = makeAction("Update1", Help1);
  DBUpdate = makeAction("DBUpdate", Help1);
  History1 = makeAction("History1", Help1);
  About1 = makeAction("About1", Help1);
  test1 = makeAction("test1", Help1);
  test1->setText("test");
  test1->setVisible(false);
  connect(Help2, &QAction::triggered, this, [this] { Help2Click(); });
  // The action, not this, is passed as sender, so these menu-started checks are not the silent
  // kind.
  connect(Update1, &QAction::triggered, this, [this] { Update1Click(Update1); });
  connect(DBUpdate, &QAction::triggered, this, [this] { DBUpdateClick(DBUpdate); });
  connect(History1, &QAction::triggered, this, [this] { History1Click(); });
  connect(About1, &QAction::triggered, this, [this] { About1Click(); });
  connect(test1, &QAction::triggered, this, [this] { test1Click(); });
  MainMenu1->addMenu(Help1);
}

void TfrmInterface::StyleClick() {}
void TfrmInterface::test1Click() {}

RecorderPage* TfrmInterface::Recorder() {
  // Built on the first call only; every later call returns the same page. The text lambda reads
  // LangIni and ChineseChosen each time it is called, so it follows a later language switch.
  if (!tabLayout9) {
    tabLayout9 = new RecorderPage(Panel3, Prompter(), Env.dataDir,
                                  [this](const char* base, const char* chinese, const char* english) {
                                    return PairTextOf(LangIni.get(), ChineseChosen())(base, chinese, english);
                                  });
    ApplyControlTexts(tabLayout9);
  }
  return tabLayout9;
}

SpeedCalcPage* TfrmInterface::SpeedCalc() {
  if (!tabLayout10) {
    // Sized to the narrow area, 401 x 524, so its content stays clear of the help column.
    tabLayout10 = new SpeedCalcPage(Panel3, QSize(kNarrowWidth, kPagesHeight));
    for (int n = 1; n <= 19; ++n) {
      // Field n lives in calcFields_[n - 1]; the held values are copied in only when lang.ini
      // supplied them, otherwise each box keeps the page's own initial text.
      if (calcFieldsRead_) tabLayout10->SetCalcBoxText(n, calcFields_[n - 1]);
      // The boxes show their help through the same focus handler as the
      // item widgets.
      if (QWidget* box = tabLayout10->CalcBox(n)) ItemEventFilter::attach(box, this, ItemEventFilter::Focus);
    }
    ApplyControlTexts(tabLayout10);
  }
  return tabLayout10;
}

GovernorPage* TfrmInterface::Governor() {
  if (!tabLayout11) {
    tabLayout11 = new GovernorPage(Panel3, [this](const QString& base, const QString& def) {
      // With no lang.ini open, def comes back unchanged; otherwise the key is LangKey(base) in
      // section "common" and def is passed as the default.
      return LangIni ? LangIni->readString(QStringLiteral("common"), LangKey(base), def) : def;
    });
    ApplyControlTexts(tabLayout11);
  }
  return tabLayout11;
}

QString TfrmInterface::CalcFieldValue(int n) {
  // Outside 1 to 19 the answer is empty and nothing is built.
  if (n < 1 || n > 19) return QString();
  // Before lang.ini gave the fields (a language pass that failed), they are
  // what the page shows when built.
  if (!tabLayout10 && calcFieldsRead_) return calcFields_[n - 1];
  // Otherwise the page is built if needed and its box is read: asking for field 5 before the page
  // exists, with no lang.ini values held, builds the page and returns box 5's text.
  return SpeedCalc()->CalcBoxText(n);
}
