#include "app/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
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

QString ErrnoText(const QString& what, const QString& path) {
  return what + u' ' + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
         QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

IniFile::IniFile(const QString& path) : path_(path) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) loadFromBytes(file.readAll());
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
    const QString line = text.mid(pos, end - pos).trimmed();
    if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
    pos = end + 1;

    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
      Section section;
      section.name = line.mid(1, line.size() - 2).trimmed();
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
      entry.key = line.left(eq).trimmed();
      entry.value = line.mid(eq + 1).trimmed();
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

IniFile::Section& IniFile::sectionForWrite(const QString& section) {
  const QString folded = Folded(section);
  const auto s = sectionIndex_.constFind(folded);
  if (s != sectionIndex_.constEnd()) return sections_[static_cast<size_t>(*s)];
  Section added;
  added.name = OneLine(section).trimmed();
  sectionIndex_.insert(folded, static_cast<int>(sections_.size()));
  sections_.push_back(std::move(added));
  return sections_.back();
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  Section& sec = sectionForWrite(section);
  const QString folded = Folded(key);
  const auto k = sec.firstIndex.constFind(folded);
  if (k != sec.firstIndex.constEnd()) {
    sec.lines[static_cast<size_t>(*k)].value = OneLine(value).trimmed();
    return;
  }
  Line entry;
  entry.isEntry = true;
  entry.key = OneLine(key).trimmed();
  entry.value = OneLine(value).trimmed();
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
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const QByteArray target = QFile::encodeName(absolute);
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
