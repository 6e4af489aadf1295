#include "app/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const QByteArray kBom("\xEF\xBB\xBF", 3);

QString Folded(const QString& name) {
  return name.toLower();
}

// A line break inside a written key or value would split the entry on the
// next load and could even open a new section; a blank keeps it one line.
QString OneLine(const QString& text) {
  if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
  QString line = text;
  line.replace(u'\r', u' ').replace(u'\n', u' ');
  return line;
}

// Decimal with an optional sign, or "0x" + up to 8 hex digits taken as the
// 32-bit pattern they spell. Anything else is not an integer.
bool ParseInteger(const QString& text, int* value) {
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    const qsizetype digits = text.size() - 2;
    if (digits > 8) return false;
    quint32 v = 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      int d;
      if (c >= u'0' && c <= u'9') {
        d = c - u'0';
      } else if (c >= u'a' && c <= u'f') {
        d = c - u'a' + 10;
      } else if (c >= u'A' && c <= u'F') {
        d = c - u'A' + 10;
      } else {
        return false;
      }
      v = v * 16 + static_cast<quint32>(d);
    }
    *value = static_cast<int>(v);
    return true;
  }
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  if (i == text.size()) return false;
  qint64 v = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    if (v > qint64(2147483648)) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647 || v < -qint64(2147483648)) return false;
  *value = static_cast<int>(v);
  return true;
}

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

QString ErrnoText(const QString& what, const QString& path, int code = errno) {
  return what + u' ' + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
         QString::fromLocal8Bit(std::strerror(code));
}

// Line number (from 1) of the byte at offset.
qsizetype LineOf(const QByteArray& bytes, qsizetype offset) {
  return bytes.left(offset).count('\n') + 1;
}

// Why bytes are not UTF-8 text, or empty when they are.
QString NotUtf8Reason(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
    return QStringLiteral("it is UTF-16 text, and only UTF-8 is read");
  const qsizetype bad = FirstInvalidUtf8(bytes);
  if (bad >= 0) return QStringLiteral("byte %1 (line %2) is not UTF-8").arg(bad).arg(LineOf(bytes, bad));
  const qsizetype nul = bytes.indexOf('\0');
  if (nul >= 0)
    return QStringLiteral("byte %1 (line %2) is a NUL byte, which no text file holds")
        .arg(nul)
        .arg(LineOf(bytes, nul));
  return QString();
}

// Follows symbolic links to the file they name, which need not exist yet.
// Returns false when the chain is too long or a link cannot be read.
bool ResolveLinks(const QByteArray& path, QByteArray* resolved, int* code) {
  QByteArray current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *resolved = current;
      return true;
    }
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(current.constData(), buffer, sizeof buffer - 1);
    if (n < 0) {
      *code = errno;
      return false;
    }
    QByteArray target(buffer, n);
    if (!target.startsWith('/')) {
      const qsizetype slash = current.lastIndexOf('/');
      target = current.left(slash + 1) + target;
    }
    current = target;
  }
  *code = ELOOP;
  return false;
}

}  // namespace

void IniLookupLog::record(const QString& section, const QString& key, bool found) {
  const QString id = section.toLower() + u'\n' + key.toLower();
  QMutexLocker lock(&mutex_);
  const auto it = index_.constFind(id);
  if (it != index_.constEnd()) return;
  index_.insert(id, lookups_.size());
  lookups_.push_back({section, key, found});
}

std::vector<IniLookupLog::Lookup> IniLookupLog::lookups() const {
  QMutexLocker lock(&mutex_);
  return lookups_;
}

void IniLookupLog::clear() {
  QMutexLocker lock(&mutex_);
  lookups_.clear();
  index_.clear();
}

IniFile::IniFile(const QString& path) : path_(path) {
  const QFileInfo info(path);
  if (!info.exists()) {
    source_ = Source::Missing;
    return;
  }
  if (info.isDir()) {
    source_ = Source::Unreadable;
    problem_ = QStringLiteral("it is a folder");
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    source_ = Source::Unreadable;
    problem_ = file.errorString();
    return;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    source_ = Source::Unreadable;
    problem_ = file.errorString();
    return;
  }
  const QString reason = NotUtf8Reason(bytes.startsWith(kBom) ? bytes.mid(3) : bytes);
  if (!reason.isEmpty()) {
    source_ = Source::NotUtf8;
    problem_ = reason;
    return;
  }
  loadFromBytes(bytes);
  source_ = Source::Read;
}

