#include "app/DataFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "app/IniFile.h"

namespace {
const QString kCommon = QStringLiteral("common");
const QString kLangIni = QStringLiteral("lang.ini");

// How many numbered backups of a file are kept.
constexpr int kBackupsKept = 5;
// The highest backup number the program gives. One backup is made per
// shipped update, so a larger one was named by someone else: it neither
// sets the next number nor is removed, and the numbering cannot overflow.
constexpr int kLastBackupNumber = 999999;
// A file modified this recently may still change within the same tick of
// the file system's clock without its size or time changing: its size and
// time are not trusted until it is older.
constexpr qint64 kSettleNs = 3'000'000'000;
// A temporary file younger than this may belong to a save still running.
constexpr qint64 kTemporaryAgeNs = 10'000'000'000;

QByteArray Sha256(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

qint64 NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct FileStamp {
  qint64 size = -1;  // -1: not known
  qint64 mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// What the record says of a shipped file: the hash of the file the user's
// copy was seeded from and, when it was settled then, its size and time.
struct Seeded {
  QByteArray hash;
  FileStamp stamp;
  bool operator==(const Seeded&) const = default;
};

// Lines "hash<TAB>size<TAB>mtime-ns<TAB>path", or "hash path" for a file
// whose stamp is not known (and in records written before stamps were).
QHash<QString, Seeded> ReadSeedRecord(const QString& path) {
  QHash<QString, Seeded> record;
  QByteArray bytes;
  FileProblem problem;
  if (!ReadWholeRegularFile(path, &bytes, &problem)) return record;
  for (const QByteArray& line : bytes.split('\n')) {
    if (line.size() < 66) continue;
    const QByteArray hash = line.left(64);
    if (line[64] == ' ') {
      record.insert(QString::fromUtf8(line.mid(65)), {hash, {}});
      continue;
    }
    if (line[64] != '\t') continue;
    const QList<QByteArray> parts = line.mid(65).split('\t');
    if (parts.size() < 3) continue;
    bool sizeOk = false, timeOk = false;
    const FileStamp stamp{parts[0].toLongLong(&sizeOk), parts[1].toLongLong(&timeOk)};
    const QByteArray rel = line.mid(65 + parts[0].size() + 1 + parts[1].size() + 1);
    record.insert(QString::fromUtf8(rel), {hash, sizeOk && timeOk && stamp.size >= 0 ? stamp : FileStamp{}});
  }
  return record;
}

QByteArray SeedRecordBytes(const QHash<QString, Seeded>& record) {
  QStringList paths = record.keys();
  paths.sort();
  QByteArray bytes;
  for (const QString& p : paths) {
    const Seeded& s = record.value(p);
    if (s.stamp.size < 0)
      bytes += s.hash + ' ' + p.toUtf8() + '\n';
    else
      bytes += s.hash + '\t' + QByteArray::number(s.stamp.size) + '\t' + QByteArray::number(s.stamp.mtimeNs) +
               '\t' + p.toUtf8() + '\n';
  }
  return bytes;
}

QString Native(const QString& path) {
  return QDir::toNativeSeparators(path);
}

// A save's temporary file: "<name>.escdesk-XXXXXX"; and those of earlier
// versions, "lang.ini.XXXXXX" and ".shipped-files.XXXXXX", whose six
// characters are told from a name a user gives by holding a capital, a small
// letter and a digit, as nearly all random ones do.
bool IsSaveTemporary(const QString& name, bool topLevel) {
  // Plain string tests rather than patterns: this runs at every start, and
  // compiling a pattern costs more than the whole folder walk.
  auto isTail = [](QStringView tail) {
    return tail.size() == 6 && std::all_of(tail.begin(), tail.end(), [](QChar c) {
             return c.unicode() < 128 && std::isalnum(static_cast<unsigned char>(c.unicode()));
           });
  };
  const QLatin1String mark(kSaveTempMark);
  if (name.size() > mark.size() + 6 && QStringView(name).chopped(6).endsWith(mark) &&
      isTail(QStringView(name).right(6)))
    return true;
  if (!topLevel) return false;
  QStringView tail;
  for (const char* prefix : {"lang.ini.", ".shipped-files."})
    if (name.startsWith(QLatin1String(prefix))) tail = QStringView(name).mid(int(std::strlen(prefix)));
  if (!isTail(tail)) return false;
  auto has = [&](auto pred) { return std::any_of(tail.begin(), tail.end(), pred); };
  return has([](QChar c) { return c.isUpper(); }) && has([](QChar c) { return c.isLower(); }) &&
         has([](QChar c) { return c.isDigit(); });
}

// Keys and sections of the user's lang.ini, each once (the first of a name
// is the one the program reads).
QStringList Unique(const QStringList& names) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& n : names) {
    const QString lower = n.toLower();
    if (seen.contains(lower)) continue;
    seen.insert(lower);
    out << n;
  }
  return out;
}
}  // namespace

