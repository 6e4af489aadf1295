// The help column: help codes to texts, file lists of the help folder
// (pictures, pages, text files), the identity in page names, and a browser
// that never leaves the help folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <memory>

#include "app/HelpBrowser.h"
#include "app/HelpContent.h"
#include "app/IniFile.h"
#include "app/RegularFile.h"
#include "app/TfrmInterface.h"
#include "app/WindowWidgets.h"
#include "sim/ScriptedPrompts.h"

namespace {

// Makes any missing parent folders first, so a file can be written into a subfolder that does not
// exist yet. The QFile closes at the end of the scope, so the bytes are on disk before any read.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// Each picture is an 8 by 8 block of one colour, so a test can tell pictures apart by one pixel.
// The window test reads blue back from the top picture to know it is b.png.
void writePicture(const QString& path, QColor colour) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(colour);
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_TRUE(image.save(path));
}

// A data folder with a help folder beside a file that must stay out of reach.
class HelpFolderTest : public ::testing::Test {
 protected:
  // Builds the help folder: pictures in distinct colours, a text file with CRLF line ends, pages
  // ending in .htm, .html and a capital .HTM, and a .png that holds no picture. Two secret files
  // sit one level above it as targets that must stay unread.
  void SetUp() override {
    help = dir.filePath("help");
    writePicture(help + "/motor.png", Qt::red);
    writePicture(help + "/a.png", Qt::green);
    writePicture(help + "/b.png", Qt::blue);
    // The placeholder is part of the file's real name, so the row "[E].png;;" can show that a
    // picture name is taken as written, with no identity put in.
    writePicture(help + "/[E].png", Qt::yellow);
    writeFile(help + "/notes.txt", "first line\r\nsecond line\r\n");
    writeFile(help + "/BOAT_ESC.htm", "<p>boat page</p>");
    writeFile(help + "/one.html", "<p>one</p>");
    writeFile(help + "/two.html", "<p>two</p>");
    writeFile(help + "/x.HTM", "<p>capital</p>");
    writeFile(help + "/bad.png", "not a picture");
    writeFile(dir.filePath("secret.txt"), "do not show");
    writeFile(dir.filePath("secret.htm"), "<p>secret</p>");
    // The link sits inside the help folder but leads outside it; the rows expect nothing from
    // link.txt, so the check goes by where a link leads.
    QFile::link(dir.filePath("secret.txt"), help + "/link.txt");
  }
  // The canonical path is the form the plan's pictures and page are compared in. canonicalFilePath
  // gives an empty string for a file that does not exist, so only existing names are used here.
  QString inHelp(const QString& name) const { return QFileInfo(help + "/" + name).canonicalFilePath(); }
  // The path of a name that may not exist, made absolute, cleaned and in native separators. The
  // text a plan gives for a missing file is this path; for example, "missing.png" becomes
  // help/missing.png under the temporary folder.
  QString missing(const QString& name) const {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(help + "/" + name).absoluteFilePath()));
  }

  // Owns the temporary data folder and removes it when the fixture ends; help is its "help"
  // subfolder, set in SetUp.
  QTemporaryDir dir;
  QString help;
};

}  // namespace

