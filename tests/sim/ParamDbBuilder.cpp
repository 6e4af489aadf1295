/*
 * Collects a parameter database in memory through chained calls and writes it as an SQLite file
 * plus a CRLF INI version list. Splash names and software rows keep their order of arrival and get
 * 1-based keys as they come. Controller rows are derived only inside write(), from the distinct
 * (splash key, hardware) pairs of the software rows. write() is const and replaces both files on
 * each call. SampleDatabase fills a builder from the fixed identity list and, given key material,
 * with PackageBuilder packages of deterministic images.
 */
#include "sim/ParamDbBuilder.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <memory>

namespace {

// These release the connection and each prepared statement on every return path.
struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Runs one or more SQL statements. On failure it copies SQLite's message, or a fixed text if there
// is none, into *error when one is given, then frees the message.
bool Exec(sqlite3* db, const char* sql, QString* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = QString::fromUtf8(message ? message : "sqlite error");
  sqlite3_free(message);
  return false;
}

// A value bound to an insert.
struct Value {
  // number is read only for Int, and bytes (UTF-8 for Text) only for Text and Bytes.
  enum { Int, Text, Bytes } kind;
  int number = 0;
  QByteArray bytes;
};
Value Int(int v) {
  return {Value::Int, v, {}};
}
Value Text(const QString& v) {
  return {Value::Text, 0, v.toUtf8()};
}
Value Bytes(const QByteArray& v) {
  return {Value::Bytes, 0, v};
}

// Runs sql once with the values bound in order.
bool Insert(sqlite3* db, const char* sql, const std::vector<Value>& values, QString* error) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(raw);
    return false;
  }
  // From here on, the statement is finalized on every return.
  StmtHandle stmt(raw);
  // Binding positions are 1-based. SQLITE_TRANSIENT makes SQLite copy each text and blob at bind
  // time.
  for (size_t i = 0; i < values.size(); ++i) {
    const Value& v = values[i];
    const int at = static_cast<int>(i) + 1;
    if (v.kind == Value::Int)
      sqlite3_bind_int(raw, at, v.number);
    else if (v.kind == Value::Text)
      sqlite3_bind_text(raw, at, v.bytes.constData(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
    else
      sqlite3_bind_blob(raw, at, v.bytes.constData(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
  }
  // Succeeds only on SQLITE_DONE, so it suits statements that return no rows.
  if (sqlite3_step(raw) != SQLITE_DONE) {
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
  }
  return true;
}

}  // namespace

ParamDbBuilder& ParamDbBuilder::dbVersion(const QString& name) {
  dbVersion_ = name;
  // The flag, not the name, decides whether write() inserts a row, so even an empty name is
  // written.
  hasDbVersion_ = true;
  return *this;
}

// Returns the 1-based key of an existing name, or appends the name. splash("A"), then
// software("B", ...), then software("A", ...) gives A key 1 and B key 2.
int ParamDbBuilder::splashKey(const QString& controller) {
  for (size_t i = 0; i < splash_.size(); ++i)
    if (splash_[i] == controller) return static_cast<int>(i) + 1;
  splash_.push_back(controller);
  return static_cast<int>(splash_.size());
}

ParamDbBuilder& ParamDbBuilder::splash(const QString& controller) {
  splashKey(controller);
  return *this;
}

ParamDbBuilder& ParamDbBuilder::software(const QString& controller, const QString& hardware,
                                         const QString& offered, const QString& version,
                                         const QByteArray& package) {
  Software s;
  s.splashKey = splashKey(controller);
  s.hardware = hardware;
  s.offered = offered;
  // Only a null value takes the default; an empty but non-null one is stored as given.
  s.version = version.isNull() ? offered : version;
  s.package = package.isNull() ? QByteArray("placeholder package ") + offered.toUtf8() : package;
  software_.push_back(s);
  return *this;
}

// Repeated calls for one pair share a section, and sections keep their first-use order. Callers
// use the returned reference at once, before another push_back could move the vector.
ParamDbBuilder::Section& ParamDbBuilder::section(const QString& controller, const QString& hardware) {
  const QString name = controller + QLatin1Char(' ') + hardware;
  for (Section& s : sections_)
    if (s.name == name) return s;
  sections_.push_back(Section{name, {}, {}});
  return sections_.back();
}

ParamDbBuilder& ParamDbBuilder::batch(const QString& controller, const QString& hardware,
                                      const std::vector<Entry>& entries) {
  section(controller, hardware).batches.push_back(entries);
  return *this;
}

ParamDbBuilder& ParamDbBuilder::listLine(const QString& controller, const QString& hardware,
                                         const QString& line) {
  section(controller, hardware).lines.push_back(line);
  return *this;
}

// Order of work: remove the old database, create the new one, derive controller keys, create the
// tables, insert all rows in one transaction, close, then write the INI. Any SQLite failure
// deletes the new database and skips the INI.
QString ParamDbBuilder::write(const QString& folder, const QString& prefix, QString* error) const {
  QString scratch;
  // This lets every later step set *error without a null check.
  if (!error) error = &scratch;
  const QDir dir(folder);
  const QString dbPath = dir.filePath(databaseName(prefix));
  const QString listPath = dir.filePath(versionListName(prefix));
  if (QFile::exists(dbPath) && !QFile::remove(dbPath)) {
    *error = QStringLiteral("cannot replace ") + dbPath;
    return {};
  }

  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(dbPath.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The handle is wrapped before the result check, so it is closed even when the open fails.
  DbHandle db(raw);
  if (rc != SQLITE_OK) {
    *error = QString::fromUtf8(sqlite3_errmsg(raw));
    return {};
  }
  // Controllers are numbered per (splash, hardware) pair.
  struct ControllerRow {
    int splashKey;
    QString name;
  };
  std::vector<ControllerRow> controllers;
  // Software rows (1, "H1"), (1, "H2") and (1, "H1") get controller keys 1, 2 and 1.
  auto controllerKey = [&controllers](int splashKey, const QString& name) {
    for (size_t i = 0; i < controllers.size(); ++i)
      if (controllers[i].splashKey == splashKey && controllers[i].name == name)
        return static_cast<int>(i) + 1;
    controllers.push_back({splashKey, name});
    return static_cast<int>(controllers.size());
  };
  std::vector<int> softwareControllers;
  for (const Software& s : software_) softwareControllers.push_back(controllerKey(s.splashKey, s.hardware));

  // The tables are created outside the transaction; the trailing "begin;" opens it for the
  // inserts.
  bool ok = Exec(db.get(),
                 "create table splash (key integer primary key, title text);"
                 "create table controller (key integer primary key, name text, splash_key integer);"
                 "create table software (key integer primary key, controller_key integer, version text,"
                 " bootloader_version text, bootloader blob);"
                 "create table dbversion (name text);"
                 "begin;",
                 error);
  // Once ok turns false, this and every later loop stops, and no further inserts run.
  for (size_t i = 0; ok && i < splash_.size(); ++i)
    ok = Insert(db.get(), "insert into splash (key, title) values (?, ?)",
                {Int(static_cast<int>(i) + 1), Text(splash_[i])}, error);
  for (size_t i = 0; ok && i < controllers.size(); ++i)
    ok = Insert(db.get(), "insert into controller (key, name, splash_key) values (?, ?, ?)",
                {Int(static_cast<int>(i) + 1), Text(controllers[i].name), Int(controllers[i].splashKey)},
                error);
  // version and bootloader_version differ only when software() was given an explicit version.
  for (size_t i = 0; ok && i < software_.size(); ++i)
    ok = Insert(db.get(),
                "insert into software (key, controller_key, version, bootloader_version, bootloader)"
                " values (?, ?, ?, ?, ?)",
                {Int(static_cast<int>(i) + 1), Int(softwareControllers[i]), Text(software_[i].version),
                 Text(software_[i].offered), Bytes(software_[i].package)},
                error);
  if (ok && hasDbVersion_)
    ok = Insert(db.get(), "insert into dbversion (name) values (?)", {Text(dbVersion_)}, error);
  if (ok) ok = Exec(db.get(), "commit;", error);
  // The connection is closed before the file can be removed or its path returned.
  db.reset();
  if (!ok) {
    QFile::remove(dbPath);
    return {};
  }

  QByteArray ini;
  // Each section gets batch=<count>, then versionnum<b>=<entries> and version<b>_<j>=<text>, with
  // b and j counted from 1, then verBeta<b>_<j>=1 for beta entries only, its extra lines and a
  // blank line. One batch of 1.02 and beta 1.03 gives versionnum1=2, version1_1=1.02,
  // version1_2=1.03 and verBeta1_2=1.
  for (const Section& s : sections_) {
    ini += "[" + s.name.toUtf8() + "]\r\n";
    ini += "batch=" + QByteArray::number(static_cast<int>(s.batches.size())) + "\r\n";
    for (size_t b = 0; b < s.batches.size(); ++b) {
      const QByteArray n = QByteArray::number(static_cast<int>(b) + 1);
      ini += "versionnum" + n + "=" + QByteArray::number(static_cast<int>(s.batches[b].size())) + "\r\n";
      for (size_t j = 0; j < s.batches[b].size(); ++j) {
        const QByteArray e = n + "_" + QByteArray::number(static_cast<int>(j) + 1);
        ini += "version" + e + "=" + s.batches[b][j].version.toUtf8() + "\r\n";
        if (s.batches[b][j].beta) ini += "verBeta" + e + "=1\r\n";
      }
    }
    for (const QString& line : s.lines) ini += line.toUtf8() + "\r\n";
    ini += "\r\n";
  }
  QFile list(listPath);
  // A short write counts as failure.
  if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(ini) != ini.size()) {
    *error = QStringLiteral("cannot write ") + listPath;
    return {};
  }
  return dbPath;
}

// Built on the first call and shared afterwards; the reference stays valid for the program's life.
const std::vector<SampleIdentity>& SampleIdentities() {
  static const std::vector<SampleIdentity> identities = {
      {"AIRPLANE", "AP-H1", "1.02", "1.03"},
      {"AIRPLANE_PID_V2", "AP-H2", "2.10", "2.11"},
      {"CAR_ESC", "VQ45-SD-01", "3.1.0", "3.1.1"},
      {"Calvoren_V4", "CV4-HW1", "4.2", "4.3"},
      {"BOAT_ESC", "BT-200", "1.5", "1.6"},
      {"MOTOR_CHECKER", "MC-1", "1.0", "1.1"},
      {"PROGRAMECARD", "QEVHarLINKV1.0", "2.0", "2.1"},
      {"VQ_VORTELIN_HUB", "VT-8CH", "1.3", "1.4"},
  };
  return identities;
}

// Image 1 has 2048 to 2556 bytes and image 2 has 1024 to 1274. Image 2 uses the inverted seed, so
// the two images differ.
SampleImages SampleImagesOf(const QString& controller, const QString& version) {
  uint32_t seed = 2166136261u;  // FNV-1a: the same images on every build
  // The hashed text is "controller/version", so the same pair always gives the same images.
  for (const char c : (controller + QLatin1Char('/') + version).toUtf8())
    seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
  // Sizes that end with a partial block, so the unmasked tail is exercised.
  return {TestImage(2048 + static_cast<int>(seed % 509), seed),
          TestImage(1024 + static_cast<int>(seed % 251), ~seed)};
}

// For each identity, adds the current row and then the newer one, so identity i (from 0) gets
// software keys 2i+1 and 2i+2. It also adds one batch listing both versions as non-beta.
ParamDbBuilder SampleDatabase(const std::optional<PackageKeyMaterial>& keys) {
  ParamDbBuilder db;
  db.dbVersion(QStringLiteral("2024-05-20"));
  for (const SampleIdentity& id : SampleIdentities()) {
    const QString c = QString::fromUtf8(id.controller), h = QString::fromUtf8(id.hardware);
    for (const char* v : {id.current, id.newer}) {
      const QString version = QString::fromUtf8(v);
      QByteArray package;
      // Without keys the package stays null, so software() stores placeholder bytes.
      if (keys) {
        const SampleImages images = SampleImagesOf(c, version);
        package = PackageBuilder(images.image1, images.image2).crlfEvery(32).build(*keys, version.toUtf8());
      }
      // The null version makes the row's version equal to its offered text.
      db.software(c, h, version, QString(), package);
    }
    db.batch(c, h, {{QString::fromUtf8(id.current), false}, {QString::fromUtf8(id.newer), false}});
  }
  return db;
}
