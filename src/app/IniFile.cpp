#include "app/IniFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/RegularFile.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ESCDESK_UTF8_AVX2 1
#endif

namespace {

const QByteArray kBom("\xEF\xBB\xBF", 3);

// Names match when their toLower() forms are equal. ASCII names, nearly all
// of them, are hashed and compared in place; any other name goes through
// toLower() so that the rule stays exactly that one.
constexpr quint32 kFnvBasis = 2166136261u;
constexpr quint32 kFnvPrime = 16777619u;

// Decoded as they stand. QString::fromUtf8 drops a byte-order mark at the
// start of what it is given, which inside the file is a U+FEFF like any
// other character: a name beginning with one would lose it, and change,
// on every save and load.
QString TextOf(const char* utf8, qsizetype size) {
  qsizetype marks = 0;
  while (size - 3 * marks >= 3 && std::memcmp(utf8 + 3 * marks, "\xEF\xBB\xBF", 3) == 0) ++marks;
  if (marks == 0) return QString::fromUtf8(utf8, size);
  return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(utf8 + 3 * marks, size - 3 * marks);
}

inline char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

quint32 HashUnits(QStringView lowered) {
  quint32 h = kFnvBasis;
  for (QChar c : lowered) h = (h ^ c.unicode()) * kFnvPrime;
  return h;
}

// ASCII names are hashed eight characters at a time, as the little-endian
// words of their lower-cased bytes, zero-padded at the end.
constexpr quint64 kHighBits = 0x8080808080808080ull;
constexpr quint64 kOnes = 0x0101010101010101ull;

// Lower-cases the eight ASCII bytes of w at once.
inline quint64 LowerAsciiWord(quint64 w) {
  const quint64 atLeastA = w + kOnes * (0x80 - 'A');
  const quint64 pastZ = w + kOnes * (0x80 - 'Z' - 1);
  return w | ((atLeastA & ~pastZ & kHighBits) >> 2);
}

struct WordHash {
  quint64 h;
  explicit WordHash(qsizetype size) : h(0x9E3779B97F4A7C15ull ^ static_cast<quint64>(size)) {}
  void add(quint64 lowered) {
    h = (h ^ lowered) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  quint32 result() const { return static_cast<quint32>(h ^ (h >> 29)); }
};

inline quint64 LoadWord(const char* p, qsizetype n) {
  if (n >= 8) return qFromLittleEndian<quint64>(p);
  quint64 w = 0;
  for (qsizetype k = 0; k < n; ++k) w |= static_cast<quint64>(static_cast<unsigned char>(p[k])) << (8 * k);
  return w;
}

// The hash of a lower-cased name: of its bytes when it is ASCII, of its
// UTF-16 units otherwise. A name that lower-cases to ASCII (the Kelvin sign
// does) gets the hash of that ASCII name, so both find each other.
quint32 HashLowered(const QString& lowered) {
  for (QChar c : lowered)
    if (c.unicode() >= 0x80) return HashUnits(lowered);
  const QByteArray bytes = lowered.toLatin1();
  WordHash h(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); i += 8)
    h.add(LoadWord(bytes.constData() + i, std::min<qsizetype>(8, bytes.size() - i)));
  return h.result();
}

quint32 FoldedHash(QStringView name, bool* ascii) {
  WordHash h(name.size());
  for (qsizetype i = 0; i < name.size(); i += 8) {
    quint64 w = 0;
    const qsizetype n = std::min<qsizetype>(8, name.size() - i);
    for (qsizetype k = 0; k < n; ++k) {
      const char16_t c = name[i + k].unicode();
      if (c >= 0x80) {
        *ascii = false;
        return HashLowered(name.toString().toLower());
      }
      w |= static_cast<quint64>(AsciiLower(c)) << (8 * k);
    }
    h.add(w);
  }
  *ascii = true;
  return h.result();
}

quint32 FoldedHash(const char* utf8, qsizetype size, bool* ascii) {
  WordHash h(size);
  for (qsizetype i = 0; i < size; i += 8) {
    const quint64 w = LoadWord(utf8 + i, std::min<qsizetype>(8, size - i));
    if (w & kHighBits) {
      *ascii = false;
      return HashLowered(TextOf(utf8, size).toLower());
    }
    h.add(LowerAsciiWord(w));
  }
  *ascii = true;
  return h.result();
}

bool FoldedEqual(QStringView a, bool aAscii, QStringView b, bool bAscii) {
  if (aAscii && bAscii) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
      if (AsciiLower(a[i].unicode()) != AsciiLower(b[i].unicode())) return false;
    return true;
  }
  return a.toString().toLower() == b.toString().toLower();
}

bool FoldedEqual(const char* utf8, qsizetype size, bool ascii, QStringView b, bool bAscii) {
  if (ascii && bAscii) {
    if (size != b.size()) return false;
    for (qsizetype i = 0; i < size; ++i)
      if (AsciiLower(static_cast<unsigned char>(utf8[i])) != AsciiLower(b[i].unicode())) return false;
    return true;
  }
  return TextOf(utf8, size).toLower() == b.toString().toLower();
}

bool FoldedEqual(const char* a, qsizetype aSize, bool aAscii, const char* b, qsizetype bSize, bool bAscii) {
  if (aAscii && bAscii) {
    if (aSize != bSize) return false;
    for (qsizetype i = 0; i < aSize; ++i)
      if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }
  return TextOf(a, aSize).toLower() == TextOf(b, bSize).toLower();
}

// At most 70 % full: short probes without a table twice the entries.
size_t SlotsFor(size_t count) {
  size_t capacity = 16;
  while (capacity * 7 < count * 10) capacity *= 2;
  return capacity;
}

