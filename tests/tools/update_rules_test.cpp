// The update logic without a window: the version file, version order,
// download names, signatures, and the staging of database packages.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>
#include <stdexcept>

#include "UpdateFixtures.h"
#include "sim/ParamDbBuilder.h"
#include "tools/UpdateFlow.h"
#include "tools/UpdateHttp.h"
#include "tools/UpdateRules.h"
#include "tools/UpdateSignature.h"
#include "tools/UpdateStaging.h"

using namespace update;

// Only direct children of the root named exactly "Software" and "Database" are read, whatever the
// root is called: the Software nested in Note (V9) and the lower-case software are passed over,
// and an unknown child such as Extra is ignored.
TEST(VersionFile, ElementsAreFoundByExactNameAmongChildren) {
  const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<anyroot>
  <Note><Software><Version>V9</Version></Software></Note>
  <software><Version>lower case is not it</Version></software>
  <Software>
    <Version>V4.0.5</Version><Extra>x</Extra>
    <ReadmeCn>http://h/cn.txt</ReadmeCn><ReadmeEn>http://h/en.txt</ReadmeEn>
    <Url>http://h/a.run|http://h/b.run</Url>
  </Software>
  <Database><Version>2024-06-01</Version><ReadmeEn>http://h/db.txt</ReadmeEn></Database>
</anyroot>)";
  // ParseVersionFile gives an empty result when the text is no well-formed document, so the result
  // is asserted before it is dereferenced.
  const auto file = ParseVersionFile(xml);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->software);
  EXPECT_EQ(file->software->version, QStringLiteral("V4.0.5"));
  EXPECT_EQ(file->software->readmeCn, QStringLiteral("http://h/cn.txt"));
  EXPECT_EQ(file->software->url, QStringLiteral("http://h/a.run|http://h/b.run"));
  ASSERT_TRUE(file->database);
  EXPECT_EQ(file->database->version, QStringLiteral("2024-06-01"));
  // A missing child stays unset, so the check can tell "no Url" from "".
  EXPECT_FALSE(file->database->url.has_value());
  EXPECT_FALSE(file->database->readmeCn.has_value());

  // An empty string, plain text, an unclosed root and a second top-level element each make the
  // whole parse fail, rather than giving a file with no elements.
  for (const char* bad : {"", "not xml", "<a><Software><Version>V1</Version></Software>",
                          "<a><Software><Version>V1</Version></Software></a><b/>"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseVersionFile(bad));
  }
  // A root with no children still parses; only its software part stays empty, so parse success and
  // the presence of an element are checked separately.
  EXPECT_FALSE(ParseVersionFile("<a/>")->software);
}

// The installed versions are read from the data folder's version file; one
// that is no file (a FIFO has no writer) is refused, not waited on.
TEST(VersionFile, TheInstalledOneIsReadOnlyWhenItIsAFile) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  const QString path = data.filePath("version_control.xml");
  // The flow is given only a data folder here; readInstalled looks for version_control.xml there
  // and fills installed() with the program and database versions.
  UpdateFlow::Env env;
  env.dataDir = data.path();
  UpdateFlow flow(env);
  ASSERT_TRUE(WriteFile(path, VersionXml("V4.0.4", "2024-06-01")));
  flow.readInstalled();
  EXPECT_EQ(flow.installed().program, "V4.0.4");
  EXPECT_EQ(flow.installed().database, "2024-06-01");

  // The file is replaced by a FIFO at the same path; opening it for reading would block with no
  // writer, so readInstalled must throw a runtime_error naming a named pipe instead of returning
  // or hanging.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  try {
    flow.readInstalled();
    // Reached only if readInstalled returned normally on the FIFO.
    ADD_FAILURE() << "a FIFO was taken for the version file";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("named pipe")) << e.what();
  }
}

// CompareVersions gives -1, 0 or 1 by comparing characters, not numbers: "V4.0.9" is after
// "V4.0.10" because '9' is after '1', the empty string is before any other, 'v' is after 'V', and
// a trailing space makes the longer string the later one.
TEST(VersionOrder, BytesNotNumbers) {
  struct Row {
    const char* installed;
    const char* latest;
    int order;
  } rows[] = {
      {"V4.0.4", "V4.0.4", 0},          {"V4.0.4", "V4.0.5", -1}, {"V4.0.9", "V4.0.10", 1},  {"", "V1", -1},
      {"2024-05-20", "2024-06-01", -1}, {"v4.0.4", "V4.0.4", 1},  {"V4.0.4", "V4.0.4 ", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.installed) + " vs " + r.latest);
    EXPECT_EQ(CompareVersions(QString::fromUtf8(r.installed), QString::fromUtf8(r.latest)), r.order);
  }
}

