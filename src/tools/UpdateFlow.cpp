#include "tools/UpdateFlow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/Prompts.h"
#include "app/RegularFile.h"
#include "app/ScopeGuard.h"
#include "app/WindowTexts.h"
#include "tools/UpdateHttp.h"
#include "tools/UpdateRules.h"
#include "tools/UpdateSignature.h"
#include "tools/UpdateStaging.h"

namespace {

// The texts that differ between the two checks.
struct CheckTexts {
  const char* title;
  const char* already;
  const char* offer;
};
constexpr CheckTexts kSoftwareTexts{"UpdateTitle", "UpdateAlready", "UpdateNew"};
constexpr CheckTexts kDatabaseTexts{"DBUpdateTitle", "DBUpdateAlready", "DBUpdateNew"};

// Hex SHA-256 of a file; empty when it cannot be read whole.
QString FileSha256(const QString& path) {
  QFile f(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) return QString();
  return QString::fromLatin1(hash.result().toHex());
}

// Starts a verified set-up program; false when it could not be started.
bool StartSetup(const QString& program, const QString& workingDir) {
  // Started directly, never through a shell, and left to run on its own.
  return QProcess::startDetached(program, {}, workingDir);
}
}  // namespace

UpdateFlow::UpdateFlow(Env env, QObject* parent) : QObject(parent), env_(std::move(env)) {}

UpdateFlow::~UpdateFlow() = default;

void UpdateFlow::readInstalled() {
  QByteArray bytes;
  FileProblem problem;
  if (ReadRegularFile(QDir(env_.dataDir).filePath(QLatin1String(update::kVersionFile)), kPickedFileMaxBytes,
                      &bytes, &problem) != FileOpen::Opened)
    throw FileRefused("Cannot read version_control.xml: " +
                          FileRefusalText(problem, PairTextOf(nullptr, false)).toStdString(),
                      problem);
  const auto file = update::ParseVersionFile(bytes);
  if (!file) throw std::runtime_error("version_control.xml is not a readable XML document");
  if (!file->software || !file->software->version)
    throw std::runtime_error("version_control.xml has no Software/Version");
  installed_.program = *file->software->version;
  if (!file->database || !file->database->version)
    throw std::runtime_error("version_control.xml has no Database/Version");
  installed_.database = *file->database->version;
}

QString UpdateFlow::text(const char* key, const char* def) const {
  const QString language = env_.chinese() ? QStringLiteral("chs") : QStringLiteral("eng");
  return env_.common(language + QLatin1String(key), QString::fromUtf8(def));
}

void UpdateFlow::run(Check check, bool silent) {
  // A check started from a menu while another one waits on the network
  // would replace its request and its dialog: it is dropped instead.
  if (running_) {
    qInfo("update: a check is already running; this one is not started");
    return;
  }
  FlagGuard running(running_, true);
  const QString server = env_.common(QStringLiteral("update_server"), QString());
  if (server.trimmed().isEmpty()) {
    // No check at all; a menu click is told why rather than left without
    // an answer.
    const QString why =
        text("update_noserver",
             "No update server is set (update_server in lang.ini), so there is nothing to check.");
    qInfo("update: %s", qUtf8Printable(why));
    if (!silent) emit report(why, 1);
    return;
  }
  const QByteArray key = update::UpdatePublicKey();
  if (key.isEmpty()) {
    const QString why = text("update_nokey", "This build carries no update signing key; updates are off.");
    qInfo("update: %s", qUtf8Printable(why));
    if (!silent) emit report(why, 0);
    return;
  }

  try {
    update::UpdateHttp http;
    // A close (a termination signal) ends the running transfer at once.
    http.setCancelWhen([this] { return env_.closing(); });
    const bool fetched = fetchVersionFile(http, check, key, update::VersionFileUrl(server));

    const QString installed = check == Check::Database ? installed_.database : installed_.program;
    const int order = update::CompareVersions(installed, latest(check).version);
    if (order > 0) return;
    if (order == 0) {
      // Only a value just fetched proves the installed one is the newest.
      if (!silent && fetched) showUpToDate(check);
      return;
    }
    offerUpdate(http, check);
  } catch (const std::exception& e) {
    databaseDialog_ = nullptr;
    qWarning("update: check failed: %s", e.what());
    if (!silent && !env_.closing()) emit report(text("network_connect_fail", "network_connect_fail"), 0);
  }
}