// Offsets into the buffer are 32-bit and key lengths 30-bit.
constexpr qsizetype kMaxBytes = 0x3FFFFFFF;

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
bool ParseInteger(QByteArrayView text, int* value) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (text.size() - 2 > 8) return false;
    quint32 v = 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
      const char c = text[i];
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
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
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  qint64 v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > qint64(2147483648)) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647 || v < -qint64(2147483648)) return false;
  *value = static_cast<int>(v);
  return true;
}

void Fail(SaveProblem* problem, SaveProblem::Kind kind, const QString& path, int code = 0) {
  if (problem) *problem = {kind, path, code, {}};
}

void Fail(SaveProblem* problem, SaveProblem::Kind kind, const QString& path, const IniProblem& why) {
  if (problem) *problem = {kind, path, 0, why};
}

// Line number (from 1) of the byte at offset.
qsizetype LineOf(const QByteArray& bytes, qsizetype offset) {
  return bytes.left(offset).count('\n') + 1;
}

// Why bytes are not UTF-8 text; None when they are.
IniProblem NotUtf8(const QByteArray& bytes) {
  IniProblem why;
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    why.kind = IniProblem::Kind::Utf16;
    return why;
  }
  const qsizetype bad = FirstInvalidUtf8(bytes);
  const qsizetype nul = bad >= 0 ? -1 : bytes.indexOf('\0');
  if (bad < 0 && nul < 0) return why;
  why.kind = bad >= 0 ? IniProblem::Kind::BadByte : IniProblem::Kind::NulByte;
  why.offset = bad >= 0 ? bad : nul;
  why.line = LineOf(bytes, why.offset);
  return why;
}

