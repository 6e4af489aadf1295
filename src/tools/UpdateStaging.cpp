#include "tools/UpdateStaging.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtGlobal>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/RegularFile.h"
#include "app/WindowTexts.h"
#include "tools/UpdateRules.h"

namespace update {

namespace {

constexpr char kStagingPrefix[] = ".update-staging-";
// The switch: once this file is in the staging folder, the install is done
// as far as a start-up is concerned.
constexpr char kJournal[] = "install";
// Held (flock) by the program that owns the staging folder; the kernel lets
// go of it when that program ends, however it ends.
constexpr char kLock[] = "lock";

int g_stopAfter = -1;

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

bool SyncPath(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Writes the journal beside its final name and renames it into place, so a
// start-up finds either no journal or a whole one.
bool WriteJournal(const QString& dir, const QStringList& names, QString* why) {
  const QString path = QDir(dir).filePath(QLatin1String(kJournal));
  const QString temp = path + QStringLiteral(".part");
  QFile f(temp);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(names.join(u'\n').toUtf8() + '\n') < 0 ||
      !f.flush() || ::fsync(f.handle()) != 0) {
    *why = QStringLiteral("cannot write the install journal: %1").arg(f.errorString());
    return false;
  }
  f.close();
  if (!RenamePath(temp, path, why)) return false;
  SyncPath(dir);
  return true;
}

std::optional<QStringList> ReadJournal(const QString& dir) {
  QByteArray bytes;
  QString error;
  // A journal is a few short names; a large one is not ours.
  switch (ReadRegularFile(QDir(dir).filePath(QLatin1String(kJournal)), 64 * 1024, &bytes, &error)) {
    case FileOpen::Missing:
      return std::nullopt;
    case FileOpen::Refused:
      qWarning("update: the install journal in %s is not read: %s", qUtf8Printable(dir),
               qUtf8Printable(error));
      return QStringList();
    case FileOpen::Opened:
      break;
  }
  QStringList names;
  for (const QByteArray& line : bytes.split('\n')) {
    const QString name = QString::fromUtf8(line);
    if (AllowedPackageName(name)) names << name;
  }
  return names;
}

// Opens the lock file of a staging folder and takes it; -1 when another
// running program holds it (or it cannot be had).
int TakeLock(const QString& dir) {
  const QString path = QDir(dir).filePath(QLatin1String(kLock));
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void StopInstallAfterStepForTests(int steps) {
  g_stopAfter = steps;
}

void RecoverInterruptedInstalls(const QString& dataDir) {
  const QDir data(dataDir);
  // Matched by hand as a name filter would: a filter is compiled into a
  // pattern, which costs more at start-up than the listing.
  const QStringList folders =
      data.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
  for (const QString& folder : folders) {
    if (!folder.startsWith(QLatin1String(kStagingPrefix), Qt::CaseInsensitive)) continue;
    const QString dir = data.filePath(folder);
    const int lock = TakeLock(dir);
    if (lock < 0) {
      qInfo("update: %s belongs to a running program; left alone", qUtf8Printable(folder));
      continue;
    }
    if (const auto names = ReadJournal(dir)) {
      // Switched over before the program ended: finish the renames. A name
      // no longer staged was renamed already.
      const QDir fresh(QDir(dir).filePath(QStringLiteral("new")));
      bool done = true;
      for (const QString& name : *names) {
        if (!QFileInfo::exists(fresh.filePath(name))) continue;
        QString why;
        if (!RenamePath(fresh.filePath(name), data.filePath(name), &why)) {
          qWarning("update: could not finish an interrupted install: %s", qUtf8Printable(why));
          done = false;
        }
      }
      if (!done) {
        // Kept for the next start-up to try again.
        ::close(lock);
        continue;
      }
      SyncPath(dataDir);
      qInfo("update: finished an install that was interrupted (%s)", qUtf8Printable(names->join(", ")));
    } else {
      qInfo("update: removing %s, left by an update that did not finish", qUtf8Printable(folder));
    }
    if (!QDir(dir).removeRecursively()) qWarning("update: could not remove %s", qUtf8Printable(folder));
    ::close(lock);
  }
}

bool AllowedPackageName(const QString& name) {
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
  return name == QLatin1String(kVersionFile) || name.endsWith(QLatin1String("_settings.db3")) ||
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
    : dataDir_(dataDir),
      dir_(QDir(dataDir).filePath(QLatin1String(kStagingPrefix) + QStringLiteral("XXXXXX"))) {
  if (!dir_.isValid()) return;
  QDir d(dir_.path());
  lockFd_ = TakeLock(dir_.path());
  if (lockFd_ < 0 || !d.mkdir(QStringLiteral("new")) || !d.mkdir(QStringLiteral("old")) ||
      !d.mkdir(QStringLiteral("download"))) {
    dir_.remove();
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
  }
}

Staging::~Staging() {
  // The folder goes first, while it is still held, then the lock.
  if (dir_.autoRemove()) dir_.remove();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void Staging::abandon() {
  // What a kill leaves: the folder as it is, no longer held.
  dir_.setAutoRemove(false);
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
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
    if (taken.contains(name)) return QStringLiteral("entry \"%1\" is in the package twice").arg(name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), i, 0, &st) != 0)
      return QStringLiteral("entry \"%1\" is unreadable").arg(name);
    if ((st.valid & ZIP_STAT_SIZE) && int64_t(st.size) > limits.maxBytes - total)
      return QStringLiteral("the package unpacks to too many bytes");
    std::unique_ptr<zip_file_t, ZipFileCloser> zf(zip_fopen_index(za.get(), i, 0));
    if (!zf) return QStringLiteral("entry \"%1\" cannot be opened").arg(name);
    // A file an earlier package of the offer staged (a base under its
    // patch) is replaced: the later package's file is the one installed.
    const QString target = QDir(newDir()).filePath(name);
    if (staged_.contains(name) && !QFile::remove(target))
      return QStringLiteral("cannot replace %1 in the staging folder").arg(name);
    QFile out(target);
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
    // On disk before the switch can name it.
    if (!out.flush() || ::fsync(out.handle()) != 0)
      return QStringLiteral("cannot write %1 in the staging folder").arg(name);
  }
  if (taken.isEmpty()) return QStringLiteral("the package holds no file an update installs");
  for (const QString& name : taken)
    if (!staged_.contains(name)) staged_ << name;
  return QString();
}

QString Staging::check(const QString& offeredDatabaseVersion) const {
  if (!staged_.contains(QLatin1String(kVersionFile)))
    return QStringLiteral("the update holds no %1").arg(QLatin1String(kVersionFile));
  for (const QString& name : staged_) {
    const QString path = QDir(newDir()).filePath(name);
    QString why;
    if (name.endsWith(QLatin1String("_settings.db3")) && !DatabaseLooksValid(path, &why)) return why;
    if (name != QLatin1String(kVersionFile)) continue;
    QFile f(path);
    const auto file = f.open(QIODevice::ReadOnly) ? ParseVersionFile(f.readAll()) : std::nullopt;
    if (!file) return QStringLiteral("%1 is not a version file").arg(name);
    // What every start-up reads from it.
    if (!file->software || !file->software->version || !file->database || !file->database->version)
      return QStringLiteral("%1 lacks the Software or Database version").arg(name);
    if (!offeredDatabaseVersion.isEmpty() && *file->database->version != offeredDatabaseVersion)
      return QStringLiteral("the update holds database version %1, not the %2 offered")
          .arg(*file->database->version, offeredDatabaseVersion);
  }
  return QString();
}

QString Staging::commit() {
  if (!isValid()) return QStringLiteral("no staging folder");
  int steps = 0;
  // The test seam: true when the install is to die here.
  auto killed = [&] {
    if (g_stopAfter < 0 || steps++ != g_stopAfter) return false;
    abandon();
    return true;
  };
  const QString stopped = QStringLiteral("the install was stopped");
  const QDir data(dataDir_), fresh(newDir()), old(oldDir());
  if (killed()) return stopped;
  // Before the switch: what is installed now is linked into the staging
  // folder, so a failed rename can put it back. Only plain files (or links)
  // are replaced.
  QStringList backedUp;
  for (const QString& name : staged_) {
    const QByteArray target = QFile::encodeName(data.filePath(name));
    struct stat st {};
    if (::lstat(target.constData(), &st) != 0) {
      if (errno == ENOENT) continue;
      return QStringLiteral("cannot look at the installed %1").arg(name);
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      return QStringLiteral("the installed %1 is not a file; nothing was installed").arg(name);
    if (::link(target.constData(), QFile::encodeName(old.filePath(name)).constData()) != 0)
      return QStringLiteral("cannot keep the installed %1 aside; nothing was installed").arg(name);
    backedUp << name;
  }
  if (killed()) return stopped;
  QString why;
  if (!WriteJournal(dir_.path(), staged_, &why)) return why;
  if (killed()) return stopped;

  QStringList installed;
  for (const QString& name : staged_) {
    if (!RenamePath(fresh.filePath(name), data.filePath(name), &why)) break;
    installed << name;
    if (killed()) return stopped;
  }
  if (installed.size() == staged_.size()) {
    SyncPath(dataDir_);
    QFile::remove(QDir(dir_.path()).filePath(QLatin1String(kJournal)));
    staged_.clear();
    return QString();
  }
  // Put back what was replaced, newest first, then drop the switch. Each
  // new file goes back to staging first, so a kill meanwhile still finds
  // the whole new set for the start-up to finish.
  bool restored = true;
  for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
    QString undoWhy;
    bool ok = RenamePath(data.filePath(*it), fresh.filePath(*it), &undoWhy);
    if (ok && backedUp.contains(*it)) ok = RenamePath(old.filePath(*it), data.filePath(*it), &undoWhy);
    if (!ok) {
      restored = false;
      qWarning("update: could not restore %s: %s", qUtf8Printable(*it), qUtf8Printable(undoWhy));
    }
  }
  if (restored) {
    QFile::remove(QDir(dir_.path()).filePath(QLatin1String(kJournal)));
  } else {
    // The journal stays: the next start-up finishes the install instead.
    abandon();
  }
  return why;
}

}  // namespace update
