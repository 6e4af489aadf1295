// The print through the real window: the set-up sheet, and the PDF read
// back with poppler's tools (page size, texts, fonts, pictures).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <vector>

#include "app/IniFile.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "sim/PersonaWindow.h"
#include "tools/TfrmInput.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintWindowTest : public PersonaWindowTest<> {
 protected:
  void open(PersonaKind kind, bool english) {
    w.reset();
    plugPersona(kind);
    ASSERT_NO_FATAL_FAILURE(openWindow(
        {.language = english ? &TfrmInterface::English1 : &TfrmInterface::Chinese1, .show = true}));
    identify();
  }
  QString pdf() const { return dir.filePath("sheet.pdf"); }
  // The sheet's answer: fill nothing, press OK (or Cancel).
  void answerSheet(bool ok) {
    prompts.dialogs.push_back([ok](QDialog* d) {
      auto* sheet = qobject_cast<TfrmInput*>(d);
      if (!sheet) return int(QDialog::Rejected);
      if (ok) {
        sheet->btnOkClick();
        return int(QDialog::Accepted);
      }
      sheet->btnCancelClick();
      return int(QDialog::Rejected);
    });
  }
  int pictures() const {
    const QStringList lines = RunTool("pdfimages", {"-list", pdf()}).split('\n', Qt::SkipEmptyParts);
    return lines.size() - 2;  // two heading lines
  }
};

}  // namespace

TEST_F(PrintWindowTest, BoatEscInBothLanguagesWithoutSheet) {
  for (bool english : {true, false}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    open(PersonaKind::Standard, english);
    prompts.files = {pdf()};
    const int dialogs = prompts.count("dialog");
    w->Print1Click();
    EXPECT_EQ(prompts.count("dialog"), dialogs);  // no set-up sheet for this controller
    ASSERT_TRUE(QFile::exists(pdf()));
    const QString info = RunTool("pdfinfo", {pdf()});
    EXPECT_TRUE(info.contains("Pages:           1")) << info.toStdString();
    EXPECT_TRUE(info.contains("Page size:       2479 x 4508 pts")) << info.toStdString();
    const QString text = RunTool("pdftotext", {pdf(), "-"});
    const QStringList captions = english
                                     ? QStringList{"Basic", "Curves", "Pump curve"}
                                     : QStringList{QString::fromUtf8("基本设置"), QString::fromUtf8("曲线"),
                                                   QString::fromUtf8("水冷泵曲线")};
    for (const QString& c : captions)
      EXPECT_TRUE(text.contains(c)) << c.toStdString() << "\n" << text.toStdString();
    // Every font is embedded.
    const QStringList fonts = RunTool("pdffonts", {pdf()}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& f : fonts) EXPECT_TRUE(f.contains(" yes ")) << f.toStdString();
    // Two pages and the one 64-point curve (the other curve items have no editor picture).
    EXPECT_EQ(pictures(), 3);
    // The window is back on its first page.
    EXPECT_FALSE(w->tabLayout1->isHidden());
    QFile::remove(pdf());
  }
}

