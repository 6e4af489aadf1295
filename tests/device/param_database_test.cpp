// Parameter databases and version lists without a window: the SQLite
// wrapper, the database choice, the version list file and the firmware list
// computed from them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/IniFile.h"
#include "device/ParamDatabase.h"
#include "sim/ParamDbBuilder.h"

using namespace paramdb;

namespace {

// Returns the SHA-256 of the whole file, or an empty array when the file cannot be opened.
QByteArray FileHash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The ASSERT returns only from this helper, so a failed open is recorded while the calling test
// keeps running.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Opens the database, binds hardware as parameter 1 and controller as parameter 2 of the version
// list query, and collects column 1 of each row. EXPECT lets a failed open or prepare still return
// an empty list.
QStringList VersionRows(const QString& dbPath, const QString& hardware, const QString& controller) {
  Database db;
  EXPECT_TRUE(db.open(dbPath));
  Statement rows(db, kVersionListQuery);
  EXPECT_TRUE(rows.isValid());
  rows.bindText(1, IdentityBytes(hardware));
  rows.bindText(2, IdentityBytes(controller));
  QStringList out;
  while (rows.step()) out << QString::fromUtf8(rows.columnText(1));
  return out;
}

// Wraps nested batches into a VersionList so the table rows below stay short.
VersionList Batches(std::vector<std::vector<VersionEntry>> batches) {
  return VersionList{std::move(batches)};
}

}  // namespace

// The program only reads: a missing file is not created, an empty path is
// refused, and queries leave the file and its folder as they were.
TEST(ParamDatabase, OpensExistingFilesOnlyAndNeverWrites) {
  QTemporaryDir dir;
  Database db;
  // Opening a missing file fails and, checked next, does not create it.
  EXPECT_FALSE(db.open(dir.filePath("missing_settings.db3")));
  EXPECT_FALSE(db.isOpen());
  EXPECT_FALSE(QFile::exists(dir.filePath("missing_settings.db3")));
  EXPECT_FALSE(db.open(QString()));
  // A FIFO, a device or a folder under a database's name is refused at once
  // (SQLite would wait on the FIFO for a writer).
  const QString fifo = dir.filePath("fifo_settings.db3");
  // A FIFO readable only by the owner; the ASSERT stops the test if it cannot be made.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder_settings.db3"));
  for (const QString& special : {fifo, dir.filePath("folder_settings.db3"), QStringLiteral("/dev/zero")}) {
    EXPECT_FALSE(db.open(special)) << special.toStdString();
    EXPECT_FALSE(db.isOpen());
  }
  QFile::remove(fifo);
  QDir(dir.path()).rmdir("folder_settings.db3");

  // The builder writes a database with one software row and one batch into the temporary folder;
  // it returns an empty path when writing fails.
  const QString path = ParamDbBuilder()
                           .dbVersion("2024-01-02")
                           .software("BOAT_ESC", "BT-200", "1.5")
                           .batch("BOAT_ESC", "BT-200", {{"1.5"}})
                           .write(dir.path(), "a");
  ASSERT_FALSE(path.isEmpty());
  // The hash and the folder listing are taken before any query, so the checks below show that
  // choosing and reading changed neither.
  const QByteArray before = FileHash(path);
  const QStringList entriesBefore = QDir(dir.path()).entryList(QDir::Files);

  EXPECT_TRUE(ChooseDatabase({path}, "BOAT_ESC").found);
  EXPECT_EQ(VersionRows(path, "BT-200", "BOAT_ESC"), QStringList{"1.5"});
  EXPECT_EQ(FileHash(path), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), entriesBefore);  // no journal or temporary file
}