// As the rows show, AddressType takes the text from the last dot, at most four characters (".zipx"
// gives ".zip"), and is empty without a dot; AddressFileName takes what follows the last slash or
// backslash, the whole address if there is none, and refuses an empty name, "." and "..".
TEST(DownloadNames, TypeAndFileOfAnAddress) {
  struct Row {
    const char* address;
    const char* type;
    const char* file;  // nullptr: refused
  } rows[] = {
      {"http://h/db.zip", ".zip", "db.zip"},
      {"http://h/db.ZIP", ".ZIP", "db.ZIP"},  // case counts: not a package
      {"http://h/db.zipx", ".zip", "db.zipx"},
      {"http://h/x.db3", ".db3", "x.db3"},
      {"http://h/dir\\setup.run", ".run", "setup.run"},
      {"http://h/", "", nullptr},
      {"http://h/.", ".", nullptr},
      {"http://h/..", ".", nullptr},
      {"noslash", "", "noslash"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.address);
    const QString a = QString::fromUtf8(r.address);
    EXPECT_EQ(AddressType(a), QString::fromUtf8(r.type));
    const auto name = AddressFileName(a);
    if (r.file)
      EXPECT_EQ(name, QString::fromUtf8(r.file));
    else
      EXPECT_FALSE(name);
  }
  // The spaces around the list and the empty piece between the two bars are dropped, leaving
  // exactly two addresses.
  EXPECT_EQ(SplitAddresses(" http://h/a.zip||http://h/b.zip "),
            (QStringList{"http://h/a.zip", "http://h/b.zip"}));
  // The fixed path is appended to the base address; a base of only spaces gives an empty string
  // rather than a bare relative path.
  EXPECT_EQ(VersionFileUrl("http://h:8/"), "http://h:8/Upload/software/version_control.xml");
  EXPECT_EQ(VersionFileUrl("  "), QString());
}

