#pragma once
// lang.ini in memory for the whole run. Hand-written because no library keeps
// its rules: case-blind section and key lookups where the first duplicate
// wins, keyless lines kept in their section, comments dropped on save, and
// the integer/boolean conversions of the file's users.
//
// Lookups are const and touch no shared mutable state, so the profile worker
// may read while the main thread reads too; writes and saves happen on the
// main thread only, never while the worker runs.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class IniFile {
 public:
  IniFile() = default;
  // Opens path; a missing or unreadable file reads as empty. The path is kept
  // for save().
  explicit IniFile(const QString& path);

  // Replaces the content with the parsed bytes (UTF-8, with or without BOM).
  void loadFromBytes(const QByteArray& bytes);

  QString readString(const QString& section, const QString& key, const QString& def) const;
  int readInteger(const QString& section, const QString& key, int def) const;
  bool readBool(const QString& section, const QString& key, bool def) const;
  bool hasKey(const QString& section, const QString& key) const;
  bool sectionExists(const QString& section) const;
  QStringList sections() const;  // in file order

  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInteger(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value);

  // The save format: every section with its lines and an empty line, CR LF,
  // UTF-8 with a byte-order mark.
  QByteArray serialize() const;
  // Writes the file as saved and stripped of its BOM (the bytes a reader
  // finds on disk), through a temporary file renamed into place, so the old
  // file stays whole when the write fails. Returns false with *error set.
  bool save(QString* error = nullptr) const;
  bool saveAs(const QString& path, QString* error = nullptr) const;
  const QString& path() const { return path_; }

 private:
  struct Line {
    QString key;    // trimmed; empty for a line without '='
    QString value;  // trimmed value, or the whole line when keyless
    bool isEntry = false;
  };
  struct Section {
    QString name;
    std::vector<Line> lines;
    QHash<QString, int> firstIndex;  // lower-cased key -> first line with it
  };
  const Line* find(const QString& section, const QString& key) const;
  Section& sectionForWrite(const QString& section);

  QString path_;
  std::vector<Section> sections_;
  QHash<QString, int> sectionIndex_;  // lower-cased name -> first section
};

// Rewrites a file that begins with EF BB BF without those three bytes; any
// other file (or one shorter than 3 bytes) is left untouched. Returns true
// when the file is without a BOM afterwards.
bool StripUtf8Bom(const QString& path);

// The one way the program puts a file on disk: write a temporary file beside
// it, flush, and rename it into place.
bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
