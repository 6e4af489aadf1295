// Update checks of the program and of the parameter databases, the
// installed versions and the revision history.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <climits>
#include <memory>
#include <stdexcept>

#include "app/IniFile.h"
#include "app/Prompts.h"
#include "app/ScopeGuard.h"
#include "app/TfrmInterface.h"
#include "tools/TfrmUpdate.h"
#include "tools/UpdateHttp.h"
#include "tools/UpdateRules.h"
#include "tools/UpdateSignature.h"

namespace {
const QString kCommon = QStringLiteral("common");
const QString kVersionFile = QStringLiteral("version_control.xml");

// The texts that differ between the two checks.
struct CheckTexts {
  const char* title;
  const char* already;
  const char* offer;
};
constexpr CheckTexts kSoftwareTexts{"UpdateTitle", "UpdateAlready", "UpdateNew"};
constexpr CheckTexts kDatabaseTexts{"DBUpdateTitle", "DBUpdateAlready", "DBUpdateNew"};

void CentreOver(QWidget* dialog, const QWidget* owner) {
  dialog->adjustSize();
  dialog->move(owner->geometry().center() - dialog->rect().center());
}
}  // namespace

void TfrmInterface::GetXMLDBVersion() {
  QFile f(QDir(Env.dataDir).filePath(kVersionFile));
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error("Cannot read version_control.xml: " + f.errorString().toStdString());
  const auto file = update::ParseVersionFile(f.readAll());
  if (!file) throw std::runtime_error("version_control.xml is not a readable XML document");
  if (!file->software || !file->software->version)
    throw std::runtime_error("version_control.xml has no Software/Version");
  LocalVersion = *file->software->version;
  if (!file->database || !file->database->version)
    throw std::runtime_error("version_control.xml has no Database/Version");
  DatabaseVersion = *file->database->version;
}

void TfrmInterface::Update1Click(QObject* sender) {
  RunUpdateCheck(false, sender == this);
}

void TfrmInterface::DBUpdateClick(QObject* sender) {
  RunUpdateCheck(true, sender == this);
}

void TfrmInterface::RunUpdateCheck(bool database, bool silent) {
  // A check started from a menu while another one waits on the network
  // would replace its request and its dialog: it is dropped instead.
  if (UpdateCheckRunning) {
    qInfo("update: a check is already running; this one is not started");
    return;
  }
  FlagGuard running(UpdateCheckRunning, true);
  const QString server = LangIni->readString(kCommon, QStringLiteral("update_server"), QString());
  if (server.trimmed().isEmpty()) return;  // no server set: no check at all
  const QByteArray key = update::UpdatePublicKey();
  if (key.isEmpty()) {
    const QString why =
        UpdateText("update_nokey", "This build carries no update signing key; updates are off.");
    qInfo("update: %s", qUtf8Printable(why));
    if (!silent) ReportMessage(why, 0);
    return;
  }

  try {
    update::UpdateHttp http;
    // A close (a termination signal) ends the running transfer at once.
    http.setCancelWhen([this] { return ClosePending; });
    VersionUrl = update::VersionFileUrl(server);
    const bool fetched = FetchVersionFile(http, database, key);

    const QString installed = database ? DatabaseVersion : LocalVersion;
    const int order = update::CompareVersions(installed, database ? LatestDatabaseVersion : LatestVersion);
    if (order > 0) return;
    if (order == 0) {
      // Only a value just fetched proves the installed one is the newest.
      if (!silent && fetched) ShowUpToDate(database);
      return;
    }
    OfferUpdate(http, database);
  } catch (const std::exception& e) {
    UpdateForm = nullptr;
    qWarning("update: check failed: %s", e.what());
    if (!silent && !ClosePending)
      ReportMessage(UpdateText("network_connect_fail", "network_connect_fail"), 0);
  }
}

QString TfrmInterface::UpdateText(const char* key, const char* def) const {
  return LangIni->readString(kCommon, LangKey(QLatin1String(key)), QString::fromUtf8(def));
}

bool TfrmInterface::FetchVersionFile(update::UpdateHttp& http, bool database, const QByteArray& key) {
  const update::HttpResult got = http.get(QUrl(VersionUrl));
  if (!got.ok) {
    qInfo("update: version file not fetched: %s", qUtf8Printable(got.error));
    return false;
  }
  const update::HttpResult sig = http.get(QUrl(VersionUrl + QLatin1String(update::kSignatureSuffix)), 1024);
  if (!sig.ok || !update::VerifySignature(got.body, sig.body, key)) {
    qWarning("update: the version file's signature does not match; it is not used");
    return false;
  }
  const auto file = update::ParseVersionFile(got.body);
  const auto& entry = file ? (database ? file->database : file->software) : std::nullopt;
  if (!entry || !entry->version) {
    qInfo("update: version file without the element of this check");
    return false;
  }
  (database ? LatestDatabaseVersion : LatestVersion) = *entry->version;
  const auto& notes = Chinese1->isChecked() ? entry->readmeCn : entry->readmeEn;
  if (!notes) return true;
  (database ? DbReadmeUrl : ReadmeUrl) = *notes;
  // A check offers only its own address; without one it offers nothing.
  (database ? DbDownloadUrl : DownloadUrl) = entry->url.value_or(QString());
  // The digests belong to these addresses only.
  (database ? DbDownloadSha256 : DownloadSha256) = entry->sha256.value_or(QString());
  return true;
}

