// The print through the real window: the set-up sheet, and the PDF read
// back with poppler's tools (page size, texts, fonts, pictures).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>

#include "app/IniFile.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "sim/PersonaWindow.h"
#include "tools/TfrmInput.h"

namespace {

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
    ASSERT_TRUE(copyShippedLang());
    w = std::make_unique<TfrmInterface>(env());
    w->Timer1->stop();
    (english ? w->English1 : w->Chinese1)->trigger();
    w->show();
    w->HidCtlDeviceArrival();
    w->Timer1Timer();
    ASSERT_TRUE(w->DeviceIdentified);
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
    const QStringList captions = english ? QStringList{"Basic", "Curves", "Pump curve"}
                                         : QStringList{QString::fromUtf8("基本设置"), QString::fromUtf8("曲线"),
                                                       QString::fromUtf8("水冷泵曲线")};
    for (const QString& c : captions) EXPECT_TRUE(text.contains(c)) << c.toStdString() << "\n" << text.toStdString();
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

TEST_F(PrintWindowTest, SheetOkStoresTheChoicesAndCancelKeepsAnExistingFile) {
  open(PersonaKind::CarLarge, true);
  QFile old(pdf());
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older print");
  old.close();

  prompts.files = {pdf()};
  answerSheet(false);
  w->Print1Click();
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "an older print");
  old.close();
  EXPECT_FALSE(w->LangIni->hasKey("common", "export_track_index"));
  EXPECT_FALSE(w->tabLayout1->isHidden());

  prompts.files = {pdf()};
  answerSheet(true);
  w->Print1Click();
  EXPECT_TRUE(RunTool("pdfinfo", {pdf()}).contains("2479 x 4508 pts"));
  EXPECT_GE(pictures(), 2);  // the header and at least one page
  IniFile saved(dir.filePath("lang.ini"));
  for (const char* key : {"export_rotor_index", "export_ecs_index", "export_track_index", "export_traction_index",
                          "export_surface_index", "export_type_index"})
    EXPECT_EQ(saved.readString("common", key, "?"), "0") << key;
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