// Identity texts are bound, never pasted into the query: quotes and SQL in a
// controller name match only a row with exactly that name. The package query
// returns the version and the package bytes whole (NUL bytes included),
// newest key first.
TEST(ParamDatabase, BindsIdentityTextsAndReadsPackagesWhole) {
  QTemporaryDir dir;
  // The length is passed explicitly because the char* constructor alone would stop at the first
  // NUL, giving an empty array.
  const QByteArray package("\x00\x01pkg\x00\xff", 7);
  // Two CAR_ESC rows share hardware and version and differ only in their key, while the OTHER
  // hardware row must not be returned by the package query.
  const QString path = ParamDbBuilder()
                           .software("O'Brien ESC", "H\"1", "2.0")
                           .software("CAR_ESC", "VQ45-SD-01", "3.1.1", "3.1.1-old", "older")
                           .software("CAR_ESC", "VQ45-SD-01", "3.1.1", "3.1.1-new", package)
                           .software("CAR_ESC", "OTHER", "3.1.1", "3.1.1-other", "x")
                           .write(dir.path(), "a");
  ASSERT_FALSE(path.isEmpty());

  struct Row {
    const char* controller;
    bool found;
  } rows[] = {
      {"O'Brien ESC", true}, {"x' or '1'='1", false},
      {"%", false},          {"car_esc", false},  // exact bytes, no case folding
      {"CAR_ESC", true},
  };
  for (const Row& r : rows) EXPECT_EQ(ChooseDatabase({path}, r.controller).found, r.found) << r.controller;
  EXPECT_EQ(VersionRows(path, "H\"1", "O'Brien ESC"), QStringList{"2.0"});
  // The hardware text with quote syntax appended matches no row, so nothing is returned.
  EXPECT_EQ(VersionRows(path, "H\"1' or '1'='1", "O'Brien ESC"), QStringList{});

  Database db;
  ASSERT_TRUE(db.open(path));
  // Parameters are hardware, controller and version, in that order.
  Statement pkg(db, kPackageQuery);
  ASSERT_TRUE(pkg.isValid());
  pkg.bindText(1, IdentityBytes("VQ45-SD-01"));
  pkg.bindText(2, IdentityBytes("CAR_ESC"));
  pkg.bindText(3, QString("3.1.1").toUtf8());
  ASSERT_TRUE(pkg.step());
  // The newer key comes first, then the older; the OTHER hardware row is excluded, so a third step
  // fails.
  EXPECT_EQ(pkg.columnText(0), "3.1.1-new");
  // All seven bytes come back, including the NULs and the final byte.
  EXPECT_EQ(pkg.columnBlob(1), package);
  ASSERT_TRUE(pkg.step());
  EXPECT_EQ(pkg.columnText(0), "3.1.1-old");
  EXPECT_FALSE(pkg.step());
}

TEST(ParamDatabase, ListsSettingsDatabasesInNameOrder) {
  QTemporaryDir dir;
  // Only names ending in _settings.db3 count, in any case. The bare settings.db3, the .bak copy
  // and the ini file are left out.
  for (const char* name : {"b_settings.db3", "a_settings.db3", "C_SETTINGS.DB3", "settings.db3",
                           "a_settings.db3.bak", "a_version_control.ini"})
    WriteFile(dir.filePath(name), "x");
  QStringList expected;
  // The upper-case name sorts before the lower-case ones, so the order is by raw bytes, not
  // case-folded.
  for (const char* name : {"C_SETTINGS.DB3", "a_settings.db3", "b_settings.db3"})
    expected << dir.filePath(name);
  EXPECT_EQ(ListDatabases(dir.path()), expected);
  // A folder that does not exist yields an empty list.
  EXPECT_TRUE(ListDatabases(dir.filePath("none")).isEmpty());
}