// Guarded: a version file that cannot be fetched, verified or read leaves
// the entries not yet written as they were, without a message. True when
// the latest version was read.
bool UpdateFlow::fetchVersionFile(update::UpdateHttp& http, Check check, const QByteArray& key,
                                  const QString& url) {
  const update::HttpResult got = http.get(QUrl(url));
  if (!got.ok) {
    qInfo("update: version file not fetched: %s", qUtf8Printable(got.error));
    return false;
  }
  const update::HttpResult sig = http.get(QUrl(url + QLatin1String(update::kSignatureSuffix)), 1024);
  if (!sig.ok || !update::VerifySignature(got.body, sig.body, key)) {
    qWarning("update: the version file's signature does not match; it is not used");
    return false;
  }
  const auto file = update::ParseVersionFile(got.body);
  const bool database = check == Check::Database;
  const auto& entry = file ? (database ? file->database : file->software) : std::nullopt;
  if (!entry || !entry->version) {
    qInfo("update: version file without the element of this check");
    return false;
  }
  Latest& latest = latestOf(check);
  latest.version = *entry->version;
  const auto& notes = env_.chinese() ? entry->readmeCn : entry->readmeEn;
  if (!notes) return true;
  latest.readme = *notes;
  // A check offers only its own address; without one it offers nothing.
  latest.downloads = entry->url.value_or(QString());
  // The digests belong to these addresses only.
  latest.sha256 = entry->sha256.value_or(QString());
  return true;
}

void UpdateFlow::startView(Check check, bool offer) {
  const CheckTexts& keys = check == Check::Database ? kDatabaseTexts : kSoftwareTexts;
  outcome_ = Outcome{};
  view_ = View{};
  view_.check = check;
  view_.offer = offer;
  view_.title = text(keys.title, "更新信息");
  view_.label = offer ? text(keys.offer, "版本更新了！") : text(keys.already, "已经是最新版本了！");
  view_.installText = text("UpdateInstall", "确定");
  view_.cancelText = text("UpdateCancel", "取消");
}

void UpdateFlow::showUpToDate(Check check) {
  startView(check, false);
  sizes_.clear();
  digests_.clear();
  view_.picture = env_.common(QStringLiteral("updateimage"), QString());
  std::shared_ptr<QDialog> notice = env_.makeDialog(*this);
  if (check == Check::Database) databaseDialog_ = notice.get();
  env_.prompts->execDialog(notice.get());
  if (check == Check::Database) databaseDialog_ = nullptr;
}

// Offers the newer version and follows up on what the user did with it.
void UpdateFlow::offerUpdate(update::UpdateHttp& http, Check check) {
  const bool database = check == Check::Database;
  if (update::SplitAddresses(latest(check).downloads).isEmpty()) {
    qInfo("update: a newer version is listed without a download address; nothing offered");
    return;
  }
  prepareOffer(http, check);
  std::shared_ptr<QDialog> offer = env_.makeDialog(*this);
  if (database) databaseDialog_ = offer.get();
  env_.prompts->execDialog(offer.get());

  if (env_.closing()) {
    // The program is closing (a termination signal closed the dialog):
    // nothing more is reported or waited for; the next start reads what
    // is installed.
    databaseDialog_ = nullptr;
    qInfo("update: closing; the check ends here");
    return;
  }
  if (!database) {
    const bool started = outcome_.setupStarted;
    offer.reset();
    if (started) emit setupStarted();
    return;
  }
  const bool downloaded = outcome_.databaseInstalled;
  if (outcome_.downloadTried) emit databaseDownloadTried();
  const bool cancelled = outcome_.cancelled;
  databaseDialog_ = nullptr;
  offer.reset();
  if (cancelled) return;
  if (!downloaded) {
    emit report(text("Upgrade_fail", "升级失败,请重新升级!"), 2);
    return;
  }
  finishDatabaseUpdate();
}

