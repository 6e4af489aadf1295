// The PDF print: the window's side. Where everything goes on the page is
// the plan of PrintPlan; here the pictures are taken and the plan drawn.
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <algorithm>

#include "app/IniFile.h"
#include "app/NavList.h"
#include "app/Prompts.h"
#include "app/TfrmInterface.h"
#include "app/Utils.h"
#include "app/WindowTexts.h"
#include "device/HandlerScope.h"
#include "params/PagePlan.h"
#include "params/Profile.h"
#include "tools/PrintPlan.h"
#include "tools/TfrmInput.h"

namespace {

// Section name for every lang.ini read and write in this file; the sheet's stored choices and the
// print captions all live under it.
const QString kCommon = QStringLiteral("common");

// The two caption fonts. The Latin face stands in for Arial bold italic;
// the Chinese one is a TrueType face, so its glyphs embed as text.
QFont PrintFontOf(PrintFont f, int size) {
  // Only PrintFont::Chinese picks the Chinese face; every other value takes the Latin face, and
  // only LatinBoldItalic is made bold and italic.
  QFont font(f == PrintFont::Chinese ? QStringLiteral("WenQuanYi Micro Hei")
                                     : QStringLiteral("Liberation Sans"));
  if (f == PrintFont::LatinBoldItalic) {
    font.setBold(true);
    font.setItalic(true);
  }
  font.setPixelSize(size);  // 1 pixel = 1 PDF unit on this page
  return font;
}

// Fills the sheet's list texts and radio buttons from lang.ini.
void SetRadioTexts(TfrmInput& sheet, int first, int count, const QStringList& entries) {
  // Stops at whichever runs out first, so a short list leaves the remaining buttons' texts as they
  // were; buttons are addressed from first, e.g. first 3 and count 3 fill RadioButton[3] to
  // RadioButton[5].
  for (int k = 0; k < count && k < entries.size(); ++k) sheet.RadioButton[first + k]->setText(entries[k]);
}

void CheckRadio(TfrmInput& sheet, int first, int count, int index) {
  // An index outside the group, e.g. 3 for a three-button group or any negative value, checks
  // nothing and leaves the group unchanged.
  if (index >= 0 && index < count) sheet.RadioButton[first + index]->setChecked(true);
}

}  // namespace

