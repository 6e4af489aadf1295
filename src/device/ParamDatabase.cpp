/*
 * Picks the parameter database for a controller and turns a version list file into the firmware
 * choices shown. Database and Statement wrap SQLite; a Statement that failed to prepare stays
 * invalid, and its calls return false or empty. ChooseDatabase keeps the first listed file with
 * the controller's splash row. ReadVersionList reads batches of versions from an INI section, and
 * ComputeFirmwareList offers only the database versions found in the device's own batch.
 */
#include "device/ParamDatabase.h"

#include <sqlite3.h>

#include <QDebug>
#include <QDir>
#include <limits>

#include "app/IniFile.h"
#include "app/RegularFile.h"
#include "app/WindowTexts.h"

namespace paramdb {

namespace {

// Far above any real version list; a damaged count must not make the
// program run billions of lookups.
constexpr int kMaxBatches = 1024;
constexpr int kMaxEntries = 1024;

// Negative values give 0 and values above cap give cap, so -3 with cap 1024 reads as 0 and 5000
// reads as 1024.
int Capped(int value, int cap) {
  return value < 0 ? 0 : (value > cap ? cap : value);
}

bool EndsWithA(const QString& text) {
  return text.endsWith(QLatin1Char('A'));
}

}  // namespace

// ---- Database and Statement

bool Database::open(const QString& path) {
  close();
  if (path.isEmpty()) return false;
  // SQLite would wait on a FIFO for ever and read a device node to no end.
  QString error;
  const FileOpen check = CheckRegularFile(path, std::numeric_limits<qint64>::max(), &error);
  if (check == FileOpen::Refused)
    qWarning().noquote() << "parameter database" << QDir::toNativeSeparators(path) << "not opened:" << error;
  if (check != FileOpen::Opened) return false;
  sqlite3* db = nullptr;
  // The file is opened read-write without the create flag, so SQLite fails on a path that does not
  // exist rather than making an empty database.
  const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);  // a failed open may still hand out a handle
    return false;
  }
  db_ = db;
  return true;
}

void Database::close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

Statement::Statement(Database& db, const char* sql) {
  if (!db.isOpen()) return;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql, static_cast<int>(qstrlen(sql)), &stmt, nullptr) == SQLITE_OK)
    stmt_ = stmt;
  else
    sqlite3_finalize(stmt);
}

bool Statement::bindText(int index, const QByteArray& bytes) {
  if (!stmt_) return false;
  // The statement keeps the bytes alive until it is finalised, so SQLite
  // need not copy them.
  bound_.push_back(bytes);
  const QByteArray& kept = bound_.back();
  return sqlite3_bind_text(stmt_, index, kept.constData(), static_cast<int>(kept.size()), SQLITE_STATIC) ==
         SQLITE_OK;
}

bool Statement::step() {
  return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW;
}

int Statement::stepResult() {
  return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
}

QByteArray Statement::columnText(int column) const {
  if (!stmt_) return {};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int bytes = sqlite3_column_bytes(stmt_, column);
  return text ? QByteArray(text, bytes) : QByteArray();
}

QByteArray Statement::columnBlob(int column) const {
  if (!stmt_) return {};
  const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  const int bytes = sqlite3_column_bytes(stmt_, column);
  return data ? QByteArray(data, bytes) : QByteArray();
}

void Statement::finalize() {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  // The kept bytes are dropped only after the statement is finalized, since SQLITE_STATIC leaves
  // SQLite pointing at them until then.
  bound_.clear();
}

QByteArray IdentityBytes(const QString& text, const QByteArray& sent) {
  // Bytes that are no valid UTF-8 decode to replacement characters; the
  // database row holds the device's bytes, so those are what must be bound.
  if (!sent.isEmpty() && QString::fromUtf8(sent) == text) return sent;
  return text.toUtf8();
}

// ---- database choice

