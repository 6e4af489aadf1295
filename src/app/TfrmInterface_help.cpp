// The help column and the F1 help.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>

#include "app/IniFile.h"
#include "app/Prompts.h"
#include "app/TfrmInterface.h"
#include "app/WindowWidgets.h"

void TfrmInterface::ShowHelp(int code) {
  web->move(800, web->y());
  delete Panel2->findChild<QWidget*>(QStringLiteral("helpLayout"), Qt::FindDirectChildrenOnly);
  auto* layout = new QWidget(Panel2);
  layout->setObjectName("helpLayout");
  layout->setGeometry(20, 8, Panel2->width() - 20, Panel2->height() - 16);
  layout->show();
  if (code < 0) return;
  const bool chinese = Chinese1->isChecked();
  QString text;
  if (code <= 39 && code < kMaxItems) {
    text = chinese ? ItemDefs[code].chelp : ItemDefs[code].ehelp;
  } else if (code == 99) {
    text = chinese ? SiteCHelp : SiteEHelp;
  } else if (code >= 100 && code <= 105) {
    static const char* const kKeys[] = {"upgrade_controller_help",
                                        "upgrade_hardware_help",
                                        "upgrade_firmware_help",
                                        "upgrade_version_help",
                                        "calc_help",
                                        "setting_suggestion"};
    QString key = QLatin1String(kKeys[code - 100]);
    if (code <= 103 && LCDProgramCard1->isChecked()) key.prepend(QStringLiteral("lcd_"));
    text = LangIni->readString(QStringLiteral("common"), LangKey(key), QString());
  }
  // File lists (pictures, HTML and text files of the help folder) are
  // shown by the help-folder handling; plain help texts are shown here.
  if (text.isEmpty() || text.contains(QLatin1String(";;"))) return;
  auto* label = new QLabel(layout);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(0, 0, layout->width(), layout->height());
  label->setText(text);
  label->show();
}

void TfrmInterface::Help2Click() {
  const QString name = Chinese1->isChecked() ? QStringLiteral("help_gb.htm") : QStringLiteral("help.htm");
  const QString path = QDir(Env.dataDir).filePath(QStringLiteral("help/") + name);
  if (QFileInfo::exists(path)) Prompter().openExternal(QUrl::fromLocalFile(path));
}