TEST_F(HelpFolderTest, FileListsGiveTextsPicturesAndPages) {
  const HelpIdentity boat{"BOAT_ESC", "BT-200", "1.5"};
  struct Row {
    const char* help;
    HelpIdentity id;
    QStringList pictures;
    QString page;
    QString text;
  };
  // Items are split on ";;". In "notes.txt;;missing.png", the notes come through with CRLF turned
  // into "\n" and are followed by the missing file's path. In "one.html;;two.html;;", the later
  // page wins. "[E]_[H]_[F].htm" becomes BOAT_ESC_BT-200_1.5.htm. In the last row, an identity
  // with a slash drops only its own page, and notes.txt is still read.
  const Row rows[] = {
      {"An ordinary sentence.", boat, {}, {}, "An ordinary sentence."},
      {"motor.png;;", boat, {inHelp("motor.png")}, {}, {}},
      {"[E].htm;;", boat, {}, inHelp("BOAT_ESC.htm"), {}},
      {"notes.txt;;missing.png", boat, {}, {}, "first line\nsecond line\n" + missing("missing.png")},
      {"a.png;;b.png", boat, {inHelp("a.png"), inHelp("b.png")}, {}, {}},
      {"one.html;;two.html;;", boat, {}, inHelp("two.html"), {}},
      // The identity goes only into page names.
      {"[E].png;;", boat, {inHelp("[E].png")}, {}, {}},
      // The extension is compared exactly: ".HTM" is a text file.
      {"x.HTM;;", boat, {}, {}, "<p>capital</p>\n"},
      {"[E]_[H]_[F].htm;;", boat, {}, {}, missing("BOAT_ESC_BT-200_1.5.htm")},
      // Nothing outside the help folder, whatever names or identities say.
      {"../secret.txt;;", boat, {}, {}, {}},
      {"sub/../../secret.txt;;", boat, {}, {}, {}},
      {"link.txt;;", boat, {}, {}, {}},
      {"[E].htm;;", {"../secret", "", ""}, {}, {}, {}},
      {"[E].htm;;", {"/etc/passwd", "", ""}, {}, {}, {}},
      {"[E].htm;;", {"..", "", ""}, {}, {}, {}},
      {"[H].htm;;notes.txt;;", {"BOAT_ESC", "a/b", ""}, {}, {}, "first line\nsecond line\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.help);
    const HelpContent c = PlanHelp(QString::fromUtf8(r.help), help, r.id);
    EXPECT_EQ(c.pictures, r.pictures);
    EXPECT_EQ(c.page, r.page);
    EXPECT_EQ(c.text, r.text);
  }
  // Refusals are told (the caller logs them), a missing file is not.
  EXPECT_EQ(PlanHelp("../secret.txt;;", help, boat).problems.size(), 1);
  EXPECT_EQ(PlanHelp("[E].htm;;", help, {"../x", "", ""}).problems.size(), 1);
  EXPECT_TRUE(PlanHelp("missing.png;;", help, boat).problems.isEmpty());
}

// A FIFO would hang the window once opened, a device never ends, a huge
// file would freeze it: none is read, and the column says why.
TEST_F(HelpFolderTest, OnlyRegularFilesOfASaneSizeAreRead) {
  // One FIFO for each kind of item (text, picture, page), so every reading path meets one.
  for (const char* name : {"pipe.txt", "pipe.png", "pipe.html"})
    ASSERT_EQ(::mkfifo(QFile::encodeName(help + "/" + name).constData(), 0600), 0);
  // A link to an endless device; it also points outside the help folder.
  ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(help + "/zero.txt").constData()), 0);
  QFile huge(help + "/huge.txt");
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  // Resizing one byte past the limit makes the size large without writing data, so the file takes
  // almost no disk space.
  ASSERT_TRUE(huge.resize(kPickedFileMaxBytes + 1));  // sparse
  huge.close();
  // A refused file puts "name: reason" and a newline into the text, and the items after it are
  // still read. In the first row, notes.txt follows the pipe's line.
  const struct {
    const char* help;
    const char* text;
  } rows[] = {
      {"pipe.txt;;notes.txt;;", "pipe.txt: it is a named pipe (FIFO), not a file\nfirst line\nsecond line\n"},
      {"pipe.png;;", "pipe.png: it is a named pipe (FIFO), not a file\n"},
      {"pipe.html;;", "pipe.html: it is a named pipe (FIFO), not a file\n"},
      {"huge.txt;;", "huge.txt: it holds 64.0 MiB (67108865 bytes); files over 64 MiB are not read\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.help);
    const HelpContent c = PlanHelp(QString::fromUtf8(r.help), help, {"BOAT_ESC", "BT-200", "1.5"});
    EXPECT_TRUE(c.pictures.isEmpty());
    EXPECT_TRUE(c.page.isEmpty());
    EXPECT_EQ(c.text, r.text);
    // Each row has one refused file, so one problem is reported.
    EXPECT_EQ(c.problems.size(), 1);
  }
  // The link to a device lies outside the folder and is not followed either.
  EXPECT_TRUE(PlanHelp("zero.txt;;", help, {}).text.isEmpty());

  // Nor does the browser load one as a page or a picture of a page.
  HelpBrowser browser;
  // Without a root, the browser has no folder to keep its loads inside.
  browser.setRoot(help);
  EXPECT_FALSE(
      browser.loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(help + "/pipe.html")).isValid());
  EXPECT_FALSE(
      browser.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(help + "/pipe.png")).isValid());
  // A normal picture in the same folder still loads, so the refusals above come from the kind of
  // file, not from the folder.
  EXPECT_TRUE(
      browser.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(help + "/a.png")).isValid());
}

