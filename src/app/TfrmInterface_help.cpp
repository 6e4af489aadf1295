// The help column and the F1 help.
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

#include "app/HelpContent.h"
#include "app/IniFile.h"
#include "app/Prompts.h"
#include "app/RegularFile.h"
#include "app/TfrmInterface.h"
#include "app/WindowWidgets.h"

QString TfrmInterface::HelpFolder() const {
  return QDir(Env.dataDir).filePath(QStringLiteral("help"));
}

void TfrmInterface::ShowHelp(int code) {
  web->move(800, web->y());
  // Only pictures and labels live in the layout, never a control whose
  // handler could be running, so it can go at once.
  delete Panel2->findChild<QWidget*>(QStringLiteral("helpLayout"), Qt::FindDirectChildrenOnly);
  auto* layout = new QWidget(Panel2);
  layout->setObjectName("helpLayout");
  layout->setGeometry(20, 8, Panel2->width() - 20, Panel2->height() - 16);
  layout->show();
  if (code < 0) return;
  const bool chinese = Chinese1->isChecked();
  QString text;
  if (code <= 39 && code < kMaxItems) {
    text = chinese ? Session.Profile.items[code].chelp : Session.Profile.items[code].ehelp;
  } else if (code == 99) {
    text = chinese ? Session.Profile.siteCHelp : Session.Profile.siteEHelp;
  } else if (code >= 100 && code <= 105) {
    static const char* const kKeys[] = {"upgrade_controller_help",
                                        "upgrade_hardware_help",
                                        "upgrade_firmware_help",
                                        "upgrade_version_help",
                                        "calc_help",
                                        "setting_suggestion"};
    QString key = QLatin1String(kKeys[code - 100]);
    if (code <= 103 && Session.DeviceMode == KindEntry::LCDProgramCard1) key.prepend(QStringLiteral("lcd_"));
    text = LangIni->readString(QStringLiteral("common"), LangKey(key), QString());
  }

  const PairText texts = PairTextOf(LangIni.get(), ChineseChosen());
  const HelpContent content = PlanHelp(
      text, HelpFolder(), {Session.ControllerName, Session.HardwareVersion, Session.FirmwareVersion}, texts);
  for (const QString& problem : content.problems) {
    // The same focus shows the same help again: say each problem once.
    static QSet<QString> told;
    if (!told.contains(problem)) {
      told.insert(problem);
      qWarning().noquote() << problem;
    }
  }
  QString shown = content.text;
  if (!content.pictures.isEmpty()) {
    layout->setGeometry(14, 3, Panel2->width() - 17, Panel2->height() - 7);
    for (const QString& path : content.pictures) {
      QByteArray bytes;
      FileProblem refusal;
      QString error;
      QImage image;
      if (ReadRegularFile(path, kPickedFileMaxBytes, &bytes, &refusal) != FileOpen::Opened) {
        error = FileRefusalText(refusal, texts);
      } else {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        image = reader.read();
        if (image.isNull()) error = reader.errorString();
      }
      if (image.isNull()) {
        // Shown in the column rather than in a box: a box would take the
        // focus and bring the same help back at once.
        const QString problem = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), error);
        qWarning().noquote() << "help picture" << problem;
        shown += problem + QLatin1Char('\n');
        continue;
      }
      auto* picture = new QLabel(layout);
      picture->setObjectName(QStringLiteral("helpPicture"));
      picture->setScaledContents(true);
      picture->setGeometry(0, 0, layout->width(), layout->height());
      picture->setPixmap(QPixmap::fromImage(image));
      picture->show();
    }
  }
  if (!content.page.isEmpty()) {
    web->setSource(QUrl::fromLocalFile(content.page));
    web->move(543, web->y());
  }
  if (shown.isEmpty()) return;
  auto* label = new QLabel(layout);
  label->setObjectName(QStringLiteral("helpText"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(0, 0, layout->width(), layout->height());
  label->setText(shown);
  label->show();
}

void TfrmInterface::Help2Click() {
  // The desktop's browser takes the place of the system browser the help
  // document was written for.
  const QString name = Chinese1->isChecked() ? QStringLiteral("help_gb.htm") : QStringLiteral("help.htm");
  const QString path = HelpFolder() + QLatin1Char('/') + name;
  if (!QFileInfo::exists(path)) return;
  OpenInBrowser(QUrl::fromLocalFile(path),
                LangIni->readString(QStringLiteral("common"), LangKey(QStringLiteral("help_no_browser")),
                                    QStringLiteral("No web browser could open the help document:")));
}

bool TfrmInterface::OpenInBrowser(const QUrl& address, const QString& noBrowser) {
  // The desktop is waited for: a wait that serves events.
  if (Prompter().openDocument(address)) return true;
  // Nothing on the desktop opens it: say so rather than do nothing.
  const QString shown =
      address.isLocalFile() ? QDir::toNativeSeparators(address.toLocalFile()) : address.toString();
  qWarning().noquote() << "no browser opened" << shown;
  // A close asked for meanwhile ends the run without a dialog.
  if (!ClosePending) ReportMessage(noBrowser + QLatin1Char(' ') + shown, 1);
  return false;
}
