// The update checks of the program and of the parameter databases (run by
// the window's UpdateFlow) and the revision history.
#include <QAction>
#include <QDebug>
#include <QDir>
#include <QUrl>
#include <memory>

#include "app/IniFile.h"
#include "app/Prompts.h"
#include "app/TfrmInterface.h"
#include "tools/TfrmUpdate.h"
#include "tools/UpdateFlow.h"
#include "tools/UpdateHttp.h"
#include "tools/UpdateRules.h"

namespace {
const QString kCommon = QStringLiteral("common");
}  // namespace

void TfrmInterface::MakeUpdateFlow() {
  UpdateFlow::Env env;
  env.dataDir = Env.dataDir;
  env.prompts = &Prompter();
  env.common = [this](const QString& key, const QString& def) {
    return LangIni ? LangIni->readString(kCommon, key, def) : def;
  };
  env.chinese = [this] { return ChineseChosen(); };
  env.closing = [this] { return ClosePending; };
  env.makeDialog = [this](UpdateFlow& flow) -> std::shared_ptr<QDialog> {
    auto dialog = std::make_shared<TfrmUpdate>(flow, this);
    LoadImageFile(dialog->Image1, flow.view().picture);
    dialog->adjustSize();
    dialog->move(geometry().center() - dialog->rect().center());
    return dialog;
  };
  Updates = std::make_unique<UpdateFlow>(std::move(env));
  connect(Updates.get(), &UpdateFlow::report, this, &TfrmInterface::ReportMessage);
  // The link goes off with a database download, and stays off after a
  // failed one.
  connect(Updates.get(), &UpdateFlow::databaseDownloadTried, this, [this] { ToggleLink(); });
  // A database install took the link off: on again, so the next poll
  // identifies the device and chooses its database anew.
  connect(Updates.get(), &UpdateFlow::databaseInstalled, this, [this] { ToggleLink(); });
  connect(Updates.get(), &UpdateFlow::installedChanged, this, [this] { ShowInstalledDatabase(); });
  // The started set-up program takes over.
  connect(Updates.get(), &UpdateFlow::setupStarted, this, [this] { close(); });
}

void TfrmInterface::Update1Click(QObject* sender) {
  Updates->run(UpdateFlow::Check::Program, sender == this);
}

void TfrmInterface::DBUpdateClick(QObject* sender) {
  Updates->run(UpdateFlow::Check::Database, sender == this);
}

void TfrmInterface::ShowInstalledDatabase() {
  DatabaseVersion = Updates->installed().database;
  const bool chinese = Chinese1->isChecked();
  const QString title = LangIni->readString(
      kCommon, chinese ? QStringLiteral("chsTitle") : QStringLiteral("engTitle"), QStringLiteral("ESC Desk"));
  setWindowTitle(update::InstalledCaption(chinese, title, SoftwareVersion, DatabaseVersion));
}

void TfrmInterface::History1Click() {
  const bool chinese = Chinese1->isChecked();
  const QString site = LangIni->readString(kCommon, QStringLiteral("history_site"), QString());
  bool answered = false;
  if (!site.trimmed().isEmpty()) {
    update::UpdateHttp http;
    const update::HttpResult probe = http.head(QUrl(update::HistoryProbeUrl(site)));
    answered = probe.ok;
    if (!answered) qInfo("update: history site not reached: %s", qUtf8Printable(probe.error));
  }
  QUrl address;
  if (answered) {
    const QString page = LangIni->readString(
        kCommon, chinese ? QStringLiteral("chsHistory") : QStringLiteral("engHistory"), QString());
    if (page.isEmpty()) return;  // the site answered but no page is set
    address = QUrl(page);
  } else {
    address = QUrl::fromLocalFile(QDir(Env.dataDir)
                                      .filePath(chinese ? QStringLiteral("history/index_cn.html")
                                                        : QStringLiteral("history/index_en.html")));
  }
  OpenInBrowser(address,
                LangIni->readString(kCommon, LangKey(QStringLiteral("history_no_browser")),
                                    QStringLiteral("No web browser could open the revision history:")));
}