TEST(HelpIdentityText, OnlyPlainNames) {
  // Spaces, a plus sign and an empty name pass. Dots alone, slashes, backslashes, colons,
  // non-ASCII letters, tabs and percent escapes do not.
  for (const char* ok : {"BOAT_ESC", "VQ45-SD-01", "3.1.0", "AP H1+", ""})
    EXPECT_TRUE(SafeIdentityText(ok)) << ok;
  for (const char* bad : {"..", ".", "a/b", "a\\b", "x:y", "名字", "a\tb", "%2e%2e"})
    EXPECT_FALSE(SafeIdentityText(QString::fromUtf8(bad))) << bad;
}

TEST_F(HelpFolderTest, BrowserStaysInsideTheHelpFolder) {
  // One page holds every kind of link: one inside the folder, one climbing out of it, a web
  // address, an ftp address, and a picture reached through "..".
  writeFile(help + "/links.html",
            "<p><a href=\"two.html\">in</a> <a href=\"../secret.htm\">out</a> "
            "<a href=\"http://example.invalid/x\">web</a> <a href=\"ftp://example.invalid/\">ftp</a>"
            "<img src=\"../bad.png\"></p>");
  HelpBrowser browser;
  browser.setRoot(help);
  // A link is judged by where it leads: link.txt sits inside the folder, but its target does not.
  // Schemes other than local files are refused here, even qrc.
  EXPECT_TRUE(browser.allowed(QUrl::fromLocalFile(help + "/two.html")));
  EXPECT_FALSE(browser.allowed(QUrl::fromLocalFile(dir.filePath("secret.htm"))));
  EXPECT_FALSE(browser.allowed(QUrl::fromLocalFile(help + "/link.txt")));
  EXPECT_FALSE(browser.allowed(QUrl("http://example.invalid/help.html")));
  EXPECT_FALSE(browser.allowed(QUrl("qrc:/x.html")));

  // Nothing outside is even loaded as a resource of a page inside.
  EXPECT_FALSE(
      browser.loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(dir.filePath("secret.htm")))
          .isValid());
  // With a source set, relative addresses resolve against the help folder, so "../secret.txt"
  // points above it and is refused.
  browser.setSource(QUrl::fromLocalFile(help + "/links.html"));
  EXPECT_FALSE(browser.loadResource(QTextDocument::ImageResource, QUrl("../secret.txt")).isValid());
  EXPECT_TRUE(browser.loadResource(QTextDocument::HtmlResource, QUrl("two.html")).isValid());

  QList<QUrl> external;
  QObject::connect(&browser, &HelpBrowser::externalLink, [&](const QUrl& u) { external << u; });
  const QUrl start = browser.source();
  // A click that leads out of the folder, or to a scheme that is neither local nor http, changes
  // neither the page nor the list of outside links.
  emit browser.anchorClicked(QUrl("../secret.htm"));
  EXPECT_EQ(browser.source(), start);
  emit browser.anchorClicked(QUrl("ftp://example.invalid/"));
  EXPECT_EQ(browser.source(), start);
  EXPECT_TRUE(external.isEmpty());
  // Only the http link is handed on through externalLink, once, with its address unchanged.
  emit browser.anchorClicked(QUrl("http://example.invalid/x"));
  ASSERT_EQ(external.size(), 1);
  EXPECT_EQ(external[0], QUrl("http://example.invalid/x"));
  // A relative link inside the folder is followed and its page's text is shown.
  emit browser.anchorClicked(QUrl("two.html"));
  EXPECT_EQ(browser.source(), QUrl::fromLocalFile(help + "/two.html"));
  EXPECT_TRUE(browser.toPlainText().contains("two"));
}