// The whole file. A large one goes into memory the kernel is asked to back
// with huge pages and fill in one call: page by page, the faults cost more
// than the reading (three times as much for 5 MB), and every later pass
// over small pages pays again in missed translations. Huge pages need the
// region to start on a 2 MB boundary, which no allocation of that size
// does by itself: the array is made 2 MB longer, the bytes are read from
// the first boundary in it, and the bytes before that are dropped, which
// only moves the array's start. The hints are only hints; where they are
// refused the read is the same.
QByteArray ReadWhole(QFile& file) {
  constexpr qint64 kLarge = 2 * 1024 * 1024;
  constexpr quintptr kHuge = 2 * 1024 * 1024;
  const qint64 size = file.size();
  if (size < kLarge) return file.readAll();
  const auto rounded = (static_cast<quintptr>(size) + kHuge - 1) & ~(kHuge - 1);
  QByteArray bytes(static_cast<qsizetype>(rounded + kHuge), Qt::Uninitialized);
  const auto base = reinterpret_cast<quintptr>(bytes.data());
  const auto skip = static_cast<qsizetype>(((base + kHuge - 1) & ~(kHuge - 1)) - base);
  char* const at = bytes.data() + skip;
  // The whole huge pages the array holds from there; the last one may end
  // before the array's end by the few bytes of its header.
  const auto region = (static_cast<quintptr>(bytes.size() - skip)) & ~(kHuge - 1);
#ifdef MADV_HUGEPAGE
  ::madvise(at, region, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  ::madvise(at, std::min<quintptr>(region, static_cast<quintptr>(size)), MADV_POPULATE_WRITE);
#endif
  qint64 got = 0;
  while (got < size) {
    const qint64 n = file.read(at + got, size - got);
    if (n <= 0) break;
    got += n;
  }
  if (file.error() != QFileDevice::NoError) return {};
  bytes.remove(0, skip);
  bytes.truncate(static_cast<qsizetype>(got));
  // A file that grew since its size was taken is read to its end.
  if (got == size) bytes += file.readAll();
  return bytes;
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
  QByteArray bytes;
  bool missing = false;
  FileProblem refused;
  if (!ReadWholeRegularFile(path, &bytes, &refused, &missing, kMaxBytes)) {
    source_ = Source::Unreadable;
    problem_.kind = IniProblem::Kind::Refused;
    problem_.file = refused;
    return;
  }
  if (missing) {
    source_ = Source::Missing;
    return;
  }
  if (bytes.isEmpty()) {
    // What a crash or a full disk leaves: used, it would pass for a file
    // without texts or profiles at every start, and nobody would know.
    source_ = Source::Empty;
    problem_.kind = IniProblem::Kind::Empty;
    return;
  }
  const qsizetype start = bytes.startsWith(kBom) ? 3 : 0;
  const QByteArray text = QByteArray::fromRawData(bytes.constData() + start, bytes.size() - start);
  const IniProblem reason = NotUtf8(text);
  if (reason.kind != IniProblem::Kind::None) {
    source_ = Source::NotUtf8;
    problem_ = reason;
    return;
  }
  buffer_ = bytes;
  parse(start);
  source_ = Source::Read;
  onDisk_ = true;
}

bool ReadWholeRegularFile(const QString& path, QByteArray* bytes, FileProblem* problem, bool* missing,
                          qint64 limit) {
  bytes->clear();
  if (missing) *missing = false;
  QFile file;
  switch (OpenRegularFile(file, path, limit, problem)) {
    case FileOpen::Missing:
      if (!missing) return false;
      *missing = true;
      if (problem) *problem = {};
      return true;
    case FileOpen::Refused:
      return false;
    case FileOpen::Opened:
      break;
  }
  *bytes = ReadWhole(file);
  if (file.error() != QFileDevice::NoError) {
    if (problem) *problem = {FileRefusal::System, 0, 0, file.errorString()};
    bytes->clear();
    return false;
  }
  // It may have grown after it was opened.
  if (bytes->size() > limit) {
    if (problem) *problem = {FileRefusal::TooLarge, bytes->size(), limit, QString()};
    bytes->clear();
    return false;
  }
  return true;
}

void IniFile::loadFromBytes(const QByteArray& bytes) {
  const qsizetype start = bytes.startsWith(kBom) ? 3 : 0;
  if (FirstInvalidUtf8(QByteArray::fromRawData(bytes.constData() + start, bytes.size() - start)) < 0) {
    buffer_ = bytes;
    parse(start);
    return;
  }
  // Replaced once here so the buffer is UTF-8 throughout and every value
  // reads and saves as the decoded text would.
  buffer_ = TextOf(bytes.constData() + start, bytes.size() - start).toUtf8();
  parse(0);
}

namespace {

// How many lookups read a section in place before its keys are indexed:
// enough for the name and flags read from every section at start-up, few
// against the hundreds read from the profile that is shown.
constexpr int kScansBeforeIndex = 8;

inline bool Blank(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

// Calls f(b, e) for each line of d[from, to) that is neither empty nor a
// comment, trimmed, in order, until f returns false. Lines end at CR LF, LF
// or a lone CR. Every character up to U+0020 is one byte in UTF-8, and no
// byte of a longer sequence is that small, so trimming bytes trims
// characters.
// Where the line that holds a position ends (its CR or LF, or `to`), for
// positions that only grow. The next CR and the next LF are each kept, so a
// file of one kind of break is not searched to its end for the other on
// every line.
class LineEnds {
 public:
  LineEnds(const char* d, qsizetype to) : d_(d), to_(to) {}
  qsizetype from(qsizetype at) {
    if (lf_ < at) lf_ = next(at, '\n');
    if (cr_ < at) cr_ = next(at, '\r');
    return std::min(lf_, cr_);
  }

 private:
  qsizetype next(qsizetype at, char c) const {
    const auto* hit = static_cast<const char*>(std::memchr(d_ + at, c, static_cast<size_t>(to_ - at)));
    return hit ? hit - d_ : to_;
  }
  const char* d_;
  qsizetype to_;
  qsizetype lf_ = -1, cr_ = -1;
};

template <typename F>
void SplitLines(const char* d, qsizetype from, qsizetype to, F&& f) {
  LineEnds ends(d, to);
  qsizetype pos = from;
  while (pos < to) {
    qsizetype end = ends.from(pos);
    qsizetype b = pos, e = end;
    while (b < e && Blank(d[b])) ++b;
    while (e > b && Blank(d[e - 1])) --e;
    if (end < to && d[end] == '\r' && end + 1 < to && d[end + 1] == '\n') ++end;
    pos = end + 1;
    if (b == e || d[b] == ';') continue;
    if (!f(b, e)) return;
  }
}

bool HasHighByte(const char* p, qsizetype n) {
  for (qsizetype i = 0; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return true;
  return false;
}

}  // namespace

IniFile::LazyIndex::LazyIndex(const LazyIndex& other) {
  if (const Index* index = other.get()) set(std::make_unique<Index>(*index));
}

IniFile::LazyIndex::LazyIndex(LazyIndex&& other) noexcept : owned_(std::move(other.owned_)) {
  ptr_.store(owned_.get(), std::memory_order_release);
  other.ptr_.store(nullptr, std::memory_order_release);
}

IniFile::LazyIndex& IniFile::LazyIndex::operator=(const LazyIndex& other) {
  if (this != &other) {
    const Index* index = other.get();
    set(index ? std::make_unique<Index>(*index) : nullptr);
    scans_.store(0, std::memory_order_relaxed);
  }
  return *this;
}

IniFile::LazyIndex& IniFile::LazyIndex::operator=(LazyIndex&& other) noexcept {
  if (this != &other) {
    owned_ = std::move(other.owned_);
    ptr_.store(owned_.get(), std::memory_order_release);
    other.ptr_.store(nullptr, std::memory_order_release);
    scans_.store(0, std::memory_order_relaxed);
  }
  return *this;
}

void IniFile::LazyIndex::set(std::unique_ptr<Index> index) {
  // Published only once, before anyone can hold the old one: the first
  // index of a section is never replaced while the file is shared.
  owned_ = std::move(index);
  ptr_.store(owned_.get(), std::memory_order_release);
}

void IniFile::parse(qsizetype start) {
  sections_.clear();
  sectionSlots_.clear();
  if (buffer_.size() > kMaxBytes) {
    qWarning("ini file of %lld bytes is too large to read", static_cast<long long>(buffer_.size()));
    buffer_.clear();
    return;
  }
  // Only the headers: a line whose trimmed text is "[...]". Each '[' is
  // tried; it opens a header when only blanks stand before it on its line
  // and the line, trimmed, ends with ']'.
  const char* d = buffer_.constData();
  const qsizetype n = buffer_.size();
  LineEnds ends(d, n);
  qsizetype at = start;
  while (at < n) {
    const auto* hit = static_cast<const char*>(std::memchr(d + at, '[', static_cast<size_t>(n - at)));
    if (!hit) break;
    const qsizetype open = hit - d;
    at = open + 1;
    qsizetype lineStart = open;
    while (lineStart > start && d[lineStart - 1] != '\n' && d[lineStart - 1] != '\r' &&
           Blank(d[lineStart - 1]))
      --lineStart;
    if (lineStart > start && d[lineStart - 1] != '\n' && d[lineStart - 1] != '\r') continue;
    qsizetype end = ends.from(open);
    qsizetype e = end;
    while (e > open && Blank(d[e - 1])) --e;
    if (e - open < 2 || d[e - 1] != ']') continue;
    if (end < n && d[end] == '\r' && end + 1 < n && d[end + 1] == '\n') ++end;
    if (!sections_.empty()) sections_.back().to = static_cast<quint32>(lineStart);
    Section section;
    section.name = IniTrimmed(TextOf(d + open + 1, e - open - 2));
    section.hash = FoldedHash(section.name, &section.ascii);
    section.from = section.to = static_cast<quint32>(std::min(end + 1, n));
    sections_.push_back(std::move(section));
    insertSection(static_cast<quint32>(sections_.size() - 1));
    at = std::min(end + 1, n);
  }
  if (!sections_.empty()) sections_.back().to = static_cast<quint32>(n);
}

void IniFile::insertSection(quint32 section) {
  if (sectionSlots_.size() < SlotsFor(sections_.size())) {
    // Rebuilt in section order, so the first of duplicate names stays.
    sectionSlots_.assign(SlotsFor(sections_.size()), 0);
    for (quint32 i = 0; i < section; ++i) insertSection(i);
  }
  const Section& s = sections_[section];
  const size_t mask = sectionSlots_.size() - 1;
  for (size_t i = s.hash & mask;; i = (i + 1) & mask) {
    const quint32 slot = sectionSlots_[i];
    if (slot == 0) {
      sectionSlots_[i] = section + 1;
      return;
    }
    const Section& other = sections_[slot - 1];
    if (other.hash == s.hash && FoldedEqual(other.name, other.ascii, s.name, s.ascii)) return;
  }
}

IniFile::Line IniFile::makeLine(qsizetype b, qsizetype e, bool hashed) const {
  const char* d = buffer_.constData();
  Line line;
  const auto* eq = static_cast<const char*>(std::memchr(d + b, '=', static_cast<size_t>(e - b)));
  if (!eq) {
    line.off = line.valOff = static_cast<quint32>(b);
    line.valLen = static_cast<quint32>(e - b);
    return line;
  }
  qsizetype ke = eq - d;
  while (ke > b && Blank(d[ke - 1])) --ke;
  qsizetype vb = eq - d + 1;
  while (vb < e && Blank(d[vb])) ++vb;
  // Unhashed lines are only written out or listed: their ASCII mark is not
  // looked at.
  bool ascii = false;
  if (hashed) line.hash = FoldedHash(d + b, ke - b, &ascii);
  line.off = static_cast<quint32>(b);
  line.keyLen = static_cast<quint32>(ke - b) | kEntry | (ascii ? kAsciiKey : 0);
  line.valOff = static_cast<quint32>(vb);
  line.valLen = static_cast<quint32>(e - vb);
  return line;
}

template <typename F>
void IniFile::forEachLine(const Section& s, F&& f, bool hashed) const {
  if (const Index* index = s.index.get()) {
    for (const Line& line : index->lines) f(line);
    return;
  }
  SplitLines(buffer_.constData(), s.from, s.to, [&](qsizetype b, qsizetype e) {
    f(makeLine(b, e, hashed));
    return true;
  });
}

bool IniFile::insertKey(Index& index, quint32 line) const {
  const Line& l = index.lines[line];
  const char* d = buffer_.constData();
  const size_t mask = index.table.size() - 1;
  for (size_t i = l.hash & mask;; i = (i + 1) & mask) {
    const quint32 slot = index.table[i];
    if (slot == 0) {
      index.table[i] = line + 1;
      ++index.keys;
      return true;
    }
    const Line& other = index.lines[slot - 1];
    if (other.hash == l.hash && FoldedEqual(d + other.off, other.keyLength(), other.asciiKey(), d + l.off,
                                            l.keyLength(), l.asciiKey()))
      return false;
  }
}

const IniFile::Index& IniFile::indexOf(const Section& s) const {
  if (const Index* index = s.index.get()) return *index;
  QMutexLocker lock(&indexMutex_.m);
  if (const Index* index = s.index.get()) return *index;
  auto index = std::make_unique<Index>();
  forEachLine(
      s, [&](const Line& line) { index->lines.push_back(line); }, true);
  size_t entries = 0;
  for (const Line& line : index->lines) entries += line.isEntry();
  index->table.assign(SlotsFor(entries), 0);
  // In file order, so the first of duplicate keys is the one kept.
  for (size_t i = 0; i < index->lines.size(); ++i)
    if (index->lines[i].isEntry()) insertKey(*index, static_cast<quint32>(i));
  const Index& made = *index;
  s.index.set(std::move(index));
  return made;
}

IniFile::Index& IniFile::indexForWrite(Section& s) {
  return const_cast<Index&>(indexOf(s));
}

int IniFile::findSection(QStringView name) const {
  if (sectionSlots_.empty()) return -1;
  // Names are stored trimmed; a name asked for with blanks round it (an
  // identity with an empty part) is the same section.
  while (!name.isEmpty() && name.front().unicode() <= 0x20) name = name.mid(1);
  while (!name.isEmpty() && name.back().unicode() <= 0x20) name.chop(1);
  bool ascii = true;
  const quint32 h = FoldedHash(name, &ascii);
  const size_t mask = sectionSlots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const quint32 slot = sectionSlots_[i];
    if (slot == 0) return -1;
    const Section& s = sections_[slot - 1];
    if (s.hash == h && FoldedEqual(s.name, s.ascii, name, ascii)) return static_cast<int>(slot - 1);
  }
}

IniFile::Hit IniFile::findIn(const Index& index, QStringView key) const {
  if (index.table.empty()) return {};
  bool ascii = true;
  const quint32 h = FoldedHash(key, &ascii);
  const char* d = buffer_.constData();
  const size_t mask = index.table.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const quint32 slot = index.table[i];
    if (slot == 0) return {};
    const Line& l = index.lines[slot - 1];
    if (l.hash == h && FoldedEqual(d + l.off, l.keyLength(), l.asciiKey(), key, ascii))
      return {true, l.valOff, l.valLen, static_cast<int>(slot - 1)};
  }
}

IniFile::Hit IniFile::scan(const Section& s, QStringView key) const {
  bool keyAscii = true;
  for (QChar c : key) keyAscii = keyAscii && c.unicode() < 0x80;
  const char* d = buffer_.constData();
  Hit hit;
  SplitLines(d, s.from, s.to, [&](qsizetype b, qsizetype e) {
    const Line line = makeLine(b, e, false);
    if (!line.isEntry() || !FoldedEqual(d + line.off, line.keyLength(),
                                        !HasHighByte(d + line.off, line.keyLength()), key, keyAscii))
      return true;
    hit = {true, line.valOff, line.valLen, -1};
    return false;
  });
  return hit;
}

IniFile::Hit IniFile::lookup(const QString& section, const QString& key) const {
  const int found = findSection(section);
  if (found < 0) return {};
  const Section& s = sections_[static_cast<size_t>(found)];
  if (const Index* index = s.index.get()) return findIn(*index, key);
  if (s.index.countScan() < kScansBeforeIndex) return scan(s, key);
  return findIn(indexOf(s), key);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
  const Hit hit = lookup(section, key);
  if (log_) log_->record(section, key, hit.found);
  return hit.found ? TextOf(buffer_.constData() + hit.off, hit.len) : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
  const Hit hit = lookup(section, key);
  if (log_) log_->record(section, key, hit.found);
  if (!hit.found) return def;
  int value = 0;
  return ParseInteger(QByteArrayView(buffer_.constData() + hit.off, hit.len), &value) ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
  return lookup(section, key).found;
}

bool IniFile::sectionExists(const QString& section) const {
  return findSection(section) >= 0;
}

QStringList IniFile::sections() const {
  QStringList names;
  names.reserve(static_cast<qsizetype>(sections_.size()));
  for (const Section& s : sections_) names.append(s.name);
  return names;
}

QStringList IniFile::keys(const QString& section) const {
  QStringList names;
  const int s = findSection(section);
  if (s < 0) return names;
  const char* d = buffer_.constData();
  forEachLine(sections_[static_cast<size_t>(s)], [&](const Line& line) {
    if (line.isEntry()) names.append(TextOf(d + line.off, line.keyLength()));
  });
  return names;
}

int IniFile::sectionForWrite(const QString& section) {
  const QString name = IniTrimmed(OneLine(section));
  const int found = findSection(name);
  if (found >= 0) return found;
  Section added;
  added.name = name;
  added.hash = FoldedHash(added.name, &added.ascii);
  // No lines in the file: an empty range.
  added.from = added.to = 0;
  sections_.push_back(std::move(added));
  insertSection(static_cast<quint32>(sections_.size() - 1));
  return static_cast<int>(sections_.size() - 1);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  const QString sectionName = IniTrimmed(OneLine(section));
  const QString name = IniTrimmed(OneLine(key));
  const bool known = std::any_of(written_.begin(), written_.end(), [&](const Written& w) {
    return w.section.compare(sectionName, Qt::CaseInsensitive) == 0 &&
           w.key.compare(name, Qt::CaseInsensitive) == 0;
  });
  if (!known) {
    const Hit before = lookup(sectionName, name);
    written_.push_back({sectionName, name, before.found,
                        before.found ? TextOf(buffer_.constData() + before.off, before.len) : QString()});
  }
  const int sec = sectionForWrite(section);
  const QByteArray text = IniTrimmed(OneLine(value)).toUtf8();
  if (buffer_.size() + name.size() * 3 + text.size() > kMaxBytes) {
    qWarning("ini file too large to take another value; %s/%s not written", qPrintable(section),
             qPrintable(key));
    return;
  }
  Index& index = indexForWrite(sections_[static_cast<size_t>(sec)]);
  const Hit found = findIn(index, name);
  if (found.found) {
    Line* line = &index.lines[static_cast<size_t>(found.line)];
    // Nothing reads while a write runs, so the old value's bytes can be
    // reused when the new one fits.
    if (static_cast<qsizetype>(line->valLen) < text.size()) {
      line->valOff = static_cast<quint32>(buffer_.size());
      buffer_.append(text);
    } else {
      std::memcpy(buffer_.data() + line->valOff, text.constData(), static_cast<size_t>(text.size()));
    }
    line->valLen = static_cast<quint32>(text.size());
    return;
  }
  const QByteArray keyBytes = name.toUtf8();
  Line line;
  bool ascii = true;
  line.hash = FoldedHash(keyBytes.constData(), keyBytes.size(), &ascii);
  line.off = static_cast<quint32>(buffer_.size());
  line.keyLen = static_cast<quint32>(keyBytes.size()) | kEntry | (ascii ? kAsciiKey : 0);
  buffer_.append(keyBytes);
  line.valOff = static_cast<quint32>(buffer_.size());
  line.valLen = static_cast<quint32>(text.size());
  buffer_.append(text);
  index.lines.push_back(line);
  if (index.table.size() < SlotsFor(index.keys + 1)) {
    // The old table holds no two equal keys, so order does not matter.
    const std::vector<quint32> old = std::move(index.table);
    index.table.assign(SlotsFor(index.keys + 1), 0);
    index.keys = 0;
    for (quint32 slot : old)
      if (slot) insertKey(index, slot - 1);
  }
  insertKey(index, static_cast<quint32>(index.lines.size() - 1));
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray IniFile::serialize() const {
  // Written through a plain pointer: a QByteArray append per piece cost more
  // than the rest of the save for a large file.
  QByteArray out(buffer_.size() + buffer_.size() / 4 + 64, Qt::Uninitialized);
  qsizetype used = 0;
  auto put = [&out, &used](const char* p, qsizetype n) {
    if (used + n > out.size()) out.resize(std::max(out.size() * 2, used + n));
    std::memcpy(out.data() + used, p, static_cast<size_t>(n));
    used += n;
  };
  put(kBom.constData(), kBom.size());
  const char* d = buffer_.constData();
  for (const Section& s : sections_) {
    const QByteArray name = s.name.toUtf8();
    put("[", 1);
    put(name.constData(), name.size());
    put("]\r\n", 3);
    forEachLine(s, [&](const Line& line) {
      if (line.isEntry()) {
        put(d + line.off, line.keyLength());
        put("=", 1);
      }
      put(d + line.valOff, line.valLen);
      put("\r\n", 2);
    });
    put("\r\n", 2);
  }
  out.truncate(used);
  return out;
}

bool IniFile::save(SaveProblem* problem) {
  removedAtSave_ = false;
  if (path_.isEmpty()) {
    Fail(problem, SaveProblem::Kind::NoPath, path_);
    return false;
  }
  // Only the keys written since would be left of a file not read whole.
  if (!mayWriteBack()) {
    Fail(problem, SaveProblem::Kind::NotReadWhole, path_, problem_);
    return false;
  }
  std::vector<IniEntry> entries;
  for (const Written& w : written_) {
    const QString now = readString(w.section, w.key, QString());
    if (!w.had || now != w.before) entries.push_back({w.section, w.key, now});
  }
  if (entries.empty()) return true;
  // Read again: someone may have edited the file since it was opened.
  QByteArray disk;
  IniProblem refused;
  refused.kind = IniProblem::Kind::Refused;
  bool missing = false;
  if (!ReadWholeRegularFile(path_, &disk, &refused.file, &missing, kMaxBytes)) {
    Fail(problem, SaveProblem::Kind::ReadAgain, path_, refused);
    return false;
  }
  const qsizetype start = disk.startsWith(kBom) ? 3 : 0;
  const IniProblem reason = NotUtf8(QByteArray::fromRawData(disk.constData() + start, disk.size() - start));
  if (reason.kind != IniProblem::Kind::None) {
    Fail(problem, SaveProblem::Kind::NoLongerReads, path_, reason);
    return false;
  }
  if (missing && onDisk_) {
    // Made anew it would hold only these keys, and the next start would take
    // it for the user's whole file: no texts, no profiles. Left missing, the
    // next start puts the shipped one in its place.
    removedAtSave_ = true;
    Fail(problem, SaveProblem::Kind::Removed, path_);
    return false;
  }
  const QByteArray merged = withEntries(disk, entries);
  if (merged != disk || missing) {
    if (!SaveFileAtomically(path_, merged, problem)) return false;
  }
  onDisk_ = true;
  for (Written& w : written_) {
    w.before = readString(w.section, w.key, QString());
    w.had = true;
  }
  return true;
}

QByteArray IniFile::withEntries(const QByteArray& text, const std::vector<IniEntry>& entries) {
  IniFile file;
  const qsizetype start = text.startsWith(kBom) ? 3 : 0;
  // A mark right after the first is a character of the first line: were the
  // first dropped, the second would be read as the file's mark next time,
  // and the first line would change. Then both stay.
  const qsizetype kept = text.mid(start, 3) == kBom ? 0 : start;
  file.buffer_ = text;
  file.parse(start);
  const char* d = text.constData();
  const qsizetype n = text.size();
  // Lines added in the file's own line ends.
  const QByteArray eol =
      text.contains("\r\n") || !text.contains('\n') ? QByteArray("\r\n") : QByteArray("\n");
  auto endsLine = [&](qsizetype at) { return at <= start || d[at - 1] == '\n' || d[at - 1] == '\r'; };

  struct Edit {
    qsizetype at = 0, length = 0;
    QByteArray bytes;
    // Lines added rather than a value replaced. An empty value at the end
    // of a file without a line end is replaced where the lines after it are
    // added: the value goes first, and the lines are not joined to it.
    bool lines = false;
  };
  std::vector<Edit> edits;
  std::vector<std::pair<QString, QByteArray>> added;  // new sections and their lines
  QSet<QString> done;
  for (const IniEntry& entry : entries) {
    const QString section = IniTrimmed(OneLine(entry.section));
    const QString key = IniTrimmed(OneLine(entry.key));
    const QByteArray value = IniTrimmed(OneLine(entry.value)).toUtf8();
    const QString id = section.toLower() + u'\n' + key.toLower();
    if (done.contains(id)) continue;
    done.insert(id);
    const QByteArray line = key.toUtf8() + '=' + value + eol;
    const int s = file.findSection(section);
    if (s < 0) {
      auto it = std::find_if(added.begin(), added.end(), [&](const auto& a) {
        return a.first.compare(section, Qt::CaseInsensitive) == 0;
      });
      if (it == added.end()) it = added.insert(added.end(), {section, QByteArray()});
      it->second += line;
      continue;
    }
    const Section& sec = file.sections_[static_cast<size_t>(s)];
    const Index& index = file.indexOf(sec);
    const Hit hit = file.findIn(index, key);
    if (hit.found) {
      edits.push_back({hit.off, hit.len, value, false});
      continue;
    }
    // After the section's last line, before the blank lines and comments
    // that may lead to the next one.
    qsizetype at = sec.from;
    if (!index.lines.empty()) {
      const Line& last = index.lines.back();
      at = last.valOff + last.valLen;
      while (at < n && d[at] != '\r' && d[at] != '\n') ++at;
      if (at < n && d[at] == '\r') ++at;
      if (at < n && d[at] == '\n' && d[at - 1] != '\n') ++at;
    }
    auto same =
        std::find_if(edits.begin(), edits.end(), [&](const Edit& e) { return e.lines && e.at == at; });
    if (same != edits.end()) {
      same->bytes += line;
    } else {
      edits.push_back({at, 0, endsLine(at) ? line : eol + line, true});
    }
  }
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return a.at != b.at ? a.at < b.at : !a.lines && b.lines;
  });
  QByteArray out;
  out.reserve(n + 256);
  qsizetype pos = kept;
  for (const Edit& e : edits) {
    out.append(d + pos, e.at - pos);
    out += e.bytes;
    pos = e.at + e.length;
  }
  out.append(d + pos, n - pos);
  if (!added.empty()) {
    if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r')) out += eol;
    if (!out.isEmpty() && !out.endsWith(eol + eol)) out += eol;
    for (const auto& [name, lines] : added) out += '[' + name.toUtf8() + ']' + eol + lines + eol;
  }
  return out;
}

