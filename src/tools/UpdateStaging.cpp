#include "tools/UpdateStaging.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtGlobal>
#include <filesystem>
#include <memory>
#include <system_error>

#include "tools/UpdateRules.h"

namespace update {

namespace {

constexpr char kVersionXml[] = "version_control.xml";

// What an entry name says about where it would land.
enum class EntryName { Unsafe, Folder, Take, Skip };

EntryName ClassifyName(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      name.contains(QLatin1Char('\0')))
    return EntryName::Unsafe;
  if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) return EntryName::Unsafe;  // "C:..."
  const QStringList parts = name.split(QLatin1Char('/'));
  for (const QString& p : parts)
    if (p == QLatin1String("..")) return EntryName::Unsafe;
  if (name.endsWith(QLatin1Char('/'))) return EntryName::Folder;
  if (parts.size() == 1 && AllowedPackageName(name)) return EntryName::Take;
  return EntryName::Skip;
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::filesystem::path FsPath(const QString& p) {
  return std::filesystem::path(QFile::encodeName(p).toStdString());
}

bool RenamePath(const QString& from, const QString& to, QString* why) {
  std::error_code ec;
  std::filesystem::rename(FsPath(from), FsPath(to), ec);
  if (ec && why)
    *why = QStringLiteral("cannot move %1: %2")
               .arg(QFileInfo(from).fileName(), QString::fromStdString(ec.message()));
  return !ec;
}

}  // namespace

bool AllowedPackageName(const QString& name) {
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
  return name == QLatin1String(kVersionXml) || name.endsWith(QLatin1String("_settings.db3")) ||
         name.endsWith(QLatin1String("version_control.ini"));
}

bool DatabaseLooksValid(const QString& path, QString* why) {
  sqlite3* db = nullptr;
  const QByteArray p = QFile::encodeName(path);
  auto fail = [&](const QString& reason) {
    if (why) *why = QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
    sqlite3_close(db);
    return false;
  };
  if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return fail(QStringLiteral("does not open"));
  QSet<QString> tables;
  bool healthy = false;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    healthy = t && qstrcmp(t, "ok") == 0;
  }
  sqlite3_finalize(st);
  if (!healthy) return fail(QStringLiteral("is damaged"));
  st = nullptr;
  if (sqlite3_prepare_v2(db, "select name from sqlite_master where type='table'", -1, &st, nullptr) ==
      SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW)
      tables.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
  sqlite3_finalize(st);
  for (const char* t : {"splash", "controller", "software", "dbversion"})
    if (!tables.contains(QLatin1String(t)))
      return fail(QStringLiteral("has no table %1").arg(QLatin1String(t)));
  sqlite3_close(db);
  return true;
}

Staging::Staging(const QString& dataDir)
    : dataDir_(dataDir), dir_(QDir(dataDir).filePath(QStringLiteral(".update-staging-XXXXXX"))) {
  if (dir_.isValid()) {
    QDir d(dir_.path());
    if (!d.mkdir(QStringLiteral("new")) || !d.mkdir(QStringLiteral("old")) ||
        !d.mkdir(QStringLiteral("download")))
      dir_.remove();
  }
}

QString Staging::newDir() const {
  return dir_.filePath(QStringLiteral("new"));
}
QString Staging::oldDir() const {
  return dir_.filePath(QStringLiteral("old"));
}

QString Staging::downloadPath(const QString& name) const {
  QDir d(dir_.filePath(QStringLiteral("download")));
  QString path = d.filePath(name);
  for (int n = 1; QFileInfo::exists(path); ++n) path = d.filePath(QString::number(n) + name);
  return path;
}

QString Staging::stageFile(const QString& path, const QString& name) {
  if (!AllowedPackageName(name)) return QStringLiteral("%1 is not a file an update may install").arg(name);
  if (staged_.contains(name)) return QStringLiteral("%1 is in the update twice").arg(name);
  QString why;
  if (!RenamePath(path, QDir(newDir()).filePath(name), &why)) return why;
  staged_ << name;
  return QString();
}