// A typed name gets its suffix before it is written, so the question about
// replacing a file is asked about that name: "backup" where "backup.txt"
// exists is not replaced without a yes. A no lets the user choose another.
TEST_F(PrintWindowTest, ExportAndPrintAskBeforeReplacingTheFileTheyWrite) {
  const struct Row {
    const char* what;
    void (TfrmInterface::*handler)();
    const char* suffix;
    std::vector<const char*> typed;  // names chosen, in order
    std::deque<bool> replace;        // answers to the replace questions
    const char* written;             // the file then written; nullptr: none
  } rows[] = {
      {"export, no", &TfrmInterface::Export1Click, "txt", {"backup"}, {false}, nullptr},
      {"export, yes", &TfrmInterface::Export1Click, "txt", {"backup"}, {true}, "backup.txt"},
      {"export, suffix typed, no", &TfrmInterface::Export1Click, "txt", {"backup.txt"}, {false}, nullptr},
      {"export, no, then another",
       &TfrmInterface::Export1Click,
       "txt",
       {"backup", "other"},
       {false},
       "other.txt"},
      {"print, no", &TfrmInterface::Print1Click, "pdf", {"backup"}, {false}, nullptr},
      {"print, yes", &TfrmInterface::Print1Click, "pdf", {"backup"}, {true}, "backup.pdf"},
  };
  open(PersonaKind::Standard, true);  // a controller without set-up sheet
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const QString existing = dir.filePath(QStringLiteral("backup.") + r.suffix);
    QFile::remove(dir.filePath(QStringLiteral("other.") + r.suffix));
    {
      QFile old(existing);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("the older backup");
    }
    prompts.files.clear();
    for (const char* name : r.typed) prompts.files.push_back(dir.filePath(name));
    prompts.replace = r.replace;
    const int asked = prompts.count("replace");
    (w.get()->*r.handler)();
    EXPECT_EQ(prompts.count("replace"), asked + 1);
    EXPECT_EQ(prompts.last("replace").text, existing);
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const bool replaced = r.written && QFileInfo(existing).fileName() == QLatin1String(r.written);
    EXPECT_EQ(old.readAll() == "the older backup", !replaced);
    if (r.written) {
      QFile made(dir.filePath(r.written));
      EXPECT_TRUE(made.open(QIODevice::ReadOnly) &&
                  made.readAll().startsWith(r.suffix == QLatin1String("pdf") ? "%PDF" : "------------"));
    }
    // Nothing under the name as typed.
    EXPECT_FALSE(QFile::exists(dir.filePath("backup")));
    EXPECT_FALSE(QFile::exists(dir.filePath("other")));
  }
}

TEST_F(PrintWindowTest, SheetOkStoresTheChoicesAndCancelKeepsAnExistingFile) {
  open(PersonaKind::CarLarge, true);
  QFile old(pdf());
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older print");
  old.close();

  prompts.files = {pdf()};
  prompts.replace = {true};
  answerSheet(false);
  w->Print1Click();
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "an older print");
  old.close();
  EXPECT_FALSE(w->LangIni->hasKey("common", "export_track_index"));
  EXPECT_FALSE(w->tabLayout1->isHidden());

  prompts.files = {pdf()};
  prompts.replace = {true};
  answerSheet(true);
  w->Print1Click();
  EXPECT_TRUE(RunTool("pdfinfo", {pdf()}).contains("2479 x 4508 pts"));
  EXPECT_GE(pictures(), 2);  // the header and at least one page
  IniFile saved(dir.filePath("lang.ini"));
  for (const char* key : {"export_rotor_index", "export_ecs_index", "export_track_index",
                          "export_traction_index", "export_surface_index", "export_type_index"})
    EXPECT_EQ(saved.readString("common", key, "?"), "0") << key;
}

// The set-up sheet's choices that cannot be kept in lang.ini are said in
// the window's language, and a removed lang.ini is not made anew for them.
TEST_F(PrintWindowTest, SheetChoicesNotSavedAreSaidInTheWindowsLanguage) {
  const struct Row {
    const char* what;
    bool english;
    bool remove;           // else the file is changed into one that no longer reads
    const char* expected;  // part of the message (UTF-8)
  } rows[] = {
      {"removed, English", true, true, "was removed while escdesk was running, so the set-up sheet"},
      {"removed, Chinese", false, true, "语言文件在程序运行时被删除，设置表的选择未能保存"},
      {"no longer reads, English", true, false, "The set-up sheet's choices could not be saved in:"},
      {"no longer reads, Chinese", false, false, "设置表的选择未能保存到"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open(PersonaKind::CarLarge, r.english);
    const QString lang = dir.filePath("lang.ini");
    if (r.remove) {
      ASSERT_TRUE(QFile::remove(lang));
    } else {
      QFile f(lang);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("[common]\r\nchsTitle=\xB9\xD8\r\n");  // GBK
    }
    const QByteArray before = QFile::exists(lang) ? ReadAll(lang) : QByteArray();
    QFile::remove(pdf());
    prompts.files = {pdf()};
    answerSheet(true);
    const int messages = prompts.count("message");
    w->Print1Click();
    EXPECT_TRUE(QFile::exists(pdf()));  // the print itself is made
    ASSERT_EQ(prompts.count("message"), messages + 1);
    const QString text = prompts.last("message").text;
    EXPECT_TRUE(text.contains(QString::fromUtf8(r.expected))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(lang))) << text.toStdString();
    EXPECT_EQ(QFile::exists(lang), !r.remove);
    if (!r.remove) {
      EXPECT_EQ(ReadAll(lang), before);
    }
  }
}