void TfrmInterface::ShowUpToDate(bool database) {
  const CheckTexts& keys = database ? kDatabaseTexts : kSoftwareTexts;
  auto notice = std::make_unique<TfrmUpdate>(this, Env.dataDir);
  notice->DatabaseMode = database;
  notice->setWindowTitle(UpdateText(keys.title, "更新信息"));
  notice->Label1->setText(UpdateText(keys.already, "已经是最新版本了！"));
  notice->btnInstall->setText(UpdateText("UpdateInstall", "确定"));
  notice->btnCancel->setText(UpdateText("UpdateCancel", "取消"));
  notice->btnInstall->hide();
  notice->JvMemo1->clear();
  LoadImageFile(notice->Image1, LangIni->readString(kCommon, QStringLiteral("updateimage"), QString()));
  if (database) UpdateForm = notice.get();
  CentreOver(notice.get(), this);
  Prompter().execDialog(notice.get());
  if (database) UpdateForm = nullptr;
}

void TfrmInterface::OfferUpdate(update::UpdateHttp& http, bool database) {
  if (update::SplitAddresses(database ? DbDownloadUrl : DownloadUrl).isEmpty()) {
    qInfo("update: a newer version is listed without a download address; nothing offered");
    return;
  }
  std::unique_ptr<TfrmUpdate> offer = MakeUpdateOffer(http, database);
  if (database) UpdateForm = offer.get();
  CentreOver(offer.get(), this);
  Prompter().execDialog(offer.get());

  if (ClosePending) {
    // The program is closing (a termination signal closed the dialog):
    // nothing more is reported or waited for; the next start reads what
    // is installed.
    UpdateForm = nullptr;
    qInfo("update: closing; the check ends here");
    return;
  }
  if (!database) {
    const bool started = offer->SetupStarted;
    offer.reset();
    // The started set-up program takes over.
    if (started) close();
    return;
  }
  const bool downloaded = offer->DatabaseDownloaded;
  // The link goes off with a database download, and stays off after a
  // failed one.
  if (offer->InstallClicked) ToggleLink();
  const bool cancelled = offer->Cancelled;
  UpdateForm = nullptr;
  offer.reset();
  if (cancelled) return;
  if (!downloaded) {
    ReportMessage(UpdateText("Upgrade_fail", "升级失败,请重新升级!"), 2);
    return;
  }
  FinishDatabaseUpdate();
}

std::unique_ptr<TfrmUpdate> TfrmInterface::MakeUpdateOffer(update::UpdateHttp& http, bool database) {
  const CheckTexts& keys = database ? kDatabaseTexts : kSoftwareTexts;
  const QString& readme = database ? DbReadmeUrl : ReadmeUrl;
  const QString& download = database ? DbDownloadUrl : DownloadUrl;
  auto offer = std::make_unique<TfrmUpdate>(this, Env.dataDir);
  QString notesText;
  if (!readme.trimmed().isEmpty()) {
    const update::HttpResult notes = http.get(QUrl(readme));
    if (notes.ok)
      notesText = QString::fromUtf8(notes.body);
    else
      qInfo("update: release notes not fetched: %s", qUtf8Printable(notes.error));
  }
  offer->DatabaseMode = database;
  offer->setWindowTitle(UpdateText(keys.title, "更新信息"));
  offer->Label1->setText(UpdateText(keys.offer, "版本更新了！"));
  offer->btnInstall->setText(UpdateText("UpdateInstall", "确定"));
  offer->btnCancel->setText(UpdateText("UpdateCancel", "取消"));
  offer->JvMemo1->setPlainText(notesText);
  offer->FailText = UpdateText("Upgrade_fail", "升级失败,请重新升级!");
  // The bar's maximum is the size of all addresses together; a size that
  // cannot be read keeps the download button off. Each size also caps
  // its own download.
  qint64 total = 0;
  const QStringList addresses = update::SplitAddresses(download);
  QList<qint64> sizes(addresses.size(), -1);
  for (qsizetype i = 0; i < addresses.size(); ++i) {
    const update::HttpResult size = http.head(QUrl(addresses[i]));
    if (!size.ok || !size.contentLength) {
      qInfo("update: size of %s not known (%s); download not offered", qUtf8Printable(addresses[i]),
            qUtf8Printable(size.ok ? QStringLiteral("no Content-Length") : size.error));
      offer->btnInstall->setEnabled(false);
      break;
    }
    sizes[i] = *size.contentLength;
    total += *size.contentLength;
  }
  offer->ProgressBar1->setMaximum(int(std::clamp<qint64>(total, 1, INT_MAX)));
  offer->UrlList = download;
  offer->Sizes = sizes;
  // Without them the dialog refuses the download; said once here.
  const auto offered = update::OfferDigests(database ? DbDownloadSha256 : DownloadSha256, download);
  if (!offered) qWarning("update: the offer names no SHA-256 for each download; it cannot be installed");
  offer->Digests = offered.value_or(QStringList());
  offer->OfferedVersion = database ? LatestDatabaseVersion : QString();
  return offer;
}

void TfrmInterface::FinishDatabaseUpdate() {
  ReportMessage(UpdateText("upgrade_succ", "升级成功"), 2);
  IdentifyDeviceAgain();
  GetXMLDBVersion();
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
  Prompter().openExternal(address);
}