void IniFile::loadFromBytes(const QByteArray& bytes) {
  sections_.clear();
  sectionIndex_.clear();
  const QByteArray body = bytes.startsWith(kBom) ? bytes.mid(3) : bytes;
  const QString text = QString::fromUtf8(body);

  Section* current = nullptr;
  qsizetype pos = 0;
  const qsizetype n = text.size();
  while (pos <= n) {
    // Lines end at CR LF, LF or a lone CR.
    qsizetype end = pos;
    while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
    const QString line = IniTrimmed(text.mid(pos, end - pos));
    if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
    pos = end + 1;

    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
      Section section;
      section.name = IniTrimmed(line.mid(1, line.size() - 2));
      const QString folded = Folded(section.name);
      // A later duplicate must not shadow the first one.
      if (!sectionIndex_.contains(folded)) sectionIndex_.insert(folded, static_cast<int>(sections_.size()));
      sections_.push_back(std::move(section));
      current = &sections_.back();
      continue;
    }
    if (!current) continue;  // before the first section
    Line entry;
    const qsizetype eq = line.indexOf(u'=');
    if (eq >= 0) {
      entry.isEntry = true;
      entry.key = IniTrimmed(line.left(eq));
      entry.value = IniTrimmed(line.mid(eq + 1));
      const QString folded = Folded(entry.key);
      if (!current->firstIndex.contains(folded)) {
        current->firstIndex.insert(folded, static_cast<int>(current->lines.size()));
      }
    } else {
      entry.value = line;
    }
    current->lines.push_back(std::move(entry));
  }
}

const IniFile::Line* IniFile::find(const QString& section, const QString& key) const {
  const auto s = sectionIndex_.constFind(Folded(section));
  if (s == sectionIndex_.constEnd()) return nullptr;
  const Section& sec = sections_[static_cast<size_t>(*s)];
  const auto k = sec.firstIndex.constFind(Folded(key));
  if (k == sec.firstIndex.constEnd()) return nullptr;
  return &sec.lines[static_cast<size_t>(*k)];
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
  const Line* line = find(section, key);
  if (log_) log_->record(section, key, line != nullptr);
  return line ? line->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
  int value = 0;
  return ParseInteger(readString(section, key, QString()), &value) ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
  return find(section, key) != nullptr;
}

bool IniFile::sectionExists(const QString& section) const {
  return sectionIndex_.contains(Folded(section));
}

QStringList IniFile::sections() const {
  QStringList names;
  names.reserve(static_cast<qsizetype>(sections_.size()));
  for (const Section& s : sections_) names.append(s.name);
  return names;
}

QStringList IniFile::keys(const QString& section) const {
  QStringList names;
  const auto s = sectionIndex_.constFind(Folded(section));
  if (s == sectionIndex_.constEnd()) return names;
  for (const Line& line : sections_[static_cast<size_t>(*s)].lines)
    if (line.isEntry) names.append(line.key);
  return names;
}