void TfrmInterface::PrepareSheet(TfrmInput& sheet, const QString& pdfPath) {
  // text looks up the key through LangKey, so captions differ per language, while plain reads the
  // bare key, so the stored choice indexes are shared by every language.
  auto text = [this](const char* key, const QString& def) {
    return LangIni->readString(kCommon, LangKey(QLatin1String(key)), def);
  };
  auto plain = [this](const char* key, int def) {
    return LangIni->readInteger(kCommon, QLatin1String(key), def);
  };
  // When lang.ini's value cannot be expanded, the built-in default list is expanded instead; an
  // error from the default itself would still propagate.
  auto list = [&](const char* key, const char* def) {
    QStringList entries;
    try {
      entries = ExpandValueList(text(key, QLatin1String(def)));
    } catch (const ValueListError&) {
      entries = ExpandValueList(QLatin1String(def));
    }
    return entries;
  };
  sheet.setWindowTitle(text("export_input", "Input"));
  const QString logo =
      LangIni->readString(kCommon, QStringLiteral("export_logo"), QStringLiteral("pdflogo.jpg"));
  // Read as every picture lang.ini names: a FIFO or device under the
  // logo's name is not waited on, and one that is no picture is logged.
  LoadImageFile(sheet.Image1, logo);
  sheet.eEvent->label->setText(text("export_event", "EVENT:"));
  sheet.eDriver->label->setText(text("export_driver", "DRIVER:"));
  // The driver field starts as the chosen file's name without its last suffix, e.g. "run.v2.pdf"
  // gives "run.v2".
  sheet.eDriver->box->setText(QFileInfo(pdfPath).completeBaseName());
  sheet.eDate->label->setText(text("export_date", "DATE:"));
  sheet.eDate->box->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
  sheet.lChassis->setText(text("export_chassis", "CHASSIS:"));
  sheet.eNation->label->setText(text("export_nation", "NATION:"));
  sheet.lTyres->setText(text("export_tyres", "Tyres Used:"));
  sheet.lTrack->setText(text("export_track", "TRACK:"));
  SetRadioTexts(sheet, 1, 2, list("export_track_items", "INDOOR|DOTDOOR"));
  CheckRadio(sheet, 1, 2, plain("export_track_index", 0));
  sheet.lTraction->setText(text("export_traction", "TRACTION:"));
  SetRadioTexts(sheet, 3, 3, list("export_traction_items", "LOW|MED|HIGH"));
  CheckRadio(sheet, 3, 3, plain("export_traction_index", 0));
  sheet.lSurface->setText(text("export_surface", "SURFACE:"));
  SetRadioTexts(sheet, 6, 3, list("export_surface_items", "ASPHALT|CONCRETE|CARPET"));
  CheckRadio(sheet, 6, 3, plain("export_surface_index", 0));
  sheet.lType->setText(text("export_type", "TYPE:"));
  SetRadioTexts(sheet, 9, 3, list("export_type_items", "TECHNICAL|MIXED|FAST"));
  CheckRadio(sheet, 9, 3, plain("export_type_index", 0));
  sheet.lNote->setText(text("export_note", "NOTE:"));
  sheet.lEcs->setText(text("export_ecs", "ECS/Firmware Version:"));
  sheet.eEcs->addItems(list("export_ecs_items", "A|B"));
  // The stored index is clamped to -1..count-1, so a stale 5 with two items selects index 1, and
  // -1 leaves nothing selected.
  sheet.eEcs->setCurrentIndex(std::clamp(plain("export_ecs_index", 0), -1, sheet.eEcs->count() - 1));
  sheet.eVersion->setText(Session.FirmwareVersion);
  sheet.lMotor->setText(text("export_motor", "MOTOR:"));
  sheet.lRotor->setText(text("export_rotor", "ROTOR:"));
  sheet.eRotor->addItems(list("export_rotor_items", "A|B"));
  sheet.eRotor->setCurrentIndex(std::clamp(plain("export_rotor_index", 0), -1, sheet.eRotor->count() - 1));
  sheet.eEndbell->label->setText(text("export_endbell", "ENDBELL TIMING:"));
  sheet.eFinal->label->setText(text("export_final", "FINAL DRIVE RATIO:"));
  sheet.eFinal->box->setText(text("export_final_value", QString()));
  sheet.lBattery->setText(text("export_battery", "BATTERY:"));
  sheet.btnOk->setText(text("btn_Ok", "Ok"));
  sheet.btnCancel->setText(text("btn_Cancel", "Cancel"));
  sheet.FitTexts();
}

// Writes every index before a single save and returns false only when that save fails, after
// logging why; the track group stores 0 when its first button is checked and 1 otherwise.
bool TfrmInterface::StoreSheetChoices(const TfrmInput& sheet) {
  LangIni->writeInteger(kCommon, QStringLiteral("export_rotor_index"), sheet.eRotor->currentIndex());
  LangIni->writeInteger(kCommon, QStringLiteral("export_ecs_index"), sheet.eEcs->currentIndex());
  LangIni->writeInteger(kCommon, QStringLiteral("export_track_index"),
                        sheet.RadioButton[1]->isChecked() ? 0 : 1);
  auto three = [&](int first) {
    // First button checked gives 0, second gives 1, anything else gives 2, so a group with nothing
    // checked is stored as 2.
    return sheet.RadioButton[first]->isChecked() ? 0 : sheet.RadioButton[first + 1]->isChecked() ? 1 : 2;
  };
  LangIni->writeInteger(kCommon, QStringLiteral("export_traction_index"), three(3));
  LangIni->writeInteger(kCommon, QStringLiteral("export_surface_index"), three(6));
  LangIni->writeInteger(kCommon, QStringLiteral("export_type_index"), three(9));
  SaveProblem problem;
  if (!LangIni->save(&problem)) {
    qWarning().noquote() << "print: lang.ini not saved:"
                         << SaveProblemText(problem, PairTextOf(nullptr, false));
    return false;
  }
  return true;
}