TEST(ParamDatabase, ChoosesTheFirstDatabaseThatNamesTheController) {
  QTemporaryDir dir;
  // splash names the controller a database covers, and dbVersion sets the version text reported
  // when it is chosen.
  const QString boatA = ParamDbBuilder().dbVersion("2023-05-16").splash("BOAT_ESC").write(dir.path(), "a");
  const QString boatB = ParamDbBuilder().dbVersion("V12").splash("BOAT_ESC").write(dir.path(), "b");
  const QString car = ParamDbBuilder().dbVersion("V7").splash("CAR_ESC").write(dir.path(), "c");
  const QString carNoVersion = ParamDbBuilder().splash("CAR_ESC").write(dir.path(), "d");
  const QString garbage = dir.filePath("e_settings.db3");
  // 4096 bytes that are not a database, under a name that looks like one.
  WriteFile(garbage, QByteArray(4096, 'z'));
  const QString missing = dir.filePath("f_settings.db3");

  struct Row {
    const char* what;
    QStringList paths;
    const char* controller;
    QString chosen;  // empty: none found
    QString version;
    // The files ChooseDatabase actually opened, in order; the search stops at the first hit or at
    // the first file that cannot be read as a database.
    QStringList opened;
  } rows[] = {
      {"two list it: the first wins, the second is never opened",
       {boatA, boatB},
       "BOAT_ESC",
       boatA,
       "2023-05-16",
       {boatA}},
      {"the first does not list it", {car, boatB}, "BOAT_ESC", boatB, "V12", {car, boatB}},
      {"none lists it", {boatA, car}, "MOTOR_CHECKER", "", "", {boatA, car}},
      {"no dbversion row: chosen without a version",
       {carNoVersion, car},
       "CAR_ESC",
       carNoVersion,
       "",
       {carNoVersion}},
      {"a file that is no database ends the search", {garbage, boatA}, "BOAT_ESC", "", "", {garbage}},
      {"a file that cannot be opened ends the search", {missing, boatA}, "BOAT_ESC", "", "", {missing}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const DatabaseChoice c = ChooseDatabase(r.paths, r.controller);
    EXPECT_EQ(c.found, !r.chosen.isEmpty());
    EXPECT_EQ(c.path, r.chosen);
    EXPECT_EQ(c.hasVersion, !r.version.isEmpty());
    EXPECT_EQ(c.version, r.version);
    EXPECT_EQ(c.opened, r.opened);
  }
  // Trying the missing path while searching does not create it.
  EXPECT_FALSE(QFile::exists(missing));
}

// A date-shaped database text is replaced by the installed date. In English that date is
// reordered, 2023-06-01 becoming 06-01-2023; other texts such as V12 are shown unchanged, and a
// date text with no installed date shows a dash.
TEST(ParamDatabase, DatabaseVersionShownPerLanguage) {
  struct Row {
    const char* databaseText;
    const char* installed;
    bool english;
    const char* shown;
  } rows[] = {
      {"2023-05-16", "2023-06-01", false, "2023-06-01"},
      {"2023-05-16", "2023-06-01", true, "06-01-2023"},
      {"V12", "2023-06-01", false, "V12"},
      {"V12", "2023-06-01", true, "V12"},
      {"2023-05-16", "", true, "-"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(DatabaseVersionShown(r.databaseText, r.installed, r.english), r.shown)
        << r.databaseText << " " << r.installed << " " << r.english;
}

// The version list file: names, counts, beta keys, and counts that a
// damaged file could make absurd.
TEST(ParamDatabase, ReadsTheVersionListSection) {
  // The version list file sits beside the database, with the _settings.db3 ending replaced by
  // _version_control.ini.
  EXPECT_EQ(VersionListPath("/x/sample_settings.db3"), "/x/sample_version_control.ini");

  QTemporaryDir dir;
  const QString db = ParamDbBuilder()
                         .splash("ESC")
                         .batch("ESC", "H1", {{"1.0"}, {"1.1", true}})
                         .batch("ESC", "H1", {{"2.0", true}})
                         .batch("ESC", "H2", {{"9.9"}})
                         .write(dir.path(), "s");
  ASSERT_FALSE(db.isEmpty());
  // The section is named by controller and hardware joined with a space. The two H1 batches are
  // read and the H2 batch is not.
  const VersionList list = ReadVersionList(VersionListPath(db), "ESC H1");
  ASSERT_EQ(list.batches.size(), 2u);
  ASSERT_EQ(list.batches[0].size(), 2u);
  EXPECT_EQ(list.batches[0][1].version, "1.1");
  EXPECT_TRUE(list.batches[0][1].beta);
  EXPECT_FALSE(list.batches[0][0].beta);
  ASSERT_EQ(list.batches[1].size(), 1u);
  EXPECT_TRUE(list.batches[1][0].beta);

  // A missing file and an unknown section both give no batches.
  EXPECT_TRUE(ReadVersionList(dir.filePath("missing.ini"), "ESC H1").batches.empty());
  EXPECT_TRUE(ReadVersionList(VersionListPath(db), "ESC H3").batches.empty());

  // Entries a count names but the file lacks read as empty; absurd counts
  // are capped rather than looped through.
  IniFile ini;
  // A section whose counts are far too large or negative; only entry 3 of batch 1 is present.
  ini.loadFromBytes("[E H]\nbatch=2000000000\nversionnum1=2000000000\nversionnum2=-5\nversion1_3=X\n");
  const VersionList huge = ReadVersionList(ini, "E H");
  ASSERT_GE(huge.batches.size(), 2u);
  EXPECT_LT(huge.batches.size(), 100000u);
  ASSERT_GE(huge.batches[0].size(), 3u);
  EXPECT_LT(huge.batches[0].size(), 100000u);
  // Entries are numbered from 1 in the file, so version1_3 lands at index 2, and the missing
  // entries 1 and 2 read as empty.
  EXPECT_EQ(huge.batches[0][0].version, "");
  EXPECT_EQ(huge.batches[0][2].version, "X");
  // The negative count of batch 2 gives an empty batch.
  EXPECT_TRUE(huge.batches[1].empty());
  // DeviceBatch counts batches from 1, so a version found in the first batch returns 1.
  EXPECT_EQ(DeviceBatch(huge, "X"), 1);
  EXPECT_EQ(DeviceBatch(huge, ""), 1);  // an empty device version matches an empty entry
}

TEST(ParamDatabase, FirmwareListFromRowsAndBatches) {
  struct Row {
    const char* what;
    QStringList offered;  // query order
    VersionList list;
    const char* firmware;
    QStringList entries;
    QStringList aSuffix;
    const char* firmwareText;
    bool any;
  } rows[] = {
      {"marked rows are never offered; a final A is dropped and noted",
       {"V1.2A", "V1.1@", "V1.0$"},
       Batches({{{"V1.0"}, {"V1.2A"}, {"V1.1@"}, {"V1.0$"}}}),
       "V1.0",
       {"V1.2"},
       {"V1.2"},
       "V1.0",
       true},
      {"Beta and BETA keep their A; other case does not",
       {"V2.0BetaA", "V2.1BETAA", "V2.2betaA"},
       Batches({{{"V1.0"}, {"V2.0BetaA"}, {"V2.1BETAA"}, {"V2.2betaA"}}}),
       "V1.0",
       {"V2.0BetaA", "V2.1BETAA", "V2.2beta"},
       {"V2.2beta"},
       "V1.0",
       true},
      {"beta entries are marked; query order is kept",
       {"1.3", "1.2", "1.1"},
       Batches({{{"1.1"}, {"1.2", true}, {"1.3"}}}),
       "1.1",
       {"1.3", "1.2 (Beta)", "1.1"},
       {},
       "1.1",
       true},
      {"the device's own beta entry marks the firmware box, its A dropped",
       {"1.2"},
       Batches({{{"1.1A", true}, {"1.2"}}}),
       "1.1A",
       {"1.2"},
       {},
       "1.1 (Beta)",
       true},
      {"a device version holding BETA keeps its A before the mark",
       {"1.2"},
       Batches({{{"1.1BETAA", true}, {"1.2"}}}),
       "1.1BETAA",
       {"1.2"},
       {},
       "1.1BETAA (Beta)",
       true},
      {"listed in batches 2 and 3: only batch 2 is offered",
       {"3.1", "2.1", "1.1", "2.0"},
       Batches({{{"1.0"}, {"1.1"}}, {{"2.0"}, {"2.1"}}, {{"2.0"}, {"3.1"}}}),
       "2.0",
       {"2.1", "2.0"},
       {},
       "2.0",
       true},
      {"device in no batch: lamps lit, nothing offered",
       {"1.1"},
       Batches({{{"1.1"}}}),
       "0.9A",
       {},
       {},
       "0.9",
       true},
      {"only marked rows: nothing at all",
       {"1.1@", "", "1.0$"},
       Batches({{{"1.0"}, {"1.1@"}}}),
       "1.0",
       {},
       {},
       "1.0",
       false},
      {"no rows: the beta mark of the device's entry is not applied",
       {},
       Batches({{{"1.0A", true}}}),
       "1.0A",
       {},
       {},
       "1.0",
       false},
      {"no version list", {"1.0"}, VersionList{}, "1.0", {}, {}, "1.0", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const FirmwareList f = ComputeFirmwareList(r.offered, r.list, r.firmware);
    EXPECT_EQ(f.entries, r.entries);
    EXPECT_EQ(f.aSuffixVersions, r.aSuffix);
    EXPECT_EQ(f.firmwareText, r.firmwareText);
    EXPECT_EQ(f.any, r.any);
  }
}

TEST(ParamDatabase, ShownIdentityRules) {
  struct Firmware {
    const char* controller;
    const char* display;
    const char* shown;
  } firmware[] = {
      {"JQ_FOC_ESC_V5", "1.0.3-rc_2", "1.0.3-rc_2"},
      {"JQ_FOC_ESC_V5", "1.0 3", "fw"},
      {"JQ_FOC_ESC_V5", "1.0\xc3\xa9", "fw"},  // anything above ASCII is invalid
      {"JQ_FOC_ESC_V5", "", "fw"},
      {"JQ_FOC_ESC_V5x", "1.0", "fw"},
      {"VQ_VORTELIN_HUB", "1.3.7", "fw"},
  };
  for (const Firmware& r : firmware)
    EXPECT_EQ(FirmwareBoxText(r.controller, QString::fromUtf8(r.display), "fw"), r.shown) << r.display;
  // An empty version counts as free of invalid characters, although the firmware box above still
  // falls back for it.
  EXPECT_FALSE(HasInvalidVersionChars(""));
  EXPECT_FALSE(HasInvalidVersionChars("azAZ09._-"));
  for (const char* bad : {" ", "1+2", "1/2", "a\tb", "v1@"}) EXPECT_TRUE(HasInvalidVersionChars(bad)) << bad;

  struct Hardware {
    const char* controller;
    const char* hardware;
    const char* shown;
  } hardware[] = {
      {"PROGRAMECARD", "QEVHarLINKV1.0", "VQ310 V1.0"},
      {"PROGRAMECARD", "QEVHarLINKV1.1", "QEVHarLINKV1.1"},
      {"LCD_PROG_BOX", "QEVHarLINKV1.0", "QEVHarLINKV1.0"},
  };
  for (const Hardware& r : hardware) EXPECT_EQ(LcdHardwareBoxText(r.controller, r.hardware), r.shown);

  // ShownDeviceVersion drops a final A unless exact upper-case BETA precedes it. Unlike the
  // firmware list, Beta loses its A here, and a lone A becomes empty.
  for (auto [in, out] :
       {std::pair{"1.0A", "1.0"}, {"1.0BETAA", "1.0BETAA"}, {"1.0BetaA", "1.0Beta"}, {"A", ""}})
    EXPECT_EQ(ShownDeviceVersion(in), out) << in;
}