void UpdateFlow::prepareOffer(update::UpdateHttp& http, Check check) {
  const bool database = check == Check::Database;
  const Latest& latest = this->latest(check);
  QString notesText;
  if (!latest.readme.trimmed().isEmpty()) {
    const update::HttpResult notes = http.get(QUrl(latest.readme));
    if (notes.ok)
      notesText = QString::fromUtf8(notes.body);
    else
      qInfo("update: release notes not fetched: %s", qUtf8Printable(notes.error));
  }
  // The texts are read once the notes are in, in the language chosen now.
  startView(check, true);
  view_.notes = notesText;
  view_.failText = text("Upgrade_fail", "升级失败,请重新升级!");
  view_.downloads = latest.downloads;
  offeredVersion_ = database ? latest.version : QString();
  // Each offer fetches with a client of its own.
  downloadHttp_ = std::make_unique<update::UpdateHttp>();
  progress_ = 0;
  const QStringList addresses = update::SplitAddresses(latest.downloads);
  sizes_ = QList<qint64>(addresses.size(), -1);
  // Without a digest per address nothing of the offer can be installed: it
  // is shown with its download off and the reason, and nothing is fetched.
  const auto offered = update::OfferDigests(latest.sha256, latest.downloads);
  digests_ = offered.value_or(QStringList());
  if (!offered) {
    qWarning("update: the offer names no SHA-256 for each download; it cannot be installed");
    view_.installEnabled = false;
    view_.unavailable = text("update_nodigest",
                             "This update does not name a checksum for each of its files, so it cannot be "
                             "downloaded.");
    return;
  }
  // The bar's maximum is the size of all addresses together; a size that
  // cannot be read keeps the download button off. Each size also caps
  // its own download.
  qint64 total = 0;
  for (qsizetype i = 0; i < addresses.size(); ++i) {
    const update::HttpResult size = http.head(QUrl(addresses[i]));
    if (!size.ok || !size.contentLength) {
      qInfo("update: size of %s not known (%s); download not offered", qUtf8Printable(addresses[i]),
            qUtf8Printable(size.ok ? QStringLiteral("no Content-Length") : size.error));
      view_.installEnabled = false;
      break;
    }
    sizes_[i] = *size.contentLength;
    total += *size.contentLength;
  }
  view_.maximum = int(std::clamp<qint64>(total, 1, INT_MAX));
}

// A database was installed: reported, the device identified anew (by the
// owner) and the new versions read.
void UpdateFlow::finishDatabaseUpdate() {
  emit report(text("upgrade_succ", "升级成功"), 2);
  emit databaseInstalled();
  readInstalled();
  emit installedChanged();
}

void UpdateFlow::abortDownload() {
  // Closing while files arrive ends the transfer; the loop then stops.
  if (downloading_ && downloadHttp_) downloadHttp_->abort();
}

void UpdateFlow::allowRetry() {
  // An offer shown with its download off (no digests, no sizes) stays off:
  // a click could only fail.
  if (databaseDialog_ && !downloading_ && view_.offer && view_.installEnabled) emit retryAllowed();
}

void UpdateFlow::setProgress(qint64 value) {
  // As a bar takes it: a value outside its range leaves it as it was.
  if (value < 0 || value > view_.maximum) return;
  progress_ = int(value);
  emit progressChanged(progress_);
}

void UpdateFlow::install() {
  // A click that arrives while files are fetched (the poll may have
  // enabled the button again) starts nothing.
  if (downloading_) return;
  outcome_.downloadTried = true;
  outcome_.failure.clear();
  setProgress(0);
  QPointer<UpdateFlow> self(this);
  const QString error = [&] {
    FlagGuard running(downloading_, true);
    return downloadAll();
  }();
  if (!self) return;
  if (!error.isEmpty()) {
    outcome_.failure = error;
    qWarning("update: download failed: %s", qUtf8Printable(error));
    // The dialog stays until the user closes it; the check then reports
    // the failure.
    emit downloadFailed(error);
    return;
  }
  emit downloadDone();
}