TEST_F(PrintWindowTest, SheetTextsChoicesAndOther) {
  open(PersonaKind::CarLarge, true);
  w->LangIni->writeString("common", w->LangKey("export_rotor_items"), QString::fromUtf8("A|B|其他"));
  w->LangIni->writeString("common", "export_track_index", "5");
  w->LangIni->writeString("common", "export_traction_index", "2");
  TfrmInput sheet(w.get());
  w->PrepareSheet(sheet, dir.filePath("run 7.pdf"));
  EXPECT_EQ(sheet.eDriver->box->text(), "run 7");
  EXPECT_EQ(sheet.eVersion->text(), persona->firmware());
  EXPECT_EQ(sheet.lTrack->text(), "TRACK:");
  EXPECT_EQ(sheet.RadioButton[1]->text(), "INDOOR");
  EXPECT_FALSE(sheet.RadioButton[1]->isChecked());  // index 5 is no button
  EXPECT_FALSE(sheet.RadioButton[2]->isChecked());
  EXPECT_TRUE(sheet.RadioButton[5]->isChecked());
  EXPECT_TRUE(sheet.RadioButton[6]->isChecked());
  EXPECT_EQ(sheet.eEcs->currentText(), "A");
  EXPECT_TRUE(sheet.eRotor->lineEdit()->isReadOnly());
  sheet.eRotor->setCurrentIndex(2);
  EXPECT_FALSE(sheet.eRotor->lineEdit()->isReadOnly());
  sheet.eRotor->lineEdit()->setText("my rotor");
  EXPECT_FALSE(sheet.eRotor->lineEdit()->isReadOnly());
  sheet.eRotor->setCurrentIndex(0);
  EXPECT_TRUE(sheet.eRotor->lineEdit()->isReadOnly());
  // One choice per group, and OK stores a missing track choice as the last.
  sheet.RadioButton[4]->setChecked(true);
  EXPECT_FALSE(sheet.RadioButton[5]->isChecked());
  sheet.btnOkClick();
  EXPECT_EQ(sheet.SheetImage.size(), sheet.Panel1->size());
  ASSERT_TRUE(w->StoreSheetChoices(sheet));
  EXPECT_EQ(w->LangIni->readInteger("common", "export_track_index", -9), 1);
  EXPECT_EQ(w->LangIni->readInteger("common", "export_traction_index", -9), 1);
  EXPECT_EQ(w->LangIni->readInteger("common", "export_rotor_index", -9), 0);
}

// A click on the checked button of a group keeps it checked, a click on
// another moves the choice: OK stores what the sheet shows.
TEST_F(PrintWindowTest, SheetRadioGroupsAreExclusive) {
  open(PersonaKind::CarLarge, true);
  w->LangIni->writeString("common", "export_traction_index", "5");  // none checked
  TfrmInput sheet(w.get());
  w->PrepareSheet(sheet, pdf());
  sheet.show();
  const struct {
    int click;
    std::vector<int> checked;  // buttons checked afterwards
  } clicks[] = {
      {1, {1, 6, 9}},                        // INDOOR again: stays
      {1, {1, 6, 9}},    {3, {1, 3, 6, 9}},  // LOW in a group with none checked
      {3, {1, 3, 6, 9}},                     // LOW again
      {5, {1, 5, 6, 9}},                     // HIGH takes LOW's place
      {8, {1, 5, 8, 9}}, {8, {1, 5, 8, 9}},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.click);
    QTest::mouseClick(sheet.RadioButton[c.click], Qt::LeftButton, {}, QPoint(8, 11));
    std::vector<int> checked;
    for (int n = 1; n <= 11; ++n)
      if (sheet.RadioButton[n]->isChecked()) checked.push_back(n);
    EXPECT_EQ(checked, c.checked);
  }
  sheet.btnOkClick();
  ASSERT_TRUE(w->StoreSheetChoices(sheet));
  EXPECT_EQ(w->LangIni->readInteger("common", "export_track_index", -9), 0);     // INDOOR
  EXPECT_EQ(w->LangIni->readInteger("common", "export_traction_index", -9), 2);  // HIGH
  EXPECT_EQ(w->LangIni->readInteger("common", "export_surface_index", -9), 2);   // CARPET
  EXPECT_EQ(w->LangIni->readInteger("common", "export_type_index", -9), 0);      // TECHNICAL
  // Cancel still clears every group.
  sheet.btnCancelClick();
  for (int n = 1; n <= 11; ++n) EXPECT_FALSE(sheet.RadioButton[n]->isChecked()) << n;
}