std::optional<QByteArray> IniFile::valueBytes(const QByteArray& text, const QString& section,
                                              const QString& key) {
  // Parsed in place, as withEntries does: the offsets are the text's own.
  IniFile file;
  file.buffer_ = text;
  file.parse(text.startsWith(kBom) ? 3 : 0);
  const Hit hit = file.lookup(section, key);
  if (!hit.found) return std::nullopt;
  return text.mid(hit.off, hit.len);
}

QByteArray IniFile::sectionSource(const QString& section) const {
  const int s = findSection(section);
  if (s < 0) return {};
  const Section& sec = sections_[static_cast<size_t>(s)];
  QByteArray out = '[' + sec.name.toUtf8() + "]\r\n";
  if (sec.to > sec.from) out.append(buffer_.constData() + sec.from, sec.to - sec.from);
  if (!out.endsWith('\n') && !out.endsWith('\r')) out += "\r\n";
  return out;
}

bool StripUtf8Bom(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  file.close();
  if (bytes.size() < 3 || !bytes.startsWith(kBom)) return true;
  return SaveFileAtomically(path, bytes.mid(3));
}

bool SaveFileAtomically(const QString& path, const QByteArray& bytes, SaveProblem* problem) {
  // Renaming onto a link would replace the link itself: write where it
  // points instead.
  QByteArray target;
  int code = 0;
  if (!ResolveLinks(QFile::encodeName(QFileInfo(path).absoluteFilePath()), &target, &code)) {
    Fail(problem, SaveProblem::Kind::Link, path, code);
    return false;
  }
  const QString absolute = QFile::decodeName(target);
  // The rename needs only the folder's permission, so the file's own is
  // checked first. A file without any write bit was made read-only on
  // purpose; that holds for root as well.
  struct stat existing {};
  if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ((existing.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0)) {
    Fail(problem, SaveProblem::Kind::ReadOnly, absolute);
    return false;
  }
  // A name of its own kind, so that one left by a killed save is known
  // for what it is at the next start; locked while it is written, so that
  // one still being written (another instance) is not.
  QByteArray temp = target + kSaveTempMark + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    Fail(problem, SaveProblem::Kind::Temporary, absolute, errno);
    return false;
  }
  ::flock(fd, LOCK_EX | LOCK_NB);
  auto fail = [&](SaveProblem::Kind kind) {
    Fail(problem, kind, absolute, errno);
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
  if (::fchmod(fd, mode) != 0) return fail(SaveProblem::Kind::Mode);

  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(SaveProblem::Kind::Write);
    }
    data += written;
    left -= written;
  }
  if (::fsync(fd) != 0) return fail(SaveProblem::Kind::Flush);
  if (::close(fd) != 0) {
    Fail(problem, SaveProblem::Kind::Close, absolute, errno);
    ::unlink(temp.constData());
    return false;
  }
  if (::rename(temp.constData(), target.constData()) != 0) {
    Fail(problem, SaveProblem::Kind::Replace, absolute, errno);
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

namespace {

// One character after another; where the bytes are known to hold an error,
// or no vector unit is there, this finds it.
qsizetype FirstInvalidUtf8Scalar(const unsigned char* p, qsizetype n) {
  qsizetype i = 0;
  while (i < n) {
    // Most of a lang.ini is ASCII: skip it eight bytes at a time.
    while (i + 8 <= n) {
      quint64 word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Chinese text comes in runs of three-byte characters: while the lead
    // byte is one with no further rule (not E0, not ED), only the two
    // continuation bytes need a look.
    if (c >= 0xE1 && c <= 0xEF && c != 0xED && i + 2 < n) {
      qsizetype j = i;
      for (;;) {
        if (((p[j + 1] & 0xC0) ^ 0x80) | ((p[j + 2] & 0xC0) ^ 0x80)) return j;
        j += 3;
        if (j + 2 >= n) break;
        const unsigned char next = p[j];
        if (next < 0xE1 || next > 0xEF || next == 0xED) break;
      }
      i = j;
      continue;
    }
    // Three-byte sequences first: Chinese text is made of them. E0 must
    // not start an overlong form, ED no surrogate.
    if (c >= 0xE0 && c <= 0xEF) {
      if (i + 2 >= n) return i;
      const unsigned char c1 = p[i + 1];
      if ((c1 & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return i;
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return i;
      i += 3;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return i;
      i += 2;
      continue;
    }
    // F0..F4: no overlong form (F0 90 and up), nothing past U+10FFFF (F4 8F
    // and down). C0, C1, F5..FF and a continuation byte first never start
    // a character.
    if (c < 0xF0 || c > 0xF4 || i + 3 >= n) return i;
    const unsigned char c1 = p[i + 1];
    if ((c1 & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80 || (p[i + 3] & 0xC0) != 0x80) return i;
    if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) return i;
    i += 4;
  }
  return -1;
}

#ifdef ESCDESK_UTF8_AVX2
// The check of "Validating UTF-8 in less than one instruction per byte"
// (Keiser and Lemire), 32 bytes at a time. Each pair of a byte and the byte
// before it is looked up by the halves of both in three tables of error
// bits; only an error that all three agree on remains. Third and fourth
// bytes of a sequence are then required to be continuation bytes, which
// the pair tables cannot see. It tells only whether there is an error.
constexpr char kTooShort = 1 << 0;                     // a lead or ASCII byte after a lead byte
constexpr char kTooLong = 1 << 1;                      // a continuation byte after ASCII
constexpr char kOverlong3 = 1 << 2;                    // E0 80..9F
constexpr char kTooLarge = 1 << 3;                     // F4 90.. and above
constexpr char kSurrogate = 1 << 4;                    // ED A0..BF
constexpr char kOverlong2 = 1 << 5;                    // C0, C1
constexpr char kTooLarge1000 = 1 << 6;                 // F5.. 80..8F
constexpr char kOverlong4 = 1 << 6;                    // F0 80..8F
constexpr char kTwoConts = static_cast<char>(1 << 7);  // a continuation byte after one
constexpr char kCarry = kTooShort | kTooLong | kTwoConts;

struct Utf8Vector {
  __m256i error;
  __m256i previous;    // the block before
  __m256i incomplete;  // the block before ended inside a sequence
};

__attribute__((target("avx2"))) inline __m256i Utf8Table(char a0, char a1, char a2, char a3, char a4, char a5,
                                                         char a6, char a7, char a8, char a9, char a10,
                                                         char a11, char a12, char a13, char a14, char a15) {
  return _mm256_setr_epi8(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a0, a1, a2,
                          a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15);
}

__attribute__((target("avx2"))) inline void Utf8Block(Utf8Vector& v, __m256i input) {
  if (_mm256_movemask_epi8(input) == 0) {
    // ASCII throughout: fine, unless the block before left a sequence open.
    v.error = _mm256_or_si256(v.error, v.incomplete);
    v.incomplete = _mm256_setzero_si256();
    v.previous = input;
    return;
  }
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i joined = _mm256_permute2x128_si256(v.previous, input, 0x21);
  const __m256i prev1 = _mm256_alignr_epi8(input, joined, 15);
  const __m256i prev2 = _mm256_alignr_epi8(input, joined, 14);
  const __m256i prev3 = _mm256_alignr_epi8(input, joined, 13);
  const __m256i byte1High = _mm256_shuffle_epi8(
      Utf8Table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
                kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
                kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
      _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble));
  constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
  const __m256i byte1Low =
      _mm256_shuffle_epi8(Utf8Table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2,
                                    kCarry, kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge,
                                    kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge),
                          _mm256_and_si256(prev1, nibble));
  constexpr char kCont = kTooLong | kOverlong2 | kTwoConts;
  const __m256i byte2High = _mm256_shuffle_epi8(
      Utf8Table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                kCont | kOverlong3 | kTooLarge1000 | kOverlong4, kCont | kOverlong3 | kTooLarge,
                kCont | kSurrogate | kTooLarge, kCont | kSurrogate | kTooLarge, kTooShort, kTooShort,
                kTooShort, kTooShort),
      _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
  // Only E0..FF two back and F0..FF three back keep their top bit.
  const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i mustContinue =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  v.error = _mm256_or_si256(v.error, _mm256_xor_si256(mustContinue, special));
  // A lead byte in the last three places whose sequence goes past the end.
  const __m256i lastLeads = _mm256_setr_epi8(
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
      -1, -1, -1, static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  v.incomplete = _mm256_subs_epu8(input, lastLeads);
  v.previous = input;
}

__attribute__((target("avx2"))) bool ValidUtf8Avx2(const unsigned char* p, qsizetype n) {
  Utf8Vector v{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  qsizetype i = 0;
  for (; i + 32 <= n; i += 32) Utf8Block(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
  if (i < n) {
    // The rest, padded with NUL bytes: a sequence cut short by the end is
    // then one cut short by an ASCII byte.
    alignas(32) unsigned char last[32] = {};
    std::memcpy(last, p + i, static_cast<size_t>(n - i));
    Utf8Block(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
  }
  v.error = _mm256_or_si256(v.error, v.incomplete);
  return _mm256_testz_si256(v.error, v.error) != 0;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

qsizetype FirstInvalidUtf8(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
#ifdef ESCDESK_UTF8_AVX2
  // Nearly every file is valid: the vector check says so at a fraction of
  // the cost, and only a file with an error is gone through again.
  if (HasAvx2() && ValidUtf8Avx2(p, n)) return -1;
#endif
  return FirstInvalidUtf8Scalar(p, n);
}

qsizetype FirstInvalidUtf8Bytewise(const QByteArray& bytes) {
  return FirstInvalidUtf8Scalar(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
}

QString IniTrimmed(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text[start].unicode() <= 0x20) ++start;
  while (end > start && text[end - 1].unicode() <= 0x20) --end;
  if (start == 0 && end == text.size()) return text;
  return text.mid(start, end - start);
}
