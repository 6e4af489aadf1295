// Result messages, the progress dialog and the about box.
#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <memory>

#include "app/IniFile.h"
#include "app/Prompts.h"
#include "app/TfrmAbout.h"
#include "app/TfrmInfo.h"
#include "app/TfrmInterface.h"
#include "app/TfrmProgress.h"
#include "app/WindowTexts.h"

namespace {
const QString kCommon = QStringLiteral("common");

// Uses the owner's geometry and the dialog's current size, so the size must be final first. An
// 800x600 owner at (100,100) and a 350x91 dialog give (325,354).
void centreOver(QWidget* dialog, const QWidget* owner) {
  const QRect o = owner->geometry();
  dialog->move(o.left() + (o.width() - dialog->width()) / 2, o.top() + (o.height() - dialog->height()) / 2);
}
}  // namespace

// Keeps the newest line on top: the first line becomes the whole text, so no newline trails it,
// and each later one goes in at the start with its own newline. The view then scrolls back to the
// start so the newest line shows.
void TfrmInterface::PrependLogLine(QPlainTextEdit* log, const QString& line) {
  if (log->document()->isEmpty()) {
    log->setPlainText(line);
  } else {
    QTextCursor top(log->document());
    top.movePosition(QTextCursor::Start);
    top.insertText(line + QLatin1Char('\n'));
  }
  log->moveCursor(QTextCursor::Start);
  log->ensureCursorVisible();
}

// The mode selects the targets: 1 shows only the dialog, 0 or a negative mode only logs, and 2 or
// more does both. The line goes to the multi-channel log when the device mode is multi-channel,
// otherwise to the single log.
void TfrmInterface::ReportMessage(const QString& text, int mode) {
  if (mode != 1) {
    const bool multiChannel = IsMultiChannelMode(Session.DeviceMode);
    PrependLogLine(multiChannel ? vgmMessage : eMessage, text);
  }
  if (mode > 0) {
    if (ClosingSignal) {
      // Nothing waits on a click once a signal closes the window.
      Prompter().message(this, QStringLiteral("Information"), text, Prompts::Icon::Information);
      return;
    }
    // The info dialog is made once and reused, but its title and button texts are read again on
    // each report, so a language switch reaches it.
    if (!InfoForm) InfoForm = new TfrmInfo(this);
    centreOver(InfoForm, this);
    InfoForm->Label1->setText(text);
    InfoForm->setWindowTitle(
        LangIni->readString(kCommon, LangKey(QStringLiteral("InfoTitle")), QStringLiteral("Information")));
    InfoForm->btnOk->setText(
        LangIni->readString(kCommon, LangKey(QStringLiteral("btn_Ok")), QStringLiteral("Ok")));
    // A report that arrives while the dialog is open (from a timer tick in
    // its modal loop) replaces the text shown instead of nesting the dialog.
    if (InfoForm->isVisible()) return;
    Prompter().execDialog(InfoForm);
  }
}

// Each call frees the previous progress dialog before making a new one; the destructor frees the
// last one.
TfrmProgress* TfrmInterface::OpenProgress(int maximum) {
  delete ProgressForm;
  ProgressForm = new TfrmProgress(this);
  ProgressForm->start(LangIni->readString(kCommon, LangKey(QStringLiteral("Process")),
                                          QString::fromUtf8("处理中，请稍候...")),
                      maximum);
  centreOver(ProgressForm, this);
  ProgressForm->show();
  return ProgressForm;
}

void TfrmInterface::About1Click() {
  // The dialog lives until this method returns, after its modal run.
  auto about = std::make_unique<TfrmAbout>(this, Prompter());
  const bool chinese = Chinese1->isChecked();
  // Keys carry a language prefix, so About_title is read as chsAbout_title or engAbout_title.
  const QString p = chinese ? QStringLiteral("chs") : QStringLiteral("eng");
  auto text = [&](const char* key, const QString& def) {
    return LangIni->readString(kCommon, p + QLatin1String(key), def);
  };
  about->setWindowTitle(text("About_title", chinese ? QString::fromUtf8("关于") : QStringLiteral("About")));
  about->Text1->setText(text("About_label1", QString()));
  about->Text2->setText(text("About_label2", QString()));
  about->Text3->setText(text("About_label3", QString()));
  about->Button1->setText(text("About_btncredits", QString()));
  about->Button2->setText(text("About_btnok", QString()));
  about->NoBrowserText = PairTextOf(LangIni.get(), chinese)("page_no_browser", "没有能打开该网页的浏览器：",
                                                            "No web browser could open the page:");
  // The logo is the program's about picture, fitted into the logo's place
  // with its proportions kept.
  LoadImageFile(about->LogoImage, LangIni->readString(kCommon, QStringLiteral("aboutimage"), QString()));
  // Only the label is resized: a 400x200 picture in a 200x200 place leaves the label 200x100.
  const QPixmap logo = about->LogoImage->pixmap();
  if (!logo.isNull())
    about->LogoImage->resize(logo.size().scaled(about->LogoImage->size(), Qt::KeepAspectRatio));
  centreOver(about.get(), this);
  Prompter().execDialog(about.get());
}
