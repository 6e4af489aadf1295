#pragma once
// lang.ini in memory for the whole run. Hand-written because no library keeps
// its rules: case-blind section and key lookups where the first duplicate
// wins, keyless lines kept in their section, comments dropped on save, and
// the integer/boolean conversions of the file's users.
//
// Lookups are const and may come from the profile worker while the main
// thread reads too (the one state they change, a section's index, is made
// under a mutex); writes and saves happen on the main thread only, never
// while the worker runs.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "app/RegularFile.h"

// Records which keys were looked up and whether the file had them; lookups
// may come from two threads. Tests use it to find texts a file lacks.
class IniLookupLog {
 public:
  struct Lookup {
    QString section;
    QString key;
    bool found = false;
  };
  void record(const QString& section, const QString& key, bool found);
  // Each section/key pair once (names compared without regard to case), in
  // the order of their first lookup.
  std::vector<Lookup> lookups() const;
  void clear();

 private:
  mutable QMutex mutex_;
  std::vector<Lookup> lookups_;
  QHash<QString, size_t> index_;
};

// Why a file's bytes are not used as ini text, as a reason rather than
// words: the window says it in the language the user chose (IniProblemText,
// app/WindowTexts).
struct IniProblem {
  enum class Kind {
    None,
    Refused,  // the file was not read: see file
    Utf16,    // UTF-16 text; only UTF-8 is read
    BadByte,  // the byte at offset is not UTF-8
    NulByte,  // the byte at offset is a NUL, which no text file holds
    Empty,    // the file holds no byte at all
  };
  Kind kind = Kind::None;
  FileProblem file;      // Refused
  qsizetype offset = 0;  // BadByte, NulByte
  qsizetype line = 0;    // BadByte, NulByte: the line of that byte, from 1
};

// Why a save did not put the file in place, as a reason rather than words:
// the window says it in the language the user chose (SaveProblemText,
// app/WindowTexts). The file on disk is as it was in every case.
struct SaveProblem {
  enum class Kind {
    None,
    NoPath,     // an ini object that was not opened from a file
    ReadOnly,   // the file has no write permission: it was not replaced
    Link,       // a symbolic link on the way could not be followed (code)
    Temporary,  // no temporary file could be made beside it (code)
    Mode,       // the temporary file's permissions could not be set (code)
    Write,      // writing the temporary file failed (code)
    Flush,      // flushing it to the disk failed (code)
    Close,      // closing it failed (code)
    Replace,    // renaming it into place failed (code)
    // An ini file's save only:
    NotReadWhole,   // it was not read whole when opened (ini says why)
    ReadAgain,      // it cannot be read again before the save (ini.file)
    NoLongerReads,  // it was changed since and is no UTF-8 text now (ini)
    Removed,        // it was removed since: not made anew from a few keys
    // A numbered backup's only (KeepNumberedBackup, app/DataFolder):
    NoBackupNumber,  // no number is left after the backup at path
    InTheWay,        // a file is at the backup's path already
  };
  Kind kind = Kind::None;
  QString path;  // the file; where a link was followed, its target
  int code = 0;  // the system's error number, where there is one
  IniProblem ini;
};

// One key to be written into a file: see IniFile::withEntries.
struct IniEntry {
  QString section;
  QString key;
  QString value;
};

class IniFile {
 public:
  // How the file was found when it was opened.
  enum class Source {
    Bytes,       // filled from memory, no file behind it
    Read,        // read whole and decoded
    Missing,     // no file there: reads as empty, the first save creates it
    Unreadable,  // there but could not be read
    NotUtf8,     // read, but not UTF-8 text
    Empty,       // there, but without a single byte
  };

  IniFile() = default;
  // Opens path. A missing file reads as empty. A file that cannot be read,
  // is not UTF-8 text or holds no byte at all (what a crash or a full disk
  // can leave) also reads as empty, and is never written back: save()
  // refuses, so the file stays as it is for the user to look at. The path is
  // kept for save().
  explicit IniFile(const QString& path);

  // Replaces the content with the parsed bytes (UTF-8, with or without BOM;
  // undecodable bytes become U+FFFD).
  void loadFromBytes(const QByteArray& bytes);

  Source source() const { return source_; }
  // Why the file was not used (Unreadable, NotUtf8, Empty); None otherwise.
  const IniProblem& problem() const { return problem_; }
  // Whether save() may replace the file: false when it was not used.
  bool mayWriteBack() const {
    return source_ != Source::Unreadable && source_ != Source::NotUtf8 && source_ != Source::Empty;
  }