// The start page waits until the browser comes into view, and a page set
// before then takes its place.
TEST_F(HelpFolderTest, StartPageIsReadOnlyWhenTheBrowserComesIntoView) {
  writeFile(help + "/start.html", "<p>start</p>");
  writeFile(help + "/other.html", "<p>other</p>");
  const QUrl start = QUrl::fromLocalFile(help + "/start.html");
  const QUrl other = QUrl::fromLocalFile(help + "/other.html");
  const struct {
    const char* name;
    bool otherFirst;
    QUrl shown;
  } rows[] = {{"start page", false, start}, {"a page set before", true, other}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    HelpBrowser browser;
    browser.setRoot(help);
    browser.setStartPage(start);
    // Setting the start page loads nothing yet; the source and the text stay empty until
    // loadStartPage.
    EXPECT_TRUE(browser.source().isEmpty());
    EXPECT_TRUE(browser.toPlainText().isEmpty());
    if (r.otherFirst) browser.setSource(other);
    // The start page is loaded only if no page was set before. In the second row, other.html
    // stays.
    browser.loadStartPage();
    EXPECT_EQ(browser.source(), r.shown);
    // Coming into view again keeps what it shows.
    if (!r.otherFirst) browser.setSource(other);
    // A second loadStartPage leaves the current page alone, even in the row that first showed the
    // start page.
    browser.loadStartPage();
    EXPECT_EQ(browser.source(), other);
  }
}

