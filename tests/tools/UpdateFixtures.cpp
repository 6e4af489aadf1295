/*
 * Builds the fixtures the update tests share: signing keys, stored zip archives, SHA-256 hex
 * digests, folder snapshots and version XML. A TestSigner makes a fresh random Ed25519 pair and
 * installs its public half as the update key until it is destroyed. The build test key is instead
 * derived from a fixed phrase, so every run yields the same pair. MakeZip writes through libzip to
 * disk and reads the bytes back, and CorruptEntry and SnapshotTree let tests damage a package and
 * compare trees before and after.
 */
#include "UpdateFixtures.h"

#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <stdexcept>

#include "tools/UpdateSignature.h"

TestSigner::TestSigner() {
  // sodium_init returns a negative value only on failure; a repeat call after success is harmless.
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  pk_.resize(crypto_sign_PUBLICKEYBYTES);
  sk_.resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk_.data()),
                      reinterpret_cast<unsigned char*>(sk_.data()));
  // The address of pk_ is installed, so the trusted key stays valid only while this object lives,
  // which is why the destructor clears it and copying is deleted.
  update::SetUpdatePublicKey(&pk_);
}

TestSigner::~TestSigner() {
  update::SetUpdatePublicKey(nullptr);
}

QByteArray TestSigner::sign(const QByteArray& message) const {
  QByteArray sig(crypto_sign_BYTES, '\0');
  // A detached signature is always crypto_sign_BYTES long, so no length output is needed
  // (nullptr).
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<unsigned long long>(message.size()),
                       reinterpret_cast<const unsigned char*>(sk_.constData()));
  return sig;
}

namespace {
// The private half: a seed everybody can read, so it signs test fixtures
// and nothing else.
struct BuildTestKey {
  QByteArray pk, sk;
  BuildTestKey() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    unsigned char seed[crypto_sign_SEEDBYTES];
    const QByteArray phrase = "escdesk update test key";
    // The SHA-256 digest is 32 bytes, exactly crypto_sign_SEEDBYTES, so it fills the seed and
    // fixes the key pair.
    crypto_hash_sha256(seed, reinterpret_cast<const unsigned char*>(phrase.constData()),
                       static_cast<unsigned long long>(phrase.size()));
    pk.resize(crypto_sign_PUBLICKEYBYTES);
    sk.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(pk.data()),
                             reinterpret_cast<unsigned char*>(sk.data()), seed);
  }
};
const BuildTestKey& TheBuildTestKey() {
  // Built once on first use; C++ makes this initialisation thread-safe.
  static const BuildTestKey key;
  return key;
}
}  // namespace

QByteArray SignWithBuildTestKey(const QByteArray& message) {
  QByteArray sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<unsigned long long>(message.size()),
                       reinterpret_cast<const unsigned char*>(TheBuildTestKey().sk.constData()));
  return sig;
}

QByteArray BuildTestPublicKey() {
  return TheBuildTestKey().pk;
}

QString Sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray MakeZip(const std::vector<ZipEntry>& entries) {
  QTemporaryFile tmp;
  if (!tmp.open()) return {};
  // The temporary file only reserves a unique name; libzip creates the archive beside it under
  // that name plus ".zip".
  const QString path = tmp.fileName() + QStringLiteral(".zip");
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) return {};
  for (const ZipEntry& e : entries) {
    const QByteArray name = e.name.toUtf8();
    if (e.kind == ZipEntry::Folder) {
      zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    // With freep 0, libzip reads e.data at zip_close without owning it; the entries outlive that
    // call.
    zip_source_t* src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    // A duplicate name replaces the earlier entry. On failure the source was not consumed, so it
    // is freed here and the entry is skipped.
    const zip_int64_t index = zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(src);
      continue;
    }
    zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
    // The Unix mode goes in the high 16 bits: S_IFREG|0644 is 0x81A4, stored as 0x81A40000; a
    // Symlink's data becomes its target.
    const mode_t mode = (e.kind == ZipEntry::Symlink ? S_IFLNK | 0777 : S_IFREG | 0644);
    zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
  }
  // A failed close leaves the handle open, so it is discarded.
  if (zip_close(za) != 0) {
    zip_discard(za);
    return {};
  }
  const QByteArray bytes = ReadFile(path);
  QFile::remove(path);
  return bytes;
}

QByteArray CorruptEntry(QByteArray zip, const QByteArray& entryData) {
  const qsizetype at = zip.indexOf(entryData);
  // Flips the middle byte of the first match: 10 bytes found at offset 100 change byte 105. Absent
  // content leaves the archive unchanged.
  if (at >= 0) zip[at + entryData.size() / 2] = char(zip[at + entryData.size() / 2] ^ 0x5A);
  return zip;
}

QMap<QString, QByteArray> SnapshotTree(const QString& root) {
  QMap<QString, QByteArray> out;
  const QDir base(root);
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    const QString rel = base.relativeFilePath(path);
    // Links are tested first, so a link to a folder is recorded as a link, not as a folder.
    if (info.isSymLink())
      out[rel] = "-> " + QFile::encodeName(info.symLinkTarget());
    else if (info.isDir())
      out[rel + QLatin1Char('/')] = QByteArray();
    else
      out[rel] = ReadFile(path);
  }
  return out;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A short write counts as failure.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  // An unreadable file reads as empty, like an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray VersionXml(const QString& software, const QString& database, const QString& softwareUrl,
                      const QString& databaseUrl, const QString& readmeEn, const QString& softwareSha,
                      const QString& databaseSha) {
  auto element = [&](const char* name, const QString& version, const QString& url, const QString& sha) {
    // readmeEn fills both Readme elements. Url is left out only when null, so an empty non-null
    // URL still writes an empty Url element.
    if (version.isEmpty()) return QString();
    QString e = QStringLiteral(
                    "  <%1>\n    <Version>%2</Version>\n    <ReadmeCn>%3</ReadmeCn>\n"
                    "    <ReadmeEn>%3</ReadmeEn>\n")
                    .arg(QLatin1String(name), version.toHtmlEscaped(), readmeEn.toHtmlEscaped());
    if (!url.isNull()) e += QStringLiteral("    <Url>%1</Url>\n").arg(url.toHtmlEscaped());
    if (!sha.isEmpty()) e += QStringLiteral("    <Sha256>%1</Sha256>\n").arg(sha.toHtmlEscaped());
    return e + QStringLiteral("  </%1>\n").arg(QLatin1String(name));
  };
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Versions>\n") +
          element("Software", software, softwareUrl, softwareSha) +
          element("Database", database, databaseUrl, databaseSha) + QStringLiteral("</Versions>\n"))
      .toUtf8();
}