IniFile::Section& IniFile::sectionForWrite(const QString& section) {
  const QString folded = Folded(section);
  const auto s = sectionIndex_.constFind(folded);
  if (s != sectionIndex_.constEnd()) return sections_[static_cast<size_t>(*s)];
  Section added;
  added.name = IniTrimmed(OneLine(section));
  sectionIndex_.insert(folded, static_cast<int>(sections_.size()));
  sections_.push_back(std::move(added));
  return sections_.back();
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  Section& sec = sectionForWrite(section);
  const QString folded = Folded(key);
  const auto k = sec.firstIndex.constFind(folded);
  if (k != sec.firstIndex.constEnd()) {
    sec.lines[static_cast<size_t>(*k)].value = IniTrimmed(OneLine(value));
    return;
  }
  Line entry;
  entry.isEntry = true;
  entry.key = IniTrimmed(OneLine(key));
  entry.value = IniTrimmed(OneLine(value));
  sec.firstIndex.insert(folded, static_cast<int>(sec.lines.size()));
  sec.lines.push_back(std::move(entry));
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray IniFile::serialize() const {
  QString text;
  for (const Section& s : sections_) {
    text += u'[' + s.name + QStringLiteral("]\r\n");
    for (const Line& line : s.lines) {
      if (line.isEntry) {
        text += line.key + u'=' + line.value + QStringLiteral("\r\n");
      } else {
        text += line.value + QStringLiteral("\r\n");
      }
    }
    text += QStringLiteral("\r\n");
  }
  return kBom + text.toUtf8();
}

bool IniFile::save(QString* error) const {
  if (path_.isEmpty()) {
    SetError(error, QStringLiteral("the ini file has no path"));
    return false;
  }
  if (!mayWriteBack()) {
    SetError(error, QDir::toNativeSeparators(path_) + QStringLiteral(" was not read whole (") + problem_ +
                        QStringLiteral("), so it is left as it was"));
    return false;
  }
  return saveAs(path_, error);
}

bool IniFile::saveAs(const QString& path, QString* error) const {
  // The file on disk never keeps the byte-order mark, so it is left out here
  // rather than written and stripped in a second, non-atomic pass.
  return SaveFileAtomically(path, serialize().mid(kBom.size()), error);
}

bool StripUtf8Bom(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  file.close();
  if (bytes.size() < 3 || !bytes.startsWith(kBom)) return true;
  return SaveFileAtomically(path, bytes.mid(3));
}

bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  // Renaming onto a link would replace the link itself: write where it
  // points instead.
  QByteArray target;
  int code = 0;
  if (!ResolveLinks(QFile::encodeName(QFileInfo(path).absoluteFilePath()), &target, &code)) {
    SetError(error, ErrnoText(QStringLiteral("cannot follow the link"), path, code));
    return false;
  }
  const QString absolute = QFile::decodeName(target);
  // The rename needs only the folder's permission, so the file's own is
  // checked first. A file without any write bit was made read-only on
  // purpose; that holds for root as well.
  struct stat existing {};
  if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ((existing.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0)) {
    SetError(error,
             QDir::toNativeSeparators(absolute) + QStringLiteral(" is read-only; it was not replaced"));
    return false;
  }
  QByteArray temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    SetError(error, ErrnoText(QStringLiteral("cannot create a temporary file beside"), absolute));
    return false;
  }
  auto fail = [&](const QString& what) {
    SetError(error, ErrnoText(what, absolute));
    ::close(fd);
    ::unlink(temp.constData());
    return false;
  };

  // Keep the permissions of the file being replaced; a new file gets the
  // usual ones rather than mkstemp's owner-only mode.
  struct stat old {};
  mode_t mode;
  if (::stat(target.constData(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return fail(QStringLiteral("cannot set the mode of the file for"));

  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(QStringLiteral("cannot write"));
    }
    data += written;
    left -= written;
  }
  if (::fsync(fd) != 0) return fail(QStringLiteral("cannot flush"));
  if (::close(fd) != 0) {
    SetError(error, ErrnoText(QStringLiteral("cannot close"), absolute));
    ::unlink(temp.constData());
    return false;
  }
  if (::rename(temp.constData(), target.constData()) != 0) {
    SetError(error, ErrnoText(QStringLiteral("cannot replace"), absolute));
    ::unlink(temp.constData());
    return false;
  }
  // Make the rename itself durable.
  const QByteArray folder = QFile::encodeName(QFileInfo(absolute).absolutePath());
  const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

qsizetype FirstInvalidUtf8(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return i;  // continuation byte first, C0/C1 (overlong) or F5..FF
    }
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return i;
    i += extra + 1;
  }
  return -1;
}

QString IniTrimmed(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text[start].unicode() <= 0x20) ++start;
  while (end > start && text[end - 1].unicode() <= 0x20) --end;
  if (start == 0 && end == text.size()) return text;
  return text.mid(start, end - start);
}
