#pragma once
// Parameter databases ("*_settings.db3", SQLite) and their version list
// files, as far as the program reads them: choosing the database that names
// the connected controller, and computing the list of firmware versions the
// device may be upgraded to. The program never writes a database.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class IniFile;

namespace paramdb {

// The query texts as the databases expect them (the double blank in the
// package query is part of it).
inline constexpr char kSplashQuery[] = "select * from splash where title=?";
inline constexpr char kDatabaseVersionQuery[] = "select a.name, 'ok' as value from dbversion a";
inline constexpr char kVersionListQuery[] =
    "select a.key, a.bootloader_version from software a left join controller b on a.controller_key=b.key "
    "left join splash c on b.splash_key=c.key where b.name=? and c.title=? order by a.key desc";
inline constexpr char kPackageQuery[] =
    "select a.version, a.bootloader from software a left join controller b on a.controller_key=b.key "
    "left join splash c on b.splash_key=c.key where b.name=? and c.title=?  and a.bootloader_version=? "
    "order by a.key desc";

// One open database. Opens an existing file only (never creates one) and
// closes it on every way out.
class Database {
 public:
  Database() = default;
  ~Database() { close(); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // False when the file is missing or cannot be opened; an empty path is
  // refused rather than handed to SQLite, which would make a temporary one.
  bool open(const QString& path);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// One prepared statement; finalised when it goes out of scope. Bound texts
// are kept by the statement, so SQLite may use them without copying.
class Statement {
 public:
  Statement(Database& db, const char* sql);
  ~Statement() { finalize(); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool isValid() const { return stmt_ != nullptr; }
  // index counts from 1; the bytes are bound as they are.
  bool bindText(int index, const QByteArray& bytes);
  // True while a row is there; false when done or on any error.
  bool step();
  // One step's SQLite result (SQLITE_ROW, SQLITE_DONE or an error code).
  int stepResult();
  QByteArray columnText(int column) const;
  QByteArray columnBlob(int column) const;
  void finalize();

 private:
  sqlite3_stmt* stmt_ = nullptr;
  std::vector<QByteArray> bound_;
};

// An identity text for binding: the bytes the device sent when they are
// what the text was decoded from, else the text as UTF-8.
QByteArray IdentityBytes(const QString& text, const QByteArray& sent = QByteArray());

// ---- database choice

// The "*_settings.db3" entries of folder as full paths, sorted by name so
// that the choice does not depend on the file system's listing order.
QStringList ListDatabases(const QString& folder);

struct DatabaseChoice {
  bool found = false;       // a database names the controller
  QString path;             // that database
  bool hasVersion = false;  // its dbversion table gave a row
  QString version;          // column 0 of that row
  QStringList opened;       // every path opened during the search, in order
};

// Tries each path in turn: the first whose splash table names the
// controller wins. A database that cannot be opened or lacks the splash
// table ends the search.
// controllerBytes: the name as the device sent it (see IdentityBytes).
DatabaseChoice ChooseDatabase(const QStringList& paths, const QString& controller,
                              const QByteArray& controllerBytes = QByteArray());

// The version text shown beside the label: the installed database version
// when the database's own text is a date (holds "-"), rearranged from
// year-month-day to month-day-year in English; otherwise the database's text.
QString DatabaseVersionShown(const QString& databaseText, const QString& installedVersion, bool english);
// "2023-06-01" -> "06-01-2023".
QString EnglishDate(const QString& date);

// ---- version list file

struct VersionEntry {
  QString version;
  bool beta = false;
};
// batches[b - 1] holds the entries of batch b.
struct VersionList {
  std::vector<std::vector<VersionEntry>> batches;
};

// The database path minus "settings.db3" plus "version_control.ini".
QString VersionListPath(const QString& databaseFile);
// The section "<controller> <hardware>" of a version list file. Counts are
// capped so that a damaged file cannot keep the program busy.
VersionList ReadVersionList(const IniFile& ini, const QString& section);
VersionList ReadVersionList(const QString& path, const QString& section);

// The lowest-numbered batch that lists version exactly; 0 when none does.
int DeviceBatch(const VersionList& list, const QString& version);

// ---- firmware list

struct FirmwareList {
  QStringList entries;          // the combo, in query order
  QStringList aSuffixVersions;  // entries shown without their final "A"
  QString firmwareText;         // the device's version as the box shows it
  bool any = false;             // the database offers anything for the device
};

// offered: column 1 of the version list query, row by row.
FirmwareList ComputeFirmwareList(const QStringList& offered, const VersionList& list,
                                 const QString& firmwareVersion);

// The device's own version without a final "A", unless it holds "BETA".
QString ShownDeviceVersion(const QString& version);

// True when text holds anything but 0-9, a-z, A-Z, ".", "_" and "-".
bool HasInvalidVersionChars(const QString& text);

// What the firmware box shows.
QString FirmwareBoxText(const QString& controller, const QString& displayVersion,
                        const QString& preparedFirmwareText);
// What the hardware box shows in the LCD program box kind.
QString LcdHardwareBoxText(const QString& controller, const QString& hardware);

}  // namespace paramdb