  // Every later lookup is recorded in log (not owned; null stops it).
  void setLookupLog(IniLookupLog* log) { log_ = log; }

  QString readString(const QString& section, const QString& key, const QString& def) const;
  int readInteger(const QString& section, const QString& key, int def) const;
  bool readBool(const QString& section, const QString& key, bool def) const;
  bool hasKey(const QString& section, const QString& key) const;
  bool sectionExists(const QString& section) const;
  QStringList sections() const;  // in file order
  // Keys of the entries of a section, in file order (the first section of
  // that name).
  QStringList keys(const QString& section) const;

  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInteger(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value);

  // The whole object as one ini text: every section with its lines and an
  // empty line, CR LF, UTF-8 with a byte-order mark; comments and lines
  // before the first section are not in it. No file is written this way (a
  // save merges keys into the file on disk, see save()): the parser's tests
  // and fuzz target compare objects through it.
  QByteArray serialize() const;
  // Puts the keys this object changed since it was opened (or last saved)
  // into the file as it is on disk now: the file is read again, and only
  // those keys are replaced or added, so whatever someone else wrote into it
  // meanwhile stays, byte for byte. The result, without a BOM, goes through
  // a temporary file renamed into place. Returns false with *problem set, and
  // leaves the file as it is, when the object was not read whole or the file
  // on disk no longer reads (not a regular file, unreadable, not UTF-8). A
  // file that was missing when opened is made by the first save; one that
  // was there and has been removed since is not made again, as a file of the
  // changed keys alone would pass for the whole file at the next start.
  bool save(SaveProblem* problem = nullptr);
  // Whether the last save() wrote nothing because the file had been removed.
  bool lastSaveFoundItRemoved() const { return removedAtSave_; }
  const QString& path() const { return path_; }

  // text (a file's bytes, UTF-8) with each entry written as the ini rules
  // write it: the value of the first entry with that key in the first
  // section of that name is replaced where it stands; a missing key is
  // added on a line of its own after the section's last line, a missing
  // section at the end. Every other byte stays, except a leading BOM, which
  // is dropped unless a second one follows it.
  static QByteArray withEntries(const QByteArray& text, const std::vector<IniEntry>& entries);
  // The value that a lookup of key finds in text (a file's bytes, as
  // loadFromBytes takes them), undecoded: what the file holds where it is
  // not UTF-8. nullopt when there is no such entry.
  static std::optional<QByteArray> valueBytes(const QByteArray& text, const QString& section,
                                              const QString& key);
  // The first section of that name as the file holds it: its header and
  // the lines that follow it up to the next header, comments included.
  // Empty when there is no such section. Lines written since are not in it.
  QByteArray sectionSource(const QString& section) const;

 private:
  // The file's text and every key and value written since live in one UTF-8
  // buffer; a line is offsets into it, and values are decoded when they are
  // read. Opening finds only the section headers. A section's lines are
  // split and its keys indexed on the first lookups that need them; until
  // then a lookup reads the section's lines in place, which for the few
  // keys read from every section (a name, a flag at the top) ends at once.
  // So a large file costs little until its sections are read.
  static constexpr quint32 kEntry = 0x80000000u;     // in keyLen: a line with '='
  static constexpr quint32 kAsciiKey = 0x40000000u;  // in keyLen: the key is ASCII
  static constexpr quint32 kLengthMask = 0x3FFFFFFFu;
  struct Line {
    quint32 off = 0;     // key; for a keyless line the whole line
    quint32 keyLen = 0;  // length with the flags above
    quint32 valOff = 0;  // trimmed value, or the whole line when keyless
    quint32 valLen = 0;
    quint32 hash = 0;  // of the key as lower-cased
    bool isEntry() const { return keyLen & kEntry; }
    bool asciiKey() const { return keyLen & kAsciiKey; }
    quint32 keyLength() const { return keyLen & kLengthMask; }
  };
  // A section's lines, those from the file and then those written, and its
  // keys: open addressing, at most 70 % full, a slot holds a line + 1 (0 is
  // free) and only the first line with a key.
  struct Index {
    std::vector<Line> lines;
    std::vector<quint32> table;
    size_t keys = 0;
  };
  // Made at most once, by whichever thread needs it first, under the file's
  // mutex; readers that see the pointer (acquire) see the whole index.
  class LazyIndex {
   public:
    LazyIndex() = default;
    LazyIndex(const LazyIndex& other);
    LazyIndex(LazyIndex&& other) noexcept;
    LazyIndex& operator=(const LazyIndex& other);
    LazyIndex& operator=(LazyIndex&& other) noexcept;
    Index* get() const { return ptr_.load(std::memory_order_acquire); }
    void set(std::unique_ptr<Index> index);
    // How many lookups read the section in place so far.
    int countScan() const { return scans_.fetch_add(1, std::memory_order_relaxed); }