// Enter in the "Other" box keeps the typed text in the box and presses OK;
// it adds no entry to the list.
TEST_F(PrintWindowTest, EnterInTheOtherBoxOnlyPressesOk) {
  open(PersonaKind::CarLarge, true);
  TfrmInput sheet(w.get());
  w->PrepareSheet(sheet, pdf());
  sheet.show();
  for (QComboBox* combo : {sheet.eRotor, sheet.eEcs}) {
    SCOPED_TRACE(combo->objectName().toStdString());
    sheet.show();  // OK closed it
    sheet.setResult(0);
    const int entries = combo->count();
    combo->setCurrentIndex(entries - 1);  // "Other"
    ASSERT_FALSE(combo->lineEdit()->isReadOnly());
    combo->setFocus();
    combo->lineEdit()->setText("my own");
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(combo->count(), entries);
    EXPECT_EQ(combo->currentIndex(), entries - 1);
    EXPECT_EQ(combo->lineEdit()->text(), "my own");
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
  }
}

// English texts that are wider than their place take a smaller font (as
// the parameter captions do) rather than being cut, in the dialog and so
// in the PDF's header picture.
TEST_F(PrintWindowTest, SheetTextsFitTheirPlace) {
  for (bool english : {true, false}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    open(PersonaKind::CarLarge, english);
    TfrmInput sheet(w.get());
    w->PrepareSheet(sheet, pdf());
    QList<QWidget*> texts;
    for (QLabel* l : sheet.Panel1->findChildren<QLabel*>())
      if (l != sheet.Image1) texts << l;
    for (int n = 1; n <= 11; ++n) texts << sheet.RadioButton[n];
    ASSERT_EQ(texts.size(), 28);
    for (QWidget* t : texts) {
      SCOPED_TRACE(t->objectName().toStdString());
      if (auto* l = qobject_cast<QLabel*>(t)) {
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width());
        EXPECT_FALSE(l->text().contains(QChar(0x2026)));  // the shipped texts fit whole
      } else {
        auto* b = qobject_cast<QRadioButton*>(t);
        EXPECT_LE(b->sizeHint().width(), b->width());
        EXPECT_FALSE(b->text().contains(QChar(0x2026)));
      }
    }
    EXPECT_EQ(sheet.eFinal->label->text(), english ? "FINAL DRIVE RATIO:" : QString::fromUtf8("终传动比："));
  }
}

// The logo is read only from a regular file: a FIFO under its name leaves
// the built-in picture rather than hang the print.
TEST_F(PrintWindowTest, LogoThatIsNoFileKeepsTheBuiltInPicture) {
  open(PersonaKind::CarLarge, true);
  TfrmInput plain(w.get());
  const QImage builtIn = plain.Image1->pixmap().toImage();
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pdflogo.jpg")).constData(), 0600), 0);
  TfrmInput sheet(w.get());
  w->PrepareSheet(sheet, pdf());
  EXPECT_EQ(sheet.Image1->pixmap().toImage(), builtIn);
  QFile::remove(dir.filePath("pdflogo.jpg"));
  QImage red(16, 16, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir.filePath("pdflogo.jpg"), "PNG"));
  TfrmInput withLogo(w.get());
  w->PrepareSheet(withLogo, pdf());
  EXPECT_EQ(withLogo.Image1->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
}