bool IsUserWrittenKey(const QString& key) {
  static const QRegularExpression pattern(QStringLiteral("^(lang|cacl([1-9]|1[0-9])|export_[a-z]+_index)$"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(key).hasMatch();
}

bool IsCarriedKey(const QString& key) {
  return IsUserWrittenKey(key) || key.compare(QLatin1String("update_server"), Qt::CaseInsensitive) == 0 ||
         key.compare(QLatin1String("history_site"), Qt::CaseInsensitive) == 0;
}

LangIniMerge MergeShippedLangIni(const QByteArray& shippedBytes, const IniFile& shipped,
                                 const IniFile* oldShipped, const IniFile& user) {
  LangIniMerge merge;
  const IniFile& before = oldShipped ? *oldShipped : shipped;
  std::vector<IniEntry> entries;
  QStringList addedSections;
  for (const QString& section : Unique(user.sections())) {
    const bool common = section.compare(kCommon, Qt::CaseInsensitive) == 0;
    const bool wasShipped = before.sectionExists(section);
    if (!wasShipped && !shipped.sectionExists(section)) {
      addedSections << section;
      merge.carried << QStringLiteral("section [%1]").arg(section);
      continue;
    }
    for (const QString& key : Unique(user.keys(section))) {
      const bool carriedKey = common && IsCarriedKey(key);
      // Added by the user: the shipped file it came from lacks it (a
      // section both the user and the new shipped file added counts as
      // the user's where the new one lacks a key).
      const bool added = wasShipped ? !before.hasKey(section, key) : !shipped.hasKey(section, key);
      if (!carriedKey && !added) continue;
      if (!shipped.sectionExists(section)) {
        merge.dropped << QStringLiteral("%1 in [%2]").arg(key, section);
        continue;
      }
      entries.push_back({section, key, user.readString(section, key, QString())});
      if (!carriedKey) merge.carried << QStringLiteral("%1 in [%2]").arg(key, section);
    }
  }
  merge.bytes = IniFile::withEntries(shippedBytes, entries);
  for (const QString& section : addedSections) {
    if (!merge.bytes.isEmpty() && !merge.bytes.endsWith('\n') && !merge.bytes.endsWith('\r'))
      merge.bytes += "\r\n";
    if (!merge.bytes.isEmpty() && !merge.bytes.endsWith("\n\n") && !merge.bytes.endsWith("\n\r\n"))
      merge.bytes += "\r\n";
    merge.bytes += user.sectionSource(section);
  }
  return merge;
}

QString KeepNumberedBackup(const QString& path, const QByteArray& bytes, SaveProblem* problem) {
  const QFileInfo info(path);
  const QDir dir = info.absoluteDir();
  const QString prefix = info.fileName() + QStringLiteral(".bak.");
  std::vector<int> numbers;
  for (const QString& name : dir.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
    bool ok = false;
    const int n = name.mid(prefix.size()).toInt(&ok);
    if (ok && n > 0 && n <= kLastBackupNumber) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  const int next = numbers.empty() ? 1 : numbers.back() + 1;
  if (next > kLastBackupNumber) {
    if (problem)
      *problem = {
          SaveProblem::Kind::NoBackupNumber, dir.filePath(prefix + QString::number(numbers.back())), 0, {}};
    return QString();
  }
  const QString backup = dir.filePath(prefix + QString::number(next));
  if (QFileInfo::exists(backup)) {
    if (problem) *problem = {SaveProblem::Kind::InTheWay, backup, 0, {}};
    return QString();
  }
  if (!SaveFileAtomically(backup, bytes, problem)) return QString();
  numbers.push_back(next);
  for (size_t i = 0; i + kBackupsKept < numbers.size(); ++i)
    QFile::remove(dir.filePath(prefix + QString::number(numbers[i])));
  return backup;
}

QStringList RemoveStaleTemporaries(const QString& folder) {
  QStringList removed;
  const qint64 now = NowNs();
  const QString top = QDir(folder).absolutePath();
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    if (!IsSaveTemporary(info.fileName(), info.absolutePath() == top)) continue;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    const bool stale =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        now - (qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec) >= kTemporaryAgeNs &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale && ::unlink(name.constData()) == 0) removed << path;
    ::close(fd);
  }
  return removed;
}

namespace {

// Settles the folder the window runs on: true when it is the user folder,
// to be seeded from the shipped one.
bool ChooseDataFolder(const QString& shippedDir, const QString& userDir, DataFolderResult& result) {
  result.dataDir = shippedDir;
  if (userDir.isEmpty()) {
    result.problems.push_back({DataFolderProblem::Kind::NoUserFolder, QString(), shippedDir, {}, {}});
    return false;
  }
  const QString shippedCanonical = QFileInfo(shippedDir).canonicalFilePath();
  if (!shippedCanonical.isEmpty() && shippedCanonical == QFileInfo(userDir).canonicalFilePath()) {
    result.dataDir = userDir;
    return false;
  }
  if (!QDir().mkpath(userDir)) {
    result.problems.push_back({DataFolderProblem::Kind::MakeFolder, userDir, shippedDir, {}, {}});
    return false;
  }
  result.dataDir = userDir;
  return true;
}

// One pass of seeding: the record as it was at the start and as it will be
// written, and where the user's copies go.
struct Seeding {
  QDir shipped, user;
  QString langCopyPath;
  QHash<QString, Seeded> before, after;
  qint64 now = 0;
  DataFolderResult* result = nullptr;
};

// A shipped file that this pass has read.
struct ShippedFile {
  QString path, rel, target;
  bool isLang = false;
  const Seeded* recorded = nullptr;  // what the record said of it, if anything
  QByteArray bytes;
  Seeded seeded;  // what the record will say
};

void SaveFailed(const Seeding& run, DataFolderProblem::Kind kind, const QString& path,
                const SaveProblem& problem) {
  run.result->problems.push_back({kind, path, QString(), problem, {}});
}

void KeepShippedLangCopy(const Seeding& run, const ShippedFile& file) {
  SaveProblem problem;
  if (file.isLang && !SaveFileAtomically(run.langCopyPath, file.bytes, &problem))
    SaveFailed(run, DataFolderProblem::Kind::KeepShippedCopy, run.langCopyPath, problem);
}

void CopyToUserFolder(Seeding& run, const ShippedFile& file) {
  SaveProblem problem;
  // A folder that cannot be made fails the save, which says why.
  QDir().mkpath(QFileInfo(file.target).absolutePath());
  if (!SaveFileAtomically(file.target, file.bytes, &problem)) {
    SaveFailed(run, DataFolderProblem::Kind::Copy, file.rel, problem);
    return;
  }
  KeepShippedLangCopy(run, file);
  run.after.insert(file.rel, file.seeded);
}

// The shipped lang.ini the user's copy came from, when it is known to be
// that one; null otherwise.
std::unique_ptr<IniFile> OldShippedLangIni(const Seeding& run, const ShippedFile& file) {
  QByteArray bytes;
  FileProblem problem;
  if (!ReadWholeRegularFile(run.langCopyPath, &bytes, &problem) || bytes.isEmpty()) return nullptr;
  if (file.recorded && Sha256(bytes) != file.recorded->hash) return nullptr;
  auto ini = std::make_unique<IniFile>();
  ini->loadFromBytes(bytes);
  return ini;
}

// Puts the merged lang.ini in place of the user's copy, which is kept as a
// numbered backup; says in the log what was carried over.
bool InstallMergedLangIni(Seeding& run, const ShippedFile& file, const QByteArray& current,
                          const LangIniMerge& merge) {
  SaveProblem problem;
  const QString backup = KeepNumberedBackup(file.target, current, &problem);
  if (backup.isEmpty() || !SaveFileAtomically(file.target, merge.bytes, &problem)) {
    SaveFailed(run, DataFolderProblem::Kind::Update, file.rel, problem);
    return false;
  }
  QStringList& log = run.result->log;
  log << QStringLiteral("installed the newer shipped lang.ini; the previous one is kept as %1")
             .arg(Native(backup));
  if (!merge.carried.isEmpty())
    log << QStringLiteral("carried over from the previous lang.ini: %1").arg(merge.carried.join(u", "));
  if (!merge.dropped.isEmpty())
    log << QStringLiteral("only in %1 (the newer lang.ini lacks their sections): %2")
               .arg(Native(backup), merge.dropped.join(u", "));
  return true;
}

// A newer shipped lang.ini over the user's copy: merged, the user's keys
// and sections carried into it.
void UpdateLangIni(Seeding& run, const ShippedFile& file, const QByteArray& current) {
  const IniFile userIni(file.target);
  if (!userIni.mayWriteBack()) {
    run.result->problems.push_back(
        {DataFolderProblem::Kind::UserUnread, file.target, QString(), {}, userIni.problem()});
    return;
  }
  IniFile shippedIni;
  shippedIni.loadFromBytes(file.bytes);
  const std::unique_ptr<IniFile> oldShipped = OldShippedLangIni(run, file);
  const LangIniMerge merge = MergeShippedLangIni(file.bytes, shippedIni, oldShipped.get(), userIni);
  if (merge.bytes != current && !InstallMergedLangIni(run, file, current, merge)) return;
  KeepShippedLangCopy(run, file);
  run.after.insert(file.rel, file.seeded);
}

// A newer shipped database or version file: it replaces the user's copy
// unless the program replaced that copy (an online update), which is newer
// than what it was seeded from.
void UpdateDataFile(Seeding& run, const ShippedFile& file, const QByteArray& current) {
  SaveProblem problem;
  if (file.recorded && Sha256(current) == file.recorded->hash &&
      !SaveFileAtomically(file.target, file.bytes, &problem)) {
    SaveFailed(run, DataFolderProblem::Kind::Update, file.rel, problem);
    return;
  }
  run.after.insert(file.rel, file.seeded);
}

void SeedFile(Seeding& run, const QFileInfo& info) {
  // Executables and hidden files are not data.
  if (info.isExecutable() || info.fileName().startsWith(u'.')) return;
  ShippedFile file;
  file.path = info.filePath();
  file.rel = run.shipped.relativeFilePath(file.path);
  file.target = run.user.filePath(file.rel);
  file.isLang = file.rel == kLangIni;
  const auto recorded = run.before.constFind(file.rel);
  if (recorded != run.before.cend()) file.recorded = &recorded.value();
  const bool targetThere = QFileInfo::exists(file.target);
  FileStamp stamp = StampOf(file.path);
  // Unchanged since the last start: not read at all.
  if (targetThere && file.recorded && file.recorded->stamp.size >= 0 && file.recorded->stamp == stamp &&
      (!file.isLang || QFileInfo::exists(run.langCopyPath)))
    return;

  IniProblem unread;
  unread.kind = IniProblem::Kind::Refused;
  if (!ReadWholeRegularFile(file.path, &file.bytes, &unread.file)) {
    run.result->problems.push_back({DataFolderProblem::Kind::ReadShipped, file.path, QString(), {}, unread});
    return;
  }
  // Stamped only once it has settled: until then it is hashed each start.
  if (stamp.size != file.bytes.size() || run.now - stamp.mtimeNs < kSettleNs) stamp = {};
  file.seeded = {Sha256(file.bytes), stamp};
  if (!targetThere) {
    CopyToUserFolder(run, file);
    return;
  }
  if (file.recorded && file.recorded->hash == file.seeded.hash) {
    // The same file (copied again by a rebuild, or not stamped yet).
    if (file.isLang && !QFileInfo::exists(run.langCopyPath)) KeepShippedLangCopy(run, file);
    run.after.insert(file.rel, file.seeded);
    return;
  }
  QByteArray current;
  if (!ReadWholeRegularFile(file.target, &current, &unread.file)) {
    // Left alone: it is the user's, and the window reports what it cannot
    // read.
    run.result->problems.push_back({DataFolderProblem::Kind::UserUnread, file.target, QString(), {}, unread});
    return;
  }
  if (file.isLang)
    UpdateLangIni(run, file, current);
  else
    UpdateDataFile(run, file, current);
}

}  // namespace

DataFolderResult PrepareDataFolder(const QString& shippedDir, const QString& userDir) {
  DataFolderResult result;
  if (!ChooseDataFolder(shippedDir, userDir, result)) return result;
  for (const QString& t : RemoveStaleTemporaries(userDir))
    result.log << QStringLiteral("removed %1, left by a save that did not finish").arg(Native(t));

  Seeding run;
  run.shipped = QDir(shippedDir);
  run.user = QDir(userDir);
  run.langCopyPath = run.user.filePath(QLatin1String(kShippedLangCopyName));
  const QString recordPath = run.user.filePath(QLatin1String(kSeedRecordName));
  run.before = ReadSeedRecord(recordPath);
  run.after = run.before;
  run.now = NowNs();
  run.result = &result;
  QDirIterator it(shippedDir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) SeedFile(run, QFileInfo(it.next()));

  if (run.after != run.before) {
    SaveProblem problem;
    if (!SaveFileAtomically(recordPath, SeedRecordBytes(run.after), &problem))
      result.problems.push_back({DataFolderProblem::Kind::Record, recordPath, QString(), problem, {}});
  }
  return result;
}
