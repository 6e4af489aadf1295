#pragma once
// Where the program's files live. The data shipped beside the executable is
// read-only to the program (a rebuild or reinstall copies it afresh); the
// files the program reads and writes (lang.ini, the parameter databases and
// their version files, help, pictures) live in a per-user folder seeded from
// it. A newer shipped lang.ini replaces the user's copy with the user's own
// keys and sections carried over; the copy it replaces is kept as a
// numbered backup.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "app/IniFile.h"

// What went wrong while the folder was prepared, as a reason rather than
// words: the program says it in the language of the user's lang.ini
// (DataFolderProblemText, app/WindowTexts).
struct DataFolderProblem {
  enum class Kind {
    NoUserFolder,  // no per-user folder is known: the program runs on folder
    MakeFolder,    // the user folder path cannot be made: it runs on folder
    Copy,          // the shipped file path cannot be copied there (save)
    Update,        // the user's copy path cannot be updated (save)
    Record,        // the record of the shipped files cannot be saved (save)
    ReadShipped,   // the shipped file path cannot be read (read)
    // Only for the log: the user's file stays as it is, and the window says
    // what it cannot read.
    KeepShippedCopy,  // the copy of the shipped lang.ini cannot be kept (save)
    UserUnread,       // the user's copy path does not read, so it is not updated (read)
  };
  Kind kind = Kind::Copy;
  QString path;
  QString folder;
  SaveProblem save;
  IniProblem read;
  // Whether the user is told; the others are logged only.
  bool told() const { return kind < Kind::KeepShippedCopy; }
};

struct DataFolderResult {
  QString dataDir;                          // the folder the window runs on
  std::vector<DataFolderProblem> problems;  // what went wrong
  QStringList log;                          // what was done that the user may look for later
};

// Seeds userDir from shippedDir: a file the user folder lacks is copied; a
// shipped file that changed since the last seeding replaces the user's copy
// when the program has not changed that copy (lang.ini: always, merged).
// Executables and hidden files are not data. A shipped file whose size and
// modification time are those recorded at the last seeding is not read.
// Temporary files that a killed save left in userDir are removed. When
// userDir cannot be made, the program runs on shippedDir.
DataFolderResult PrepareDataFolder(const QString& shippedDir, const QString& userDir);

// The keys of lang.ini's section "common" that the program itself writes:
// the language, the speed-calculator fields and the set-up sheet choices.
bool IsUserWrittenKey(const QString& key);
// The keys of section "common" whose value in the user's lang.ini wins over
// a newer shipped one: those the program writes and the user's servers
// (update_server, history_site).
bool IsCarriedKey(const QString& key);

struct LangIniMerge {
  QByteArray bytes;     // the merged file, without a byte-order mark
  QStringList carried;  // what the user had added and the merged file keeps
  QStringList dropped;  // keys the user added to sections the new file lacks
};

// The newer shipped lang.ini (its bytes and as read) with the user's copy
// carried into it: the carried keys of "common" with the user's values, and
// the sections and keys the user added, that is, those that the shipped file
// the user's copy came from (oldShipped; null when it is not known: then the
// new one stands in) does not have.
LangIniMerge MergeShippedLangIni(const QByteArray& shippedBytes, const IniFile& shipped,
                                 const IniFile* oldShipped, const IniFile& user);

// Writes bytes as path + ".bak.N", N one more than the highest there, and
// removes the oldest numbered backups beyond a few; an older backup is never
// overwritten. Numbers above 999999 are not the program's and are left
// alone. Returns the backup's path, or empty with *problem set.
QString KeepNumberedBackup(const QString& path, const QByteArray& bytes, SaveProblem* problem);

// Removes the temporary files of saves that did not finish (a killed or
// crashed program) under folder; a save still running (locked, or touched
// in the last seconds) keeps its file. Returns the paths removed.
QStringList RemoveStaleTemporaries(const QString& folder);

// Name of the file in the user folder that records the shipped files it was
// seeded from (SHA-256, size, modification time and path, one per line).
inline constexpr char kSeedRecordName[] = ".shipped-files";
// The shipped lang.ini that the user's copy was seeded or merged from: what
// the user added is what this one lacks.
inline constexpr char kShippedLangCopyName[] = ".shipped-lang.ini";