QString Staging::unpack(const QString& zipPath, const ZipLimits& limits) {
  if (!isValid()) return QStringLiteral("no staging folder");
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> za(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err));
  if (!za) return QStringLiteral("the package is not a readable archive");
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (count < 0 || count > limits.maxEntries)
    return QStringLiteral("the package has too many entries (%1)").arg(count);
  int64_t total = 0;
  QStringList taken;
  for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
    const char* raw = zip_get_name(za.get(), i, ZIP_FL_ENC_GUESS);
    if (!raw) return QStringLiteral("entry %1 has no name").arg(i);
    const QString name = QString::fromUtf8(raw);
    const EntryName kind = ClassifyName(name);
    if (kind == EntryName::Unsafe) return QStringLiteral("unsafe entry name \"%1\"").arg(name);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za.get(), i, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      const mode_t mode = attributes >> 16;
      const mode_t type = mode & S_IFMT;
      if (type != 0 && type != S_IFREG && !(type == S_IFDIR && kind == EntryName::Folder))
        return QStringLiteral("entry \"%1\" is not a regular file").arg(name);
    }
    if (kind == EntryName::Folder) continue;
    if (kind == EntryName::Skip) {
      qInfo("update: package entry \"%s\" is not a file an update installs; skipped", qUtf8Printable(name));
      continue;
    }
    if (taken.contains(name) || staged_.contains(name))
      return QStringLiteral("entry \"%1\" is in the update twice").arg(name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), i, 0, &st) != 0)
      return QStringLiteral("entry \"%1\" is unreadable").arg(name);
    if ((st.valid & ZIP_STAT_SIZE) && int64_t(st.size) > limits.maxBytes - total)
      return QStringLiteral("the package unpacks to too many bytes");
    std::unique_ptr<zip_file_t, ZipFileCloser> zf(zip_fopen_index(za.get(), i, 0));
    if (!zf) return QStringLiteral("entry \"%1\" cannot be opened").arg(name);
    QFile out(QDir(newDir()).filePath(name));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      return QStringLiteral("cannot write %1 in the staging folder").arg(name);
    taken << name;
    char buffer[64 * 1024];
    for (;;) {
      const zip_int64_t n = zip_fread(zf.get(), buffer, sizeof buffer);
      // A read error includes a checksum that does not match at the end.
      if (n < 0) return QStringLiteral("entry \"%1\" is damaged").arg(name);
      if (n == 0) break;
      total += n;
      // Counted as read, not as declared: a header may lie about the size.
      if (total > limits.maxBytes) return QStringLiteral("the package unpacks to too many bytes");
      if (out.write(buffer, n) != n) return QStringLiteral("cannot write %1 in the staging folder").arg(name);
    }
    if (!out.flush()) return QStringLiteral("cannot write %1 in the staging folder").arg(name);
  }
  staged_ << taken;
  return QString();
}

QString Staging::check() const {
  for (const QString& name : staged_) {
    const QString path = QDir(newDir()).filePath(name);
    QString why;
    if (name.endsWith(QLatin1String("_settings.db3")) && !DatabaseLooksValid(path, &why)) return why;
    if (name == QLatin1String(kVersionXml)) {
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly) || !ParseVersionFile(f.readAll()))
        return QStringLiteral("%1 is not a version file").arg(name);
    }
  }
  return QString();
}

QString Staging::commit() {
  if (!isValid()) return QStringLiteral("no staging folder");
  struct Move {
    QString name;
    bool backedUp = false;
    bool installed = false;
  };
  std::vector<Move> moves;
  QString why;
  const QDir data(dataDir_), fresh(newDir()), old(oldDir());
  for (const QString& name : staged_) {
    Move m{name};
    const QString target = data.filePath(name);
    bool ok = true;
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
      ok = RenamePath(target, old.filePath(name), &why);
      m.backedUp = ok;
    }
    if (ok) {
      ok = RenamePath(fresh.filePath(name), target, &why);
      m.installed = ok;
    }
    moves.push_back(m);
    if (!ok) break;
  }
  if (why.isEmpty()) {
    staged_.clear();
    return QString();
  }
  // Undo in reverse order: the new file goes back to staging, the old one
  // back into place.
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    const QString target = data.filePath(it->name);
    QString undoWhy;
    if (it->installed && !RenamePath(target, fresh.filePath(it->name), &undoWhy))
      qWarning("update: could not take back %s: %s", qUtf8Printable(it->name), qUtf8Printable(undoWhy));
    if (it->backedUp && !RenamePath(old.filePath(it->name), target, &undoWhy))
      qWarning("update: could not restore %s: %s", qUtf8Printable(it->name), qUtf8Printable(undoWhy));
  }
  return why;
}

}  // namespace update
