#pragma once
// Helpers of the update tests: a key pair of the test's own that the
// program trusts while it lives, archives built entry by entry (with the
// faults a hostile package may carry), and a snapshot of a folder tree.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <vector>

// Generates an Ed25519 key pair and installs its public half as the update
// key for the object's lifetime.
class TestSigner {
 public:
  TestSigner();
  ~TestSigner();
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;
  QByteArray sign(const QByteArray& message) const;
  QByteArray publicKey() const { return pk_; }

 private:
  QByteArray pk_, sk_;
};

// The key pair whose public half the CI test build is configured with
// (scripts/test): signs with it and leaves the trusted key as built.
QByteArray SignWithBuildTestKey(const QByteArray& message);
QByteArray BuildTestPublicKey();

// Lower-case hex SHA-256, as a version file names a download.
QString Sha256Hex(const QByteArray& bytes);

struct ZipEntry {
  QString name;
  QByteArray data;
  enum Kind { File, Folder, Symlink } kind = File;
};
// A stored (uncompressed) archive of the entries, in order.
QByteArray MakeZip(const std::vector<ZipEntry>& entries);
// The archive with one byte of entry data flipped, found by its content:
// its checksum no longer matches.
QByteArray CorruptEntry(QByteArray zip, const QByteArray& entryData);

// Every file under root (relative path -> bytes), symbolic links as
// "-> target". Staging folders left behind show up as well.
QMap<QString, QByteArray> SnapshotTree(const QString& root);

// Writes bytes to a file; false on failure.
bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// A version file with the two elements (empty texts leave an element out);
// a non-empty digest list ("|" between digests) becomes the Sha256 element.
QByteArray VersionXml(const QString& software, const QString& database, const QString& softwareUrl = {},
                      const QString& databaseUrl = {}, const QString& readmeEn = {},
                      const QString& softwareSha = {}, const QString& databaseSha = {});