void TfrmInterface::Print1Click() {
  // The file dialog and the set-up sheet wait: a device reset meanwhile
  // leaves nothing to print, and its page rebuild waits for the print.
  HandlerScope scope(*this);
  QString path;
  auto changed = [&](const char* during) {
    // Reports no change only when the handler scope was not interrupted and the profile still has
    // a tab; otherwise it logs, tells the user nothing was written to path and returns true so the
    // caller stops.
    if (!scope.interrupted() && Session.Profile.tabCount >= 1) return false;
    qInfo("print: the device changed during the %s; nothing printed", during);
    SayNothingWritten(path);
    return true;
  };
  // However the print ends, the first navigation page shows.
  auto backToFirst = qScopeGuard([this] {
    // The list is null-checked, but ListBoxItemClick is called either way.
    if (ListBox1) ListBox1->setItemIndex(0);
    ListBoxItemClick(ListBoxItem1);
  });
  // With no tabs there is nothing to print; the scope guard still runs on this return.
  if (Session.Profile.tabCount < 1) return;
  path = Prompter().saveFileName(this, QString(), QString(), QStringLiteral("PDF Config File (*.pdf)"),
                                 QStringLiteral("pdf"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  if (changed("file dialog")) return;

  const bool chinese = ChineseChosen();
  PrintInput in;
  in.controller = Session.ControllerName;
  in.chinese = chinese;
  in.pageAreaWidth = Panel3->width();
  in.pageAreaHeight = Panel3->height();
  in.buttonStripHeight = Panel4->height();
  in.title = LangIni->readString(kCommon, LangKey(QStringLiteral("export_title")), QString());
  in.version = LangIni->readString(kCommon, LangKey(QStringLiteral("export_version")), QString());
  in.calcCaption =
      LangIni->readString(kCommon, LangKey(QStringLiteral("TabCale")), QString::fromUtf8("速度计算"));
  // Reads the bare key, not LangKey's form; an absent key or trimmed text that is not an integer
  // gives nullopt, e.g. " 12 " gives 12 and "12px" gives nullopt.
  in.key = [this](const QString& key) -> std::optional<int> {
    if (!LangIni->hasKey(kCommon, key)) return std::nullopt;
    bool ok = false;
    const int v = LangIni->readString(kCommon, key, QString()).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
  };

  // The set-up sheet first: cancelling it ends the print with nothing written.
  QImage header;
  // For controllers printed without the sheet, header stays a null image and no choices are
  // stored.
  if (!PrintWithoutSheet(Session.ControllerName)) {
    TfrmInput sheet(this);
    PrepareSheet(sheet, path);
    // The panel size is taken before the dialog runs, while the sheet is laid out but not yet
    // shown.
    in.sheetPanelWidth = sheet.Panel1->width();
    in.sheetPanelHeight = sheet.Panel1->height();
    if (Prompter().execDialog(&sheet) != QDialog::Accepted) return;
    if (changed("set-up sheet")) return;
    // The image is taken here only if the sheet did not already take it, so the header always
    // reflects the accepted sheet.
    if (sheet.SheetImage.isNull()) sheet.TakeSheetImage();
    header = sheet.SheetImage;
    // A failed save only warns; the print goes on with the accepted sheet.
    if (!StoreSheetChoices(sheet)) {
      // A removed lang.ini stays removed (the next start seeds it); any
      // other failure left the file as it was.
      const bool removed = LangIni->lastSaveFoundItRemoved();
      const QString text =
          removed
              ? LangIni->readString(kCommon, LangKey(QStringLiteral("print_sheet_removed")),
                                    QStringLiteral("The language file was removed while escdesk was "
                                                   "running, so the set-up sheet's choices were not saved:"))
              : LangIni->readString(kCommon, LangKey(QStringLiteral("print_sheet_not_saved")),
                                    QStringLiteral("The set-up sheet's choices could not be saved in:"));
      Prompter().message(this, QCoreApplication::applicationName(),
                         text + u'\n' + QDir::toNativeSeparators(LangIni->path()), Prompts::Icon::Warning);
    }
  }

  // Pages and their curve items, in the walk over the group lists.
  QMap<int, QImage> curvePictures;
  const PagePlan plan = PlanPages(Session.Profile, chinese);
  // At most the first six planned pages are printed, and page p takes its caption from tab p in
  // the chosen language.
  for (size_t p = 0; p < plan.pages.size() && p < 6; ++p) {
    PrintPage page;
    page.caption = chinese ? Session.Profile.tabs[p].cname : Session.Profile.tabs[p].ename;
    for (const PlannedItem& it : plan.pages[p].items) {
      // Only the three curve modes get an editor picture; other items print as part of the page
      // grab.
      if (it.mode != kModeCurve256 && it.mode != kModeRpmCurve && it.mode != kModeCurve64) continue;
      ListBox1->setItemIndex(static_cast<int>(p) + 1);
      // Row p+1 and ListBoxItem{p+2} show page p, e.g. p 0 selects row 1 and ListBoxItem2, so the
      // curve editor is on screen before it is rendered.
      ListBoxItemClick(findChild<NavItem*>(QStringLiteral("ListBoxItem%1").arg(p + 2)));
      const QImage picture = RenderCurveEditor(it.index);
      // A curve that renders to a null image gets no PrintCurve entry, so the plan never places
      // it.
      if (picture.isNull()) continue;
      // Keyed by item index, so an item planned twice keeps its last picture.
      curvePictures[it.index] = picture;
      PrintCurve c;
      c.index = it.index;
      c.mode = it.mode;
      c.caption = chinese ? Session.Profile.items[it.index].cname : Session.Profile.items[it.index].ename;
      c.editorWidth = picture.width();
      c.editorHeight = picture.height();
      page.curves.push_back(c);
    }
    in.pages.push_back(page);
  }

  // The page pictures, each as the window shows it.
  auto grabPage = [this](NavItem* item, int index) {
    ListBox1->setItemIndex(index);
    ListBoxItemClick(item);
    // Grabs Panel3's size starting at Panel1's width, i.e. the page area right of the navigation
    // panel, in central-widget coordinates.
    return centralWidget()->grab(QRect(Panel1->width(), 0, Panel3->width(), Panel3->height())).toImage();
  };
  QMap<int, QImage> pagePictures;
  // Uses the same mapping as the curve walk, now 1-based: p 1 shows row 1 and ListBoxItem2.
  for (int p = 1; p <= static_cast<int>(in.pages.size()); ++p)
    pagePictures[p] = grabPage(findChild<NavItem*>(QStringLiteral("ListBoxItem%1").arg(p + 1)), p);
  QImage calculator;
  if (PrintWithCalculator(Session.ControllerName))
    calculator = grabPage(ListBoxItem10, Session.Profile.tabCount + 2);

  // Every position and size comes from the plan; the loop below only converts coordinates and
  // picks pictures.
  const std::vector<PrintOp> ops = PlanPrint(in);
  QByteArray pdf;
  {
    // The PDF is built in memory inside this block, so the writer and painter are finished before
    // anything touches the file.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);  // 1 unit = 1 point
    writer.setPageSize(QPageSize(QSizeF(kPrintPageWidth, kPrintPageHeight), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QCoreApplication::applicationName());
    QPainter painter(&writer);
    for (const PrintOp& op : ops) {
      // The plan counts y upward from the bottom edge; the painter downward.
      if (op.kind == PrintOp::Text) {
        painter.setFont(PrintFontOf(op.font, op.size));
        // The text's baseline sits op.y above the bottom edge.
        painter.drawText(QPointF(op.x, kPrintPageHeight - op.y), op.text);
        continue;
      }
      // Precedence is the header by name, then the calculator flag, then a curve item, then a
      // page; value() on a missing key gives a null image.
      const QImage& image = op.name == QLatin1String("header") ? header
                            : op.calculator                    ? calculator
                            : op.curveItem >= 0                ? curvePictures.value(op.curveItem)
                                                               : pagePictures.value(op.page);
      // The plan's y is the picture's bottom edge, so the top is height minus y minus h; if
      // kPrintPageHeight were 800, y 100 and h 200 give a top of 500 and a bottom of 700.
      painter.drawImage(QRectF(op.x, kPrintPageHeight - op.y - op.h, op.w, op.h), image);
    }
    // When the painter fails, the user is told and the function returns before the bytes are
    // saved, so no partial PDF reaches the path.
    if (!painter.end()) {
      qWarning().noquote() << "print:" << path << "the PDF writer failed";
      Prompter().message(
          this, QCoreApplication::applicationName(),
          PairTextOf(LangIni.get(), chinese)("print_not_made", "无法生成 PDF 文件，没有写入：",
                                             "The PDF could not be made, so nothing was written to:") +
              u'\n' + QDir::toNativeSeparators(path),
          Prompts::Icon::Critical);
      return;
    }
  }
  // Only a complete PDF buffer reaches SaveOrSay, together with the log prefix and the chosen
  // path.
  SaveOrSay("print:", path, pdf);
}