// Every file is checked against its detached signature and against the
// digest the signed version file gave for its address, so only the files of
// this offer are taken (an older signed package served in their place is
// not); nothing reaches the data folder until all addresses have arrived.
QString UpdateFlow::downloadAll() {
  using namespace update;
  const bool database = view_.check == Check::Database;
  const QStringList addresses = SplitAddresses(view_.downloads);
  if (addresses.isEmpty()) return QStringLiteral("nothing to download");
  const QByteArray key = UpdatePublicKey();
  if (key.isEmpty())
    return tr("This build of the program carries no update signing key, so it downloads nothing.");
  // Without a digest per address a download could be any signed file,
  // last year's package included.
  if (digests_.size() != addresses.size())
    return QStringLiteral("the offer names no digest for its downloads");
  if (database)
    for (const QString& address : addresses)
      if (AddressType(address) != QLatin1String(kPackageType))
        return QStringLiteral("%1 is not a database package").arg(address);
  Staging staging(env_.dataDir);
  if (!staging.isValid()) return QStringLiteral("cannot make a staging folder in the data folder");

  emit downloadStarted();

  struct Fetched {
    QString path;
    QString type;
  };
  std::vector<Fetched> fetched;
  for (qsizetype i = 0; i < addresses.size(); ++i) {
    const QString& address = addresses[i];
    const int base = progress_;
    const std::optional<QString> name = AddressFileName(address);
    if (!name) return QStringLiteral("the address %1 names no file").arg(address);
    const QUrl url(address);
    if (!url.isValid() || url.isRelative()) return QStringLiteral("the address %1 is not valid").arg(address);
    const QString type = AddressType(address);
    const QString target = staging.downloadPath(*name);
    const bool withProgress = !database;
    // No larger than HEAD announced; without a size, no larger than an
    // unpacked package may grow.
    const qint64 announced = i < sizes_.size() ? sizes_[i] : -1;
    const qint64 cap = announced >= 0 ? announced : ZipLimits().maxBytes;
    const HttpResult got =
        downloadHttp_->download(url, target, cap, [this, withProgress, base](qint64 bytes) {
          if (withProgress) setProgress(std::min<qint64>(base + bytes, INT_MAX));
        });
    if (!got.ok) return QStringLiteral("%1: %2").arg(address, got.error);
    const HttpResult sig = downloadHttp_->get(QUrl(address + QLatin1String(kSignatureSuffix)), 1024);
    if (!sig.ok) {
      QFile::remove(target);
      return QStringLiteral("%1: no signature (%2)").arg(address, sig.error);
    }
    if (!VerifyFileSignature(target, sig.body, key)) {
      QFile::remove(target);
      return tr("The signature of %1 does not match; the file was deleted.").arg(address);
    }
    if (FileSha256(target) != digests_[i]) {
      QFile::remove(target);
      return QStringLiteral("%1 is not the file this update offered; it was deleted").arg(address);
    }
    fetched.push_back({target, type});
  }

  if (database) {
    // Everything arrived and verified: unpack all, check all, then install.
    for (const Fetched& f : fetched)
      if (const QString why = staging.unpack(f.path); !why.isEmpty()) return why;
    if (const QString why = staging.check(offeredVersion_); !why.isEmpty()) return why;
    if (const QString why = staging.commit(); !why.isEmpty()) return why;
    outcome_.databaseInstalled = true;
    return QString();
  }

  // Program mode: the set-up program goes beside the data and is started.
  for (const Fetched& f : fetched) {
    if (f.type != QLatin1String(kSetupType)) {
      qInfo("update: %s is not a set-up program; not kept", qUtf8Printable(f.path));
      continue;
    }
    const QString setup = QDir(env_.dataDir).filePath(QLatin1String(kSetupFile));
    QFile::remove(setup);
    if (!QFile::rename(f.path, setup)) return QStringLiteral("cannot place the set-up program");
    QFile::setPermissions(setup, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!StartSetup(setup, env_.dataDir)) return QStringLiteral("the set-up program did not start");
    outcome_.setupStarted = true;
  }
  if (!outcome_.setupStarted) return QStringLiteral("the update holds no set-up program");
  return QString();
}
