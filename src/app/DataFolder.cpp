#include "app/DataFolder.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include "app/IniFile.h"

namespace {
const QString kCommon = QStringLiteral("common");
const QString kLangIni = QStringLiteral("lang.ini");

QByteArray Sha256(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool ReadWhole(const QString& path, QByteArray* bytes, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return false;
  }
  *bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    *error = file.errorString();
    return false;
  }
  return true;
}

// relative path -> hash of the shipped file it was seeded from
QHash<QString, QByteArray> ReadSeedRecord(const QString& path) {
  QHash<QString, QByteArray> record;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return record;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const qsizetype space = line.indexOf(' ');
    if (space != 64) continue;
    record.insert(QString::fromUtf8(line.mid(space + 1)), line.left(space));
  }
  return record;
}

QByteArray SeedRecordBytes(const QHash<QString, QByteArray>& record) {
  QStringList paths = record.keys();
  paths.sort();
  QByteArray bytes;
  for (const QString& p : paths) bytes += record.value(p) + ' ' + p.toUtf8() + '\n';
  return bytes;
}

QString Native(const QString& path) {
  return QDir::toNativeSeparators(path);
}
}  // namespace

bool IsUserWrittenKey(const QString& key) {
  static const QRegularExpression pattern(QStringLiteral("^(lang|cacl([1-9]|1[0-9])|export_[a-z]+_index)$"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(key).hasMatch();
}

QByteArray MergeShippedLangIni(const IniFile& shipped, const IniFile& user) {
  IniFile merged = shipped;
  for (const QString& key : user.keys(kCommon))
    if (IsUserWrittenKey(key)) merged.writeString(kCommon, key, user.readString(kCommon, key, QString()));
  return merged.serialize().mid(3);
}

DataFolderResult PrepareDataFolder(const QString& shippedDir, const QString& userDir) {
  DataFolderResult result;
  result.dataDir = shippedDir;
  if (userDir.isEmpty()) {
    result.problems << QStringLiteral("no per-user data folder is known; using %1").arg(Native(shippedDir));
    return result;
  }
  const QString shippedCanonical = QFileInfo(shippedDir).canonicalFilePath();
  if (!shippedCanonical.isEmpty() && shippedCanonical == QFileInfo(userDir).canonicalFilePath()) {
    result.dataDir = userDir;
    return result;
  }
  if (!QDir().mkpath(userDir)) {
    result.problems << QStringLiteral("cannot create the data folder %1; using %2")
                           .arg(Native(userDir), Native(shippedDir));
    return result;
  }
  result.dataDir = userDir;

  const QDir shipped(shippedDir);
  const QDir user(userDir);
  const QString recordPath = user.filePath(QLatin1String(kSeedRecordName));
  const QHash<QString, QByteArray> before = ReadSeedRecord(recordPath);
  QHash<QString, QByteArray> after = before;

  QDirIterator it(shippedDir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    if (info.isExecutable() || info.fileName().startsWith(u'.')) continue;
    const QString rel = shipped.relativeFilePath(info.filePath());
    const QString target = user.filePath(rel);
    QByteArray bytes;
    QString error;
    if (!ReadWhole(info.filePath(), &bytes, &error)) {
      result.problems << QStringLiteral("cannot read %1: %2").arg(Native(info.filePath()), error);
      continue;
    }
    const QByteArray hash = Sha256(bytes);

    if (!QFileInfo::exists(target)) {
      if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !SaveFileAtomically(target, bytes, &error)) {
        result.problems << QStringLiteral("cannot copy %1: %2").arg(Native(rel), error);
        continue;
      }
      after.insert(rel, hash);
      continue;
    }
    if (before.value(rel) == hash) continue;  // the shipped file did not change

    QByteArray current;
    if (!ReadWhole(target, &current, &error)) {
      // Left alone: it is the user's, and the window reports what it
      // cannot read.
      qWarning().noquote() << "not updating" << target << "-" << error;
      continue;
    }
    if (rel == kLangIni) {
      const IniFile userIni(target);
      if (!userIni.mayWriteBack()) {
        qWarning().noquote() << "not updating" << target << "-" << userIni.problem();
        continue;
      }
      IniFile shippedIni;
      shippedIni.loadFromBytes(bytes);
      const QByteArray merged = MergeShippedLangIni(shippedIni, userIni);
      if (merged != current) {
        if (!SaveFileAtomically(target + QStringLiteral(".bak"), current, &error) ||
            !SaveFileAtomically(target, merged, &error)) {
          result.problems << QStringLiteral("cannot update %1: %2").arg(Native(rel), error);
          continue;
        }
        qInfo().noquote() << "installed the newer shipped lang.ini; the previous one is lang.ini.bak";
      }
      after.insert(rel, hash);
      continue;
    }
    // A database or version file the program replaced (an online update)
    // is newer than what it was seeded from: keep it.
    if (before.contains(rel) && Sha256(current) == before.value(rel) &&
        !SaveFileAtomically(target, bytes, &error)) {
      result.problems << QStringLiteral("cannot update %1: %2").arg(Native(rel), error);
      continue;
    }
    after.insert(rel, hash);
  }

  if (after != before) {
    QString error;
    if (!SaveFileAtomically(recordPath, SeedRecordBytes(after), &error))
      result.problems << QStringLiteral("cannot record the shipped files: %1").arg(error);
  }
  return result;
}