QStringList ListDatabases(const QString& folder) {
  QDir dir(folder);
  const QStringList names =
      dir.entryList({QStringLiteral("*_settings.db3")},
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  QStringList paths;
  for (const QString& name : names) paths << dir.absoluteFilePath(name);
  return paths;
}

DatabaseChoice ChooseDatabase(const QStringList& paths, const QString& controller,
                              const QByteArray& controllerBytes) {
  DatabaseChoice choice;
  for (const QString& path : paths) {
    Database db;
    choice.opened << path;
    // A file that will not open, or whose splash query will not prepare, ends the search. Later
    // files are not tried, though the failed one is still listed in opened.
    if (!db.open(path)) break;
    {
      Statement splash(db, kSplashQuery);
      if (!splash.isValid()) break;
      splash.bindText(1, IdentityBytes(controller, controllerBytes));
      // With no splash row for the controller, the next file is tried. The splash statement is
      // finalized at the closing brace, before the version query is prepared.
      if (!splash.step()) continue;
    }
    choice.found = true;
    choice.path = path;
    Statement version(db, kDatabaseVersionQuery);
    if (version.isValid() && version.step()) {
      choice.hasVersion = true;
      choice.version = QString::fromUtf8(version.columnText(0));
    }
    break;
  }
  return choice;
}

QString EnglishDate(const QString& date) {
  const int dash = date.indexOf(QLatin1Char('-'));
  // Takes the five characters after the first dash, then the first four characters: YYYY-MM-DD
  // becomes MM-DD-YYYY.
  return date.mid(dash + 1, 5) + QLatin1Char('-') + date.left(4);
}

QString DatabaseVersionShown(const QString& databaseText, const QString& installedVersion, bool english) {
  // A database text without a dash is shown as it is; with a dash, the installed version is shown
  // instead.
  if (!databaseText.contains(QLatin1Char('-'))) return databaseText;
  return english ? EnglishDate(installedVersion) : installedVersion;
}

// ---- version list file

QString VersionListPath(const QString& databaseFile) {
  // Drops the twelve characters of settings.db3, so a path ending in X_settings.db3 gives
  // X_version_control.ini beside it.
  return databaseFile.left(databaseFile.size() - 12) + QStringLiteral("version_control.ini");
}

VersionList ReadVersionList(const IniFile& ini, const QString& section) {
  VersionList list;
  // Keys are numbered from 1: batch b has versionnum<b> entries, named version<b>_<j> and
  // verBeta<b>_<j>, and batch 1 lands at index 0.
  const int batches = Capped(ini.readInteger(section, QStringLiteral("batch"), 0), kMaxBatches);
  list.batches.resize(static_cast<size_t>(batches));
  for (int b = 1; b <= batches; ++b) {
    const int count = Capped(ini.readInteger(section, QStringLiteral("versionnum%1").arg(b), 0), kMaxEntries);
    auto& entries = list.batches[static_cast<size_t>(b - 1)];
    for (int j = 1; j <= count; ++j) {
      VersionEntry e;
      e.version = ini.readString(section, QStringLiteral("version%1_%2").arg(b).arg(j), QString());
      e.beta = ini.readBool(section, QStringLiteral("verBeta%1_%2").arg(b).arg(j), false);
      entries.push_back(e);
    }
  }
  return list;
}

VersionList ReadVersionList(const QString& path, const QString& section) {
  return ReadVersionList(IniFile(path), section);
}

int DeviceBatch(const VersionList& list, const QString& version) {
  // The lowest batch wins (the list is scanned from the last batch down, the
  // last match counting).
  for (size_t b = 0; b < list.batches.size(); ++b)
    for (const VersionEntry& e : list.batches[b])
      if (e.version == version) return static_cast<int>(b) + 1;
  return 0;
}

// ---- firmware list

QString ShownDeviceVersion(const QString& version) {
  // Only the upper-case marker keeps the A: 1.2A shows as 1.2, while a version containing BETA
  // keeps its last letter.
  if (EndsWithA(version) && !version.contains(QLatin1String("BETA"))) return version.chopped(1);
  return version;
}

FirmwareList ComputeFirmwareList(const QStringList& offered, const VersionList& list,
                                 const QString& firmwareVersion) {
  FirmwareList out;
  QString prepared = firmwareVersion;
  const int deviceBatch = DeviceBatch(list, firmwareVersion);
  const int batches = static_cast<int>(list.batches.size());
  for (QString o : offered) {
    // "@" and "$" mark versions that are kept in the database but never offered.
    if (o.isEmpty() || o.endsWith(QLatin1Char('@')) || o.endsWith(QLatin1Char('$'))) continue;
    out.any = true;
    for (int b = batches; b >= 1; --b) {
      // Only the device's own batch is looked at. A device in no batch (0) gets no entries, though
      // any can still be true.
      if (b != deviceBatch) continue;
      for (const VersionEntry& e : list.batches[static_cast<size_t>(b - 1)]) {
        if (e.version == o) {
          // A trailing A is dropped from the offered name unless the name carries Beta in either
          // case, and the shortened name is also listed in aSuffixVersions.
          if (EndsWithA(o) && !o.contains(QLatin1String("Beta")) && !o.contains(QLatin1String("BETA"))) {
            o.chop(1);
            out.aSuffixVersions << o;
          }
          out.entries << (e.beta ? o + QStringLiteral(" (Beta)") : o);
        }
        // When the device's own version is marked beta in its batch, the box text gets the Beta
        // suffix, and it then no longer ends in A.
        if (e.version == firmwareVersion && e.beta)
          prepared = ShownDeviceVersion(firmwareVersion) + QStringLiteral(" (Beta)");
      }
    }
  }
  out.firmwareText = ShownDeviceVersion(prepared);
  return out;
}

bool HasInvalidVersionChars(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool valid = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                       u == '.' || u == '_' || u == '-';
    if (!valid) return true;
  }
  return false;
}

QString FirmwareBoxText(const QString& controller, const QString& displayVersion,
                        const QString& preparedFirmwareText) {
  // The device's display version is shown only for this one controller, and only when that version
  // is non-empty and made of valid characters.
  if (controller == QLatin1String("JQ_FOC_ESC_V5") && !displayVersion.isEmpty() &&
      !HasInvalidVersionChars(displayVersion))
    return displayVersion;
  return preparedFirmwareText;
}

QString LcdHardwareBoxText(const QString& controller, const QString& hardware) {
  if (controller == QLatin1String("PROGRAMECARD") && hardware == QLatin1String("QEVHarLINKV1.0"))
    return QStringLiteral("VQ310 V1.0");
  return hardware;
}

}  // namespace paramdb