namespace {

// Builds the whole window over the fixture's folder. lang.ini's chs and eng keys give the texts
// for help codes 100 to 105, and the profile's items and site give those for codes 0, 1 and 99.
class HelpWindowTest : public HelpFolderTest {
 protected:
  void SetUp() override {
    HelpFolderTest::SetUp();
    // There is deliberately no Chinese key for the box version, so row 103 (Chinese, box) expects
    // an empty column.
    writeFile(dir.filePath("lang.ini"),
              "[common]\r\nlang=1\r\nautoupdate=0\r\n"
              "chsupgrade_controller_help=控制器\r\nengupgrade_controller_help=Controller\r\n"
              "chslcd_upgrade_controller_help=编程盒\r\nenglcd_upgrade_controller_help=Program box\r\n"
              "chsupgrade_version_help=版本\r\nenglcd_upgrade_version_help=Box version\r\n"
              "chscalc_help=计算器\r\nengcalc_help=motor.png;;\r\n"
              "chssetting_suggestion=建议\r\nengsetting_suggestion=[E].htm;;\r\n");
    // The installed versions: without them the start-up reports the file.
    QFile::copy(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml"), dir.filePath("version_control.xml"));
    WindowEnv env;
    env.dataDir = dir.path();
    env.prompts = &prompts;
    w = std::make_unique<TfrmInterface>(env);
    // Items 0 and 1 carry plain words in one language and file lists in the other, so one code
    // tests both paths.
    w->Session.Profile.items[0].chelp = QString::fromUtf8("电池");
    w->Session.Profile.items[0].ehelp = "Battery";
    w->Session.Profile.items[1].chelp = "notes.txt;;";
    w->Session.Profile.items[1].ehelp = "a.png;;b.png";
    w->Session.Profile.siteCHelp = QString::fromUtf8("模式");
    w->Session.Profile.siteEHelp = "one.html;;";
    // ControllerName is the identity that "[E]" in page names becomes. Code 105's "[E].htm"
    // therefore opens BOAT_ESC.htm.
    w->Session.ControllerName = "BOAT_ESC";
  }
  QWidget* layout() const { return w->Panel2->findChild<QWidget*>("helpLayout"); }
  // What the column shows: "text:...", "pictures:N", "page:name" or "".
  QString shown() const {
    QStringList parts;
    // The tests take an x of 543 as the browser being in view; 800 is where it stands when the
    // column shows no page.
    if (w->web->x() == 543) parts << "page:" + QFileInfo(w->web->source().toLocalFile()).fileName();
    QWidget* l = layout();
    if (!l) return "no layout";
    const auto pictures = l->findChildren<QLabel*>("helpPicture");
    if (!pictures.isEmpty()) parts << QString("pictures:%1").arg(pictures.size());
    if (auto* label = l->findChild<QLabel*>("helpText")) parts << "text:" + label->text();
    return parts.join(' ');
  }

  ScriptedPrompts prompts;
  std::unique_ptr<TfrmInterface> w;
};

}  // namespace

TEST_F(HelpWindowTest, HelpCodesInBothLanguagesAndDeviceKinds) {
  struct Row {
    int code;
    bool chinese;
    bool lcd;
    QString expect;
  };
  const Row rows[] = {
      {0, true, false, QString::fromUtf8("text:电池")},
      {0, false, false, "text:Battery"},
      {1, true, false, "text:first line\nsecond line\n"},
      {1, false, false, "pictures:2"},
      {99, true, false, QString::fromUtf8("text:模式")},
      {99, false, false, "page:one.html"},
      {100, true, false, QString::fromUtf8("text:控制器")},
      {100, false, false, "text:Controller"},
      {100, true, true, QString::fromUtf8("text:编程盒")},
      {100, false, true, "text:Program box"},
      {103, true, false, QString::fromUtf8("text:版本")},
      {103, true, true, ""},  // no Chinese box text: nothing
      {103, false, true, "text:Box version"},
      {101, false, false, ""},
      {104, true, true, QString::fromUtf8("text:计算器")},
      {104, false, false, "pictures:1"},
      {105, false, false, "page:BOAT_ESC.htm"},
      {105, true, false, QString::fromUtf8("text:建议")},
      {40, false, false, ""},
      {98, false, false, ""},
      {106, false, false, ""},
      {-1, false, false, ""},
  };
  for (const Row& r : rows) {
    // The trace names the code, the language and the device kind, since one code gives different
    // results across them.
    SCOPED_TRACE(testing::Message() << "code " << r.code << (r.chinese ? " chs" : " eng")
                                    << (r.lcd ? " lcd" : ""));
    (r.chinese ? w->Chinese1 : w->English1)->setChecked(true);
    // The device kind chooses between the controller keys and the lcd keys of lang.ini for codes
    // 100 and 103.
    w->Session.DeviceMode = r.lcd ? KindEntry::LCDProgramCard1 : KindEntry::ESCSpeedController1;
    w->ShowHelp(r.code);
    EXPECT_EQ(shown(), r.expect);
  }
}

TEST_F(HelpWindowTest, EveryCallReplacesThePanelAndHidesTheBrowser) {
  w->English1->setChecked(true);
  w->ShowHelp(99);
  EXPECT_EQ(w->web->x(), 543);
  QPointer<QWidget> before = layout();
  // Every ShowHelp call deletes the old layout widget (the QPointer goes null) and makes an empty
  // new one, inset by 20 on the left and 8 at top and bottom.
  w->ShowHelp(-1);
  EXPECT_EQ(w->web->x(), 800);
  EXPECT_TRUE(before.isNull());
  ASSERT_TRUE(layout());
  EXPECT_TRUE(layout()->children().isEmpty());
  EXPECT_EQ(layout()->geometry(), QRect(20, 8, w->Panel2->width() - 20, w->Panel2->height() - 16));
  // Pictures take the whole panel, the later one on top.
  w->ShowHelp(1);
  // Pictures get a wider area than text: inset by 14 on the left and 3 at the top, filling the
  // panel less 17 in width and 7 in height.
  EXPECT_EQ(layout()->geometry(), QRect(14, 3, w->Panel2->width() - 17, w->Panel2->height() - 7));
  const auto pictures = layout()->findChildren<QLabel*>("helpPicture");
  ASSERT_EQ(pictures.size(), 2);
  // Pictures are stacked at the layout's full size in list order, so b.png, listed last, is on top
  // and its pixel reads blue.
  EXPECT_EQ(pictures[1]->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(pictures[1]->geometry(), QRect(QPoint(0, 0), layout()->size()));
}

TEST_F(HelpWindowTest, DeviceIdentityNeverReachesOutsideTheHelpFolder) {
  w->English1->setChecked(true);
  // Each unsafe identity makes code 105's page name unusable: nothing is shown and the browser
  // stays out of view.
  for (const char* name : {"../secret", "../help/../secret", "/tmp/x", "..", "a\\..\\b"}) {
    SCOPED_TRACE(name);
    w->Session.ControllerName = name;
    w->ShowHelp(105);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(w->web->x(), 800);
  }
}

TEST_F(HelpWindowTest, UnreadablePictureIsSaidInTheColumn) {
  w->English1->setChecked(true);
  // A file that will not load as a picture is said in the column as "name: reason", and motor.png
  // after it still shows.
  w->Session.Profile.items[2].ehelp = "bad.png;;motor.png;;";
  w->ShowHelp(2);
  EXPECT_TRUE(shown().startsWith("pictures:1 text:bad.png: ")) << shown().toStdString();
  // The failure stays in the column; no message window is raised.
  EXPECT_EQ(prompts.count("message"), 0);
}

TEST_F(HelpWindowTest, FifoInTheHelpFolderIsSaidNotOpenedInTheWindowsLanguage) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(help + "/pipe.png").constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(help + "/pipe.txt").constData(), 0600), 0);
  w->Session.Profile.items[2].ehelp = "pipe.png;;motor.png;;";
  w->Session.Profile.items[2].chelp = "pipe.txt;;motor.png;;";
  const struct {
    QAction* language;
    const char* text;
  } rows[] = {
      {w->English1, "pictures:1 text:pipe.png: it is a named pipe (FIFO), not a file\n"},
      {w->Chinese1, "pictures:1 text:pipe.txt: 这是一个命名管道（FIFO），不是文件\n"},
  };
  // The language chooses the item's ehelp or chelp list and also the words of the reason, so
  // English shows the png pipe and Chinese the txt pipe.
  for (const auto& r : rows) {
    r.language->setChecked(true);
    w->ShowHelp(2);
    EXPECT_EQ(shown().toStdString(), r.text);
  }
}

