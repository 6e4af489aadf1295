#pragma once
// Where the program's files live. The data shipped beside the executable is
// read-only to the program (a rebuild or reinstall copies it afresh); the
// files the program reads and writes (lang.ini, the parameter databases and
// their version files, help, pictures) live in a per-user folder seeded from
// it. A newer shipped lang.ini replaces the user's copy with the user's own
// keys carried over; the copy it replaces is kept as lang.ini.bak.
#include <QByteArray>
#include <QString>
#include <QStringList>

class IniFile;

struct DataFolderResult {
  QString dataDir;       // the folder the window runs on
  QStringList problems;  // what went wrong, one line each, for the user
};

// Seeds userDir from shippedDir: a file the user folder lacks is copied; a
// shipped file that changed since the last seeding replaces the user's copy
// when the program has not changed that copy (lang.ini: always, merged).
// Executables and hidden files are not data. When userDir cannot be made,
// the program runs on shippedDir.
DataFolderResult PrepareDataFolder(const QString& shippedDir, const QString& userDir);

// The keys of lang.ini's section "common" that the program itself writes:
// the language, the speed-calculator fields and the set-up sheet choices.
bool IsUserWrittenKey(const QString& key);

// The shipped lang.ini with the user-written keys of user carried over, in
// the save format without a byte-order mark.
QByteArray MergeShippedLangIni(const IniFile& shipped, const IniFile& user);

// Name of the file in the user folder that records the shipped files it was
// seeded from (SHA-256 and path, one per line).
inline constexpr char kSeedRecordName[] = ".shipped-files";