   private:
    std::unique_ptr<Index> owned_;
    std::atomic<Index*> ptr_{nullptr};
    mutable std::atomic<int> scans_{0};
  };
  struct Section {
    QString name;
    bool ascii = true;
    quint32 hash = 0;          // of the name as lower-cased
    quint32 from = 0, to = 0;  // the bytes of its lines in the file
    mutable LazyIndex index;
  };
  struct Hit {
    bool found = false;
    quint32 off = 0, len = 0;  // the value
    int line = -1;             // in the section's index, when found there
  };
  // A QMutex that copies as a new one, so the file copies as a value.
  struct Mutex {
    Mutex() = default;
    Mutex(const Mutex&) {}
    Mutex& operator=(const Mutex&) { return *this; }
    QMutex m;
  };
  void parse(qsizetype start);
  // A line of d[b, e); the key's hash only when asked, as the index needs it.
  Line makeLine(qsizetype b, qsizetype e, bool hashed) const;
  template <typename F>
  void forEachLine(const Section& s, F&& f, bool hashed = false) const;
  const Index& indexOf(const Section& s) const;
  Index& indexForWrite(Section& s);
  Hit findIn(const Index& index, QStringView key) const;
  Hit scan(const Section& s, QStringView key) const;
  Hit lookup(const QString& section, const QString& key) const;
  bool insertKey(Index& index, quint32 line) const;  // false when the key is there
  int findSection(QStringView name) const;
  void insertSection(quint32 section);
  int sectionForWrite(const QString& section);

  // A key written since the file was opened or last saved, with the value
  // the file had for it then: a save writes it only when its value differs.
  struct Written {
    QString section;
    QString key;
    bool had = false;
    QString before;
  };
  std::vector<Written> written_;

  QString path_;
  Source source_ = Source::Bytes;
  // The file was there when opened, or a save has made it since.
  bool onDisk_ = false;
  bool removedAtSave_ = false;
  IniProblem problem_;
  IniLookupLog* log_ = nullptr;
  QByteArray buffer_;
  std::vector<Section> sections_;
  // Sections by name as the keys are kept: only the first of a name.
  std::vector<quint32> sectionSlots_;
  mutable Mutex indexMutex_;
};

// Reads a whole regular file as OpenRegularFile opens it (never waiting on
// a FIFO or reading a device), with the ini engine's fast whole-file read.
// A missing file gives true with *missing set and no bytes when the caller
// passes missing; on false, *problem says why.
bool ReadWholeRegularFile(const QString& path, QByteArray* bytes, FileProblem* problem,
                          bool* missing = nullptr, qint64 limit = 0x3FFFFFFF);

// The name part a save's temporary file adds to the file's name, followed by
// six random characters.
inline constexpr char kSaveTempMark[] = ".escdesk-";

// Rewrites a file that begins with EF BB BF without those three bytes; any
// other file (or one shorter than 3 bytes) is left untouched. Returns true
// when the file is without a BOM afterwards.
bool StripUtf8Bom(const QString& path);

// The one way the program puts a file on disk: write a temporary file beside
// it (the name, kSaveTempMark and six characters; locked while it is
// written), flush, and rename it into place. A failed write removes it. A symbolic link is followed: its
// target is replaced and the link stays. A file that the user may not write
// (no write permission, or no write bit at all, which holds even for root)
// is not replaced. On false, *problem says why.
bool SaveFileAtomically(const QString& path, const QByteArray& bytes, SaveProblem* problem = nullptr);

// Offset of the first byte that is not part of well-formed UTF-8 (overlong
// forms, surrogates and code points above U+10FFFF count as malformed), or
// -1 when all of bytes is UTF-8.
qsizetype FirstInvalidUtf8(const QByteArray& bytes);
// The same, one character after another: what FirstInvalidUtf8 answers
// with where no vector unit is there, and for bytes that hold an error.
qsizetype FirstInvalidUtf8Bytewise(const QByteArray& bytes);

// The ini format's trim: characters up to U+0020 at both ends. Wider white
// space (U+00A0, U+3000) belongs to the value.
QString IniTrimmed(const QString& text);