TEST_F(HelpWindowTest, F1OpensTheHelpDocumentOfTheLanguage) {
  w->English1->setChecked(true);
  w->Help2Click();
  // With no help.htm in the folder, nothing is opened and no message is shown.
  EXPECT_TRUE(prompts.opened.empty());  // no help.htm yet: nothing opens
  writeFile(help + "/help.htm", "<p>en</p>");
  writeFile(help + "/help_gb.htm", "<p>cn</p>");
  w->Help2Click();
  w->Chinese1->setChecked(true);
  // Triggering the Help2 action opens the same document as calling Help2Click: help.htm for
  // English and help_gb.htm for Chinese.
  w->Help2->trigger();
  ASSERT_EQ(prompts.opened.size(), 2);
  EXPECT_EQ(prompts.opened[0], QUrl::fromLocalFile(help + "/help.htm"));
  EXPECT_EQ(prompts.opened[1], QUrl::fromLocalFile(help + "/help_gb.htm"));
  EXPECT_EQ(prompts.count("dialog"), 0);
  // A desktop without a browser: the user is told, with the document's place.
  prompts.externalOpens = false;
  w->Help2Click();
  EXPECT_EQ(prompts.opened.size(), 3u);
  ASSERT_EQ(prompts.count("dialog"), 1);
  EXPECT_TRUE(prompts.last("dialog").text.contains("help_gb.htm"))
      << prompts.last("dialog").text.toStdString();
}

// A link of a help page that no browser opens is said, with its address,
// in the window's language.
TEST_F(HelpWindowTest, AHelpLinkThatNoBrowserOpensIsSaid) {
  // The window's web widget has to be a HelpBrowser for its externalLink signal to reach the
  // window.
  auto* browser = qobject_cast<HelpBrowser*>(w->web);
  ASSERT_NE(browser, nullptr);
  const QUrl link("http://example.org/manual.html");
  emit browser->externalLink(link);
  ASSERT_EQ(prompts.opened.size(), 1u);
  EXPECT_EQ(prompts.opened[0], link);
  EXPECT_EQ(prompts.count("dialog"), 0);
  prompts.externalOpens = false;
  // When no browser opens the link, each language gives one dialog with the address after a colon.
  // Two languages mean two dialogs.
  for (const bool chinese : {true, false}) {
    (chinese ? w->Chinese1 : w->English1)->setChecked(true);
    emit browser->externalLink(link);
    EXPECT_EQ(prompts.last("dialog").text.toStdString(),
              chinese ? "没有能打开该网页的浏览器： http://example.org/manual.html"
                      : "No web browser could open the page: http://example.org/manual.html");
  }
  EXPECT_EQ(prompts.count("dialog"), 2);
}