// The digests bind each address of an offer to one file: one well-formed
// digest per address, or none at all.
TEST(DownloadNames, OneDigestPerAddress) {
  // a is 64 lower-case hex digits; b is 64 upper-case ones and is expected back lower-cased, so
  // case is normalised.
  const QString a(64, 'a'), b = QString(63, 'B') + 'C';
  const QString two = "http://h/a.zip|http://h/b.zip";
  struct Row {
    const char* what;
    std::optional<QString> sha;
    QString urls;
    std::optional<QStringList> digests;
  } rows[] = {
      {"one per address, any case", a + " | " + b, two, QStringList{a, b.toLower()}},
      {"missing", std::nullopt, two, std::nullopt},
      {"empty", QString(), two, std::nullopt},
      {"one short", a, two, std::nullopt},
      {"one too many", a + "|" + a + "|" + a, two, std::nullopt},
      {"not hex", QString(64, 'g') + "|" + a, two, std::nullopt},
      {"too short", a.left(63) + "|" + a, two, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Any fault (missing or empty text, a count unlike the number of addresses, a non-hex
    // character, a length other than 64) gives no list at all, never a partial one; spaces around
    // the bars are allowed.
    EXPECT_EQ(OfferDigests(r.sha, r.urls), r.digests);
  }
}

// A download's deadline leaves a steady slow line (down to 4 KiB/s, about
// 32 kbit/s) time to finish; only the silence time-out ends a dead one.
TEST(DownloadDeadline, GrowsWithTheSizeAtTheSlowestRateTaken) {
  // The rows follow floor plus the size at 4096 bytes a second, rounded up to a whole millisecond:
  // 4096 bytes add 1000 ms, 1 MiB adds 1048576 * 1000 / 4096 = 256000 ms, one byte adds 1 ms, 4097
  // bytes add 1001 ms, and a size of zero or below adds nothing.
  struct Row {
    const char* what;
    qint64 bytes;
    qint64 floorMs;
    qint64 deadlineMs;
  } rows[] = {
      {"nothing", 0, 30000, 30000},
      {"no size", -5, 30000, 30000},
      {"one byte rounds up", 1, 30000, 30001},
      {"one second's worth", 4096, 30000, 31000},
      {"a megabyte", 1 << 20, 30000, 30000 + 256000},
      {"a 20 MiB package", qint64(20) << 20, 30000, 30000 + 5120000},
      {"the floor a test sets", 4096 + 1, 1500, 1500 + 1000 + 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(UpdateHttp::DownloadDeadlineMs(r.bytes, r.floorMs), r.deadlineMs);
  }
  // A line at 40 kbit/s brings a megabyte in before the deadline.
  EXPECT_GT(UpdateHttp::DownloadDeadlineMs(1 << 20, UpdateHttp::kDownloadFloorMs),
            (qint64(1) << 20) * 1000 / 5000);
  // The largest size a server may announce does not overflow.
  EXPECT_GT(UpdateHttp::DownloadDeadlineMs(std::numeric_limits<qint64>::max(), 30000), 30000);
}

// With false the date 2019-05-21 is rearranged to month-day-year, 05-21-2019; with true it is
// shown as stored; the title, version and the six spaces before "Database:" are the same in both.
TEST(InstalledCaption, EnglishRearrangesTheDateWithoutTheHint) {
  EXPECT_EQ(InstalledCaption(false, "T", "V4.0.4", "2019-05-21"), "T V4.0.4      Database: 05-21-2019");
  EXPECT_EQ(InstalledCaption(true, "T", "V4.0.4", "2019-05-21"), "T V4.0.4      Database: 2019-05-21");
}

// The test signer's key is the one UpdatePublicKey returns in this build, so a signature from it
// passes the same check a real package would face.
TEST(Signature, OnlyTheSignedBytesUnderTheTrustedKeyPass) {
  TestSigner signer;
  const QByteArray message = "database package bytes";
  const QByteArray sig = signer.sign(message);
  EXPECT_EQ(UpdatePublicKey(), signer.publicKey());
  EXPECT_TRUE(VerifySignature(message, sig, signer.publicKey()));
  // Each refusal below changes one thing: a byte of the message, the key pair, a 63-byte prefix of
  // the signature, an empty key, and the signature given as base64 text instead of raw bytes.
  QByteArray tampered = message;
  tampered[0] = 'D';
  EXPECT_FALSE(VerifySignature(tampered, sig, signer.publicKey()));
  TestSigner other;
  EXPECT_FALSE(VerifySignature(message, sig, other.publicKey()));
  EXPECT_FALSE(VerifySignature(message, sig.left(63), signer.publicKey()));
  EXPECT_FALSE(VerifySignature(message, sig, QByteArray()));
  EXPECT_FALSE(VerifySignature(message, sig.toBase64(), signer.publicKey()));

  QTemporaryDir dir;
  const QString path = dir.filePath("f.bin");
  ASSERT_TRUE(WriteFile(path, message));
  EXPECT_TRUE(VerifyFileSignature(path, sig, signer.publicKey()));
  // A file that cannot be read is reported as not verified rather than as an error.
  EXPECT_FALSE(VerifyFileSignature(dir.filePath("missing"), sig, signer.publicKey()));
}

namespace {
// The database is written into a temporary folder and read back before that folder is removed on
// return, so only the bytes outlive the call.
QByteArray GoodDatabase(const QString& version) {
  QTemporaryDir tmp;
  const QString path = ParamDbBuilder().dbVersion(version).splash("BOAT_ESC").write(tmp.path(), "pkg");
  return ReadFile(path);
}
}  // namespace

// Only names an update installs are staged: the _settings.db3 and _version_control.ini files and
// version_control.xml; the folder entry, the file inside it and lang.ini are skipped, so the
// installed lang.ini keeps its bytes.
TEST(Staging, UnpacksAllowedNamesChecksAndRenamesIntoPlace) {
  QTemporaryDir data;
  ASSERT_TRUE(WriteFile(data.filePath("pkg_settings.db3"), "old database"));
  ASSERT_TRUE(WriteFile(data.filePath("lang.ini"), "[common]\n"));
  const QByteArray db = GoodDatabase("2024-06-01");
  const QByteArray zip = MakeZip({{"pkg_settings.db3", db},
                                  {"pkg_version_control.ini", "[a]\n"},
                                  {"version_control.xml", VersionXml("V4.0.4", "2024-06-01")},
                                  {"docs/", {}, ZipEntry::Folder},
                                  {"docs/readme.txt", "skipped"},
                                  {"lang.ini", "[common]\nhijacked=1\n"}});
  {
    // The inner scope ends the Staging object before the data folder is snapshotted, so its folder
    // has gone by then.
    Staging staging(data.path());
    ASSERT_TRUE(staging.isValid());
    // The downloaded archive is written inside the staging folder, which is why no zip appears
    // among the data folder's keys afterwards.
    const QString zipPath = staging.downloadPath("_dbupdate.zip");
    ASSERT_TRUE(WriteFile(zipPath, zip));
    EXPECT_EQ(staging.unpack(zipPath), "");
    EXPECT_EQ(staging.stagedNames(),
              (QStringList{"pkg_settings.db3", "pkg_version_control.ini", "version_control.xml"}));
    EXPECT_EQ(staging.check("2024-06-01"), "");
    EXPECT_EQ(staging.commit(), "");
  }
  // SnapshotTree maps each path under the folder to its bytes, with folders listed by a name
  // ending in a slash.
  const auto after = SnapshotTree(data.path());
  EXPECT_EQ(after.value("pkg_settings.db3"), db);
  EXPECT_EQ(after.value("lang.ini"), "[common]\n");
  EXPECT_EQ(after.value("pkg_version_control.ini"), "[a]\n");
  EXPECT_FALSE(after.contains("docs/"));
  // The staging folder is gone with the object.
  EXPECT_EQ(after.keys(),
            (QStringList{"lang.ini", "pkg_settings.db3", "pkg_version_control.ini", "version_control.xml"}));
}

// An offer of a base package and a patch: a file of both is taken from the
// later one, and the version check reads the version file that is
// installed.
TEST(Staging, TheLaterPackageOfAnOfferWins) {
  const QByteArray baseDb = GoodDatabase("2024-05-01"), patchDb = GoodDatabase("2024-06-01");
  const QByteArray baseXml = VersionXml("V4.0.4", "2024-05-01"),
                   patchXml = VersionXml("V4.0.4", "2024-06-01");
  struct Row {
    const char* what;
    std::vector<std::vector<ZipEntry>> packages;
    const char* reason;  // "" = installed
    QMap<QString, QByteArray> installed;
  } rows[] = {
      {"base and patch, each with its version file",
       {{{"a_settings.db3", baseDb}, {"a_version_control.ini", "[base]\n"}, {"version_control.xml", baseXml}},
        {{"a_version_control.ini", "[patch]\n"}, {"version_control.xml", patchXml}}},
       "",
       {{"a_settings.db3", baseDb},
        {"a_version_control.ini", "[patch]\n"},
        {"version_control.xml", patchXml}}},
      {"the patch replaces the database too",
       {{{"a_settings.db3", baseDb}, {"version_control.xml", baseXml}},
        {{"a_settings.db3", patchDb}, {"version_control.xml", patchXml}}},
       "",
       {{"a_settings.db3", patchDb}, {"version_control.xml", patchXml}}},
      // The base's version file names what is offered, the patch's does not.
      {"the later version file is the one checked",
       {{{"a_settings.db3", baseDb}, {"version_control.xml", patchXml}}, {{"version_control.xml", baseXml}}},
       "not the 2024-06-01 offered",
       {}},
  };
  // Each row gets a fresh data folder with an installed database, and its packages are unpacked in
  // order into one Staging, so a later package's file replaces an earlier one of the same name.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QTemporaryDir data;
    ASSERT_TRUE(WriteFile(data.filePath("a_settings.db3"), "installed database"));
    const auto before = SnapshotTree(data.path());
    QString why;
    {
      Staging staging(data.path());
      for (const auto& entries : r.packages) {
        const QString zipPath = staging.downloadPath("_dbupdate.zip");
        ASSERT_TRUE(WriteFile(zipPath, MakeZip(entries)));
        // The first unpack failure stops the row; its reason skips the check and the commit.
        if (!(why = staging.unpack(zipPath)).isEmpty()) break;
      }
      if (why.isEmpty()) why = staging.check("2024-06-01");
      if (why.isEmpty()) {
        // A name staged by both packages counts once, so the staged names equal the files
        // installed.
        EXPECT_EQ(staging.stagedNames().size(), r.installed.size());
        why = staging.commit();
      }
    }
    // An empty reason marks a row that must install; any other must leave the data folder exactly
    // as it was before.
    if (!*r.reason) {
      EXPECT_EQ(why.toStdString(), "");
      EXPECT_EQ(SnapshotTree(data.path()), r.installed);
    } else {
      EXPECT_TRUE(why.contains(QLatin1String(r.reason))) << why.toStdString();
      EXPECT_EQ(SnapshotTree(data.path()), before);
    }
  }
}

// Each hostile or broken package is refused as a whole and the data folder
// keeps every byte.
TEST(Staging, HostileOrBrokenPackagesChangeNothing) {
  // The second entry's distinct 4096 bytes are handed to CorruptEntry, so the damage falls on a
  // later entry after a readable first one, and nothing may be kept from the first.
  const QByteArray db = GoodDatabase("2024-06-01");
  const QByteArray second = QByteArray(4096, 'S');
  struct Row {
    const char* what;
    QByteArray zip;
    ZipLimits limits;
    const char* reason;
  } rows[] = {
      {"parent folder", MakeZip({{"a_settings.db3", db}, {"../evil_settings.db3", db}}), {}, "unsafe"},
      {"nested parent", MakeZip({{"x/../../evil_settings.db3", db}}), {}, "unsafe"},
      {"absolute name", MakeZip({{"/abs/evil_settings.db3", db}}), {}, "unsafe"},
      {"backslash", MakeZip({{"..\\evil_settings.db3", db}}), {}, "unsafe"},
      {"drive letter", MakeZip({{"C:evil_settings.db3", db}}), {}, "unsafe"},
      {"symbolic link",
       MakeZip({{"a_settings.db3", db}, {"b_settings.db3", "/etc/passwd", ZipEntry::Symlink}}),
       {},
       "not a regular file"},
      {"corrupt second entry",
       CorruptEntry(MakeZip({{"a_version_control.ini", "[a]\n"}, {"b_version_control.ini", second}}), second),
       {},
       "damaged"},
      {"too many entries",
       MakeZip(
           {{"a_version_control.ini", "1"}, {"b_version_control.ini", "2"}, {"c_version_control.ini", "3"}}),
       {2, 1 << 20},
       "too many entries"},
      {"too many bytes",
       MakeZip({{"a_version_control.ini", QByteArray(600, 'a')},
                {"b_version_control.ini", QByteArray(600, 'b')}}),
       {16, 1000},
       "too many bytes"},
      {"not an archive", "PK\x03\x04 but nothing else", {}, "not a readable archive"},
      {"only names an update does not install",
       MakeZip({{"docs/", {}, ZipEntry::Folder}, {"docs/a_settings.db3", db}, {"lang.ini", "[common]\n"}}),
       {},
       "holds no file"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QTemporaryDir data;
    ASSERT_TRUE(WriteFile(data.filePath("a_settings.db3"), "installed database"));
    ASSERT_TRUE(WriteFile(data.filePath("a_version_control.ini"), "installed list"));
    const auto before = SnapshotTree(data.path());
    {
      Staging staging(data.path());
      const QString zipPath = staging.downloadPath("_dbupdate.zip");
      ASSERT_TRUE(WriteFile(zipPath, r.zip));
      const QString why = staging.unpack(zipPath, r.limits);
      EXPECT_TRUE(why.contains(QLatin1String(r.reason))) << why.toStdString();
    }
    // Whatever the reason, the data folder must match its snapshot and no file may have escaped
    // into its parent.
    EXPECT_EQ(SnapshotTree(data.path()), before);
    EXPECT_FALSE(QFile::exists(QDir(data.path()).filePath("../evil_settings.db3")));
  }
}

TEST(Staging, DatabasesMustOpenAndHoldTheirTables) {
  QTemporaryDir data;
  struct Row {
    const char* what;
    QByteArray bytes;
    bool ok;
  } rows[] = {
      {"good", GoodDatabase("2024-06-01"), true},
      {"not sqlite", "just text", false},
      {"truncated", GoodDatabase("2024-06-01").left(1024), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const QString path = data.filePath("x.db3");
    ASSERT_TRUE(WriteFile(path, r.bytes));
    QString why;
    EXPECT_EQ(DatabaseLooksValid(path, &why), r.ok) << why.toStdString();
  }
  // An SQLite file without the program's tables.
  const QString other = data.filePath("other.db3");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &db), SQLITE_OK);
  // This file has splash and controller tables but nothing else, and the refusal must mention
  // software.
  ASSERT_EQ(sqlite3_exec(db, "create table splash(title text); create table controller(name text)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  QString why;
  EXPECT_FALSE(DatabaseLooksValid(other, &why));
  EXPECT_TRUE(why.contains("software")) << why.toStdString();
}

// The staged version file is what every later start-up reads: it must be
// there, carry both versions, and name the database version offered.
TEST(Staging, TheVersionFileMustCarryTheOfferedVersions) {
  // Every row unpacks; the refusals come from check, which reads the staged version file against
  // the offered database version.
  const QByteArray db = GoodDatabase("2024-06-01");
  struct Row {
    const char* what;
    std::vector<ZipEntry> entries;
    const char* reason;  // "" = accepted
  } rows[] = {
      {"both versions, the offered one",
       {{"a_settings.db3", db}, {"version_control.xml", VersionXml("V4.0.4", "2024-06-01")}},
       ""},
      {"no version file", {{"a_settings.db3", db}}, "holds no version_control.xml"},
      {"no Software element", {{"version_control.xml", VersionXml("", "2024-06-01")}}, "lacks"},
      {"no Database version",
       {{"version_control.xml", "<v><Software><Version>V4.0.4</Version></Software><Database/></v>"}},
       "lacks"},
      {"an older database version",
       {{"a_settings.db3", db}, {"version_control.xml", VersionXml("V4.0.4", "2023-01-01")}},
       "not the 2024-06-01 offered"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QTemporaryDir data;
    Staging staging(data.path());
    const QString zipPath = staging.downloadPath("_dbupdate.zip");
    ASSERT_TRUE(WriteFile(zipPath, MakeZip(r.entries)));
    // unpack must succeed for every row, so each failure below belongs to check alone.
    ASSERT_EQ(staging.unpack(zipPath), "");
    const QString why = staging.check("2024-06-01");
    if (*r.reason)
      EXPECT_TRUE(why.contains(QLatin1String(r.reason))) << why.toStdString();
    else
      EXPECT_EQ(why, "");
  }
}

// The start-up tidies only what no running program holds: a second
// program's staging folder (there is no single-instance guard) stays.
TEST(Staging, StartUpRemovesOnlyAbandonedStagingFolders) {
  QTemporaryDir data;
  ASSERT_TRUE(WriteFile(data.filePath("a_settings.db3"), "installed"));
  // This Staging stays alive through the recovery and stands for a second running program whose
  // folder must survive.
  Staging running(data.path());
  ASSERT_TRUE(running.isValid());
  ASSERT_TRUE(QDir(data.path()).mkpath(".update-staging-dead01/new"));
  ASSERT_TRUE(WriteFile(data.filePath(".update-staging-dead01/new/a_settings.db3"), "half unpacked"));
  // A journal that is no file is not waited on (a FIFO has no writer).
  ASSERT_TRUE(QDir(data.path()).mkpath(".update-staging-dead02/new"));
  // The install journal of this folder is a FIFO; recovery must remove the folder without opening
  // it and waiting for a writer.
  ASSERT_EQ(::mkfifo(QFile::encodeName(data.filePath(".update-staging-dead02/install")).constData(), 0600),
            0);
  RecoverInterruptedInstalls(data.path());
  const auto tree = SnapshotTree(data.path());
  EXPECT_FALSE(tree.contains(".update-staging-dead01/"));
  EXPECT_FALSE(tree.contains(".update-staging-dead02/"));
  EXPECT_EQ(tree.value("a_settings.db3"), "installed");
  // The running program's folder, with its lock.
  int held = 0;
  for (const QString& name : tree.keys())
    held += name.startsWith(".update-staging-") && name.endsWith("/lock");
  EXPECT_EQ(held, 1);
}
