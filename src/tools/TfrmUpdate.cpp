#include "tools/TfrmUpdate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPolygon>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <climits>
#include <memory>

#include "app/ScopeGuard.h"
#include "tools/UpdateHttp.h"
#include "tools/UpdateRules.h"
#include "tools/UpdateSignature.h"
#include "tools/UpdateStaging.h"

TfrmUpdate::TfrmUpdate(QWidget* owner, const QString& dataDir)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      dataDir_(dataDir),
      http_(new update::UpdateHttp(this)) {
  setObjectName("frmUpdate");
  setWindowTitle(QString::fromUtf8("更新信息"));
  setFixedSize(520, 340);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(96, 96);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setScaledContents(true);
  {
    // Built-in picture: an arrow into a tray, drawn rather than shipped.
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2F, 0x6F, 0xB5));
    p.drawRect(40, 12, 16, 38);
    p.drawPolygon(QPolygon({QPoint(26, 48), QPoint(70, 48), QPoint(48, 72)}));
    p.setBrush(QColor(0x7A, 0x96, 0xB4));
    p.drawRoundedRect(14, 76, 68, 10, 3, 3);
    Image1->setPixmap(pm);
  }
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  QFont f = Label1->font();
  f.setPointSize(f.pointSize() + 2);
  f.setBold(true);
  Label1->setFont(f);
  JvMemo1 = new QPlainTextEdit(this);
  JvMemo1->setObjectName("JvMemo1");
  JvMemo1->setReadOnly(true);
  JvMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmoDetail = new QPlainTextEdit(this);
  mmoDetail->setObjectName("mmoDetail");
  mmoDetail->hide();
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 0);
  ProgressBar1->setValue(0);
  ProgressBar1->setMaximum(100);
  ProgressBar1->hide();
  btnInstall = new QPushButton(QString::fromUtf8("下载"), this);
  btnInstall->setObjectName("btnInstall");
  btnCancel = new QPushButton(QString::fromUtf8("取消"), this);
  btnCancel->setObjectName("btnCancel");

  auto* grid = new QGridLayout(this);
  grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(Label1, 0, 1);
  grid->addWidget(JvMemo1, 1, 1);
  grid->addWidget(ProgressBar1, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnInstall);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);

  connect(btnInstall, &QPushButton::clicked, this, [this] { btnInstallClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TfrmUpdate::~TfrmUpdate() = default;

void TfrmUpdate::btnCancelClick() {
  Cancelled = true;
  reject();
}

void TfrmUpdate::reject() {
  // Closing while files arrive ends the transfer; the loop then stops.
  if (downloading_) http_->abort();
  QDialog::reject();
}

void TfrmUpdate::AllowRetry() {
  if (!downloading_) btnInstall->setEnabled(true);
}

void TfrmUpdate::fail(const QString& reason) {
  failure_ = reason;
  qWarning("update: download failed: %s", qUtf8Printable(reason));
}

void TfrmUpdate::btnInstallClick() {
  // A click that arrives while files are fetched (the poll may have
  // enabled the button again) starts nothing.
  if (downloading_) return;
  InstallClicked = true;
  failure_.clear();
  ProgressBar1->setValue(0);
  QPointer<TfrmUpdate> self(this);
  const QString error = [&] {
    FlagGuard running(downloading_, true);
    return downloadAll();
  }();
  if (!self) return;
  if (!error.isEmpty()) {
    fail(error);
    // The dialog stays with both buttons off until the user closes it; the
    // check reports the failure from the flags.
    btnInstall->setEnabled(false);
    btnCancel->setEnabled(false);
    Label1->setText(FailText);
    JvMemo1->appendPlainText(QStringLiteral("\n") + error);
    return;
  }
  accept();
}

namespace {
// Hex SHA-256 of a file; empty when it cannot be read whole.
QString FileSha256(const QString& path) {
  QFile f(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) return QString();
  return QString::fromLatin1(hash.result().toHex());
}
}  // namespace

QString TfrmUpdate::downloadAll() {
  using namespace update;
  const QStringList addresses = SplitAddresses(UrlList);
  if (addresses.isEmpty()) return QStringLiteral("nothing to download");
  const QByteArray key = UpdatePublicKey();
  if (key.isEmpty())
    return tr("This build of the program carries no update signing key, so it downloads nothing.");
  // Without a digest per address a download could be any signed file,
  // last year's package included.
  if (Digests.size() != addresses.size())
    return QStringLiteral("the offer names no digest for its downloads");
  if (DatabaseMode)
    for (const QString& address : addresses)
      if (AddressType(address) != QLatin1String(kPackageType))
        return QStringLiteral("%1 is not a database package").arg(address);
  Staging staging(dataDir_);
  if (!staging.isValid()) return QStringLiteral("cannot make a staging folder in the data folder");

  ProgressBar1->show();
  btnInstall->setEnabled(false);
  btnCancel->setEnabled(false);

  struct Fetched {
    QString path;
    QString type;
  };
  std::vector<Fetched> fetched;
  for (qsizetype i = 0; i < addresses.size(); ++i) {
    const QString& address = addresses[i];
    ProgressBase = ProgressBar1->value();
    const std::optional<QString> name = AddressFileName(address);
    if (!name) return QStringLiteral("the address %1 names no file").arg(address);
    const QUrl url(address);
    if (!url.isValid() || url.isRelative()) return QStringLiteral("the address %1 is not valid").arg(address);
    const QString type = AddressType(address);
    const QString target = staging.downloadPath(*name);
    const bool withProgress = !DatabaseMode;
    // No larger than HEAD announced; without a size, no larger than an
    // unpacked package may grow.
    const qint64 announced = i < Sizes.size() ? Sizes[i] : -1;
    const qint64 cap = announced >= 0 ? announced : ZipLimits().maxBytes;
    const HttpResult got = http_->download(url, target, cap, [this, withProgress](qint64 bytes) {
      if (withProgress) ProgressBar1->setValue(int(std::min<qint64>(ProgressBase + bytes, INT_MAX)));
    });
    if (!got.ok) return QStringLiteral("%1: %2").arg(address, got.error);
    const HttpResult sig = http_->get(QUrl(address + QLatin1String(kSignatureSuffix)), 1024);
    if (!sig.ok) {
      QFile::remove(target);
      return QStringLiteral("%1: no signature (%2)").arg(address, sig.error);
    }
    if (!VerifyFileSignature(target, sig.body, key)) {
      QFile::remove(target);
      return tr("The signature of %1 does not match; the file was deleted.").arg(address);
    }
    if (FileSha256(target) != Digests[i]) {
      QFile::remove(target);
      return QStringLiteral("%1 is not the file this update offered; it was deleted").arg(address);
    }
    fetched.push_back({target, type});
  }

  if (DatabaseMode) {
    // Everything arrived and verified: unpack all, check all, then install.
    for (const Fetched& f : fetched)
      if (const QString why = staging.unpack(f.path); !why.isEmpty()) return why;
    if (const QString why = staging.check(OfferedVersion); !why.isEmpty()) return why;
    if (const QString why = staging.commit(); !why.isEmpty()) return why;
    DatabaseDownloaded = true;
    return QString();
  }

  // Program mode: the set-up program goes beside the data and is started.
  for (const Fetched& f : fetched) {
    if (f.type != QLatin1String(kSetupType)) {
      qInfo("update: %s is not a set-up program; not kept", qUtf8Printable(f.path));
      continue;
    }
    const QString setup = QDir(dataDir_).filePath(QLatin1String(kSetupFile));
    QFile::remove(setup);
    if (!QFile::rename(f.path, setup)) return QStringLiteral("cannot place the set-up program");
    QFile::setPermissions(setup, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!StartSetup(setup, dataDir_)) return QStringLiteral("the set-up program did not start");
    SetupStarted = true;
  }
  if (!SetupStarted) return QStringLiteral("the update holds no set-up program");
  return QString();
}

bool TfrmUpdate::StartSetup(const QString& program, const QString& workingDir) {
  // Started directly, never through a shell, and left to run on its own.
  return QProcess::startDetached(program, {}, workingDir);
}
