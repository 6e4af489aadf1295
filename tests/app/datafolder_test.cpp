// The per-user data folder: seeding from the shipped data, a rebuild that
// copies the shipped data again, and a newer shipped lang.ini.
#include "app/DataFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "app/WindowTexts.h"
#include "sim/ScriptedPrompts.h"

namespace {

// The English words of problems, for a failure's message.
std::string Said(const SaveProblem& problem) {
  return SaveProblemText(problem, PairTextOf(nullptr, false)).toStdString();
}
std::string Said(const std::vector<DataFolderProblem>& problems) {
  QStringList lines;
  for (const DataFolderProblem& p : problems) lines << DataFolderProblemText(p, PairTextOf(nullptr, false));
  return lines.join(u'\n').toStdString();
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

class DataFolderTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  QString shipped() const { return root.filePath("bin"); }
  QString user() const { return root.filePath("home/escdesk"); }
  QString inUser(const char* rel) const { return QDir(user()).filePath(rel); }
  QString inShipped(const char* rel) const { return QDir(shipped()).filePath(rel); }

  // What a build puts beside the executable.
  void build(const QByteArray& lang, const QByteArray& db = "db v1") {
    WriteAll(inShipped("lang.ini"), lang);
    WriteAll(inShipped("about.png"), "png");
    WriteAll(inShipped("sample_settings.db3"), db);
    WriteAll(inShipped("help/help.html"), "<p>help</p>");
    // Without a version file the window reports one at start-up.
    WriteAll(inShipped("version_control.xml"),
             ReadAll(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml")));
    WriteAll(inShipped("escdesk"),
             "\x7F"
             "ELF");
    ::chmod(QFile::encodeName(inShipped("escdesk")).constData(), 0755);
    WriteAll(inShipped(".hidden"), "x");
  }

  DataFolderResult seed() { return PrepareDataFolder(shipped(), user()); }
};

const QByteArray kLangV1 =
    "[common]\r\nlang=1\r\ncacl5=740\r\nchsTitle=Old title\r\nexport_top=54\r\n\r\n"
    "[BOAT_ESC]\r\nname=Boat\r\n\r\n";

}  // namespace

TEST(DataFolderKeys, OnlyTheKeysTheProgramWritesAreTheUsers) {
  const struct {
    const char* key;
    bool users;
  } rows[] = {{"lang", true},
              {"LANG", true},
              {"cacl1", true},
              {"cacl19", true},
              {"cacl20", false},
              {"cacl0", false},
              {"language", false},
              {"export_rotor_index", true},
              {"export_type_index", true},
              {"export_top", false},
              {"export_tab1_x", false},
              {"chsTitle", false},
              {"autoupdate", false}};
  for (const auto& r : rows) {
    EXPECT_EQ(IsUserWrittenKey(r.key), r.users) << r.key;
    EXPECT_EQ(IsCarriedKey(r.key), r.users) << r.key;
  }
  // The user's servers are carried too, though the program does not write them.
  for (const char* key : {"update_server", "History_Site"}) {
    EXPECT_FALSE(IsUserWrittenKey(key)) << key;
    EXPECT_TRUE(IsCarriedKey(key)) << key;
  }
}

TEST_F(DataFolderTest, FirstStartSeedsTheUserFolderWithTheDataOnly) {
  build(kLangV1);
  const DataFolderResult r = seed();
  EXPECT_EQ(r.dataDir, user());
  EXPECT_TRUE(r.problems.empty()) << Said(r.problems);
  for (const char* rel : {"lang.ini", "about.png", "sample_settings.db3", "help/help.html"})
    EXPECT_EQ(ReadAll(inUser(rel)), ReadAll(inShipped(rel))) << rel;
  EXPECT_FALSE(QFileInfo::exists(inUser("escdesk")));
  EXPECT_FALSE(QFileInfo::exists(inUser(".hidden")));
  EXPECT_TRUE(QFileInfo::exists(inUser(kSeedRecordName)));
}

// scripts/run twice: the second build copies the same shipped files again;
// the language chosen in the first run stays.
TEST_F(DataFolderTest, ALanguageChangeSurvivesARebuild) {
  ScriptedPrompts prompts;
  auto run = [&](bool switchToEnglish) {
    build(kLangV1);  // every build copies the shipped data afresh
    const DataFolderResult r = seed();
    WindowEnv env;
    env.dataDir = r.dataDir;
    env.prompts = &prompts;
    auto w = std::make_unique<TfrmInterface>(env);
    const bool english = w->English1->isChecked();
    if (switchToEnglish) w->English1->trigger();
    w.reset();
    return english;
  };
  EXPECT_FALSE(run(true));
  EXPECT_TRUE(run(false));
  EXPECT_EQ(IniFile(inShipped("lang.ini")).readString("common", "lang", "?"), "1");
  EXPECT_EQ(prompts.calls.size(), 0u);
}

TEST_F(DataFolderTest, ANewerShippedLangIniArrivesWithTheUsersKeys) {
  build(kLangV1);
  seed();
  // The user's run: the program wrote its keys; someone edited a text too.
  const QByteArray usersCopy =
      "[common]\r\nlang=0\r\ncacl5=999\r\nchsTitle=Edited\r\nexport_top=70\r\n"
      "export_rotor_index=2\r\n\r\n[BOAT_ESC]\r\nname=Boat\r\n\r\n";
  WriteAll(inUser("lang.ini"), usersCopy);

  // Same shipped file again: nothing changes.
  build(kLangV1);
  seed();
  EXPECT_EQ(ReadAll(inUser("lang.ini")), usersCopy);

  // A newer program.
  build(
      "[common]\r\nlang=1\r\ncacl5=740\r\nchsTitle=New title\r\nexport_top=60\r\nchsNew=N\r\n\r\n"
      "[BOAT_ESC]\r\nname=Boat 2\r\n\r\n[CAR_ESC]\r\nname=Car\r\n\r\n");
  const DataFolderResult r = seed();
  EXPECT_TRUE(r.problems.empty()) << Said(r.problems);
  const IniFile merged(inUser("lang.ini"));
  ASSERT_EQ(merged.source(), IniFile::Source::Read);
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } rows[] = {
      {"common", "lang", "0"},                // the user's
      {"common", "cacl5", "999"},             // the user's
      {"common", "export_rotor_index", "2"},  // the user's, absent from the shipped file
      {"common", "chsTitle", "New title"},    // shipped texts win
      {"common", "export_top", "60"},         // a layout setting of the shipped file
      {"common", "chsNew", "N"},
      {"BOAT_ESC", "name", "Boat 2"},
      {"CAR_ESC", "name", "Car"},
  };
  for (const auto& row : rows) EXPECT_EQ(merged.readString(row.section, row.key, "?"), row.value) << row.key;
  EXPECT_EQ(ReadAll(inUser("lang.ini.bak.1")), usersCopy);

  // Once merged, the next start leaves the user's copy alone again.
  WriteAll(inUser("lang.ini"), "[common]\r\nlang=1\r\n\r\n");
  seed();
  EXPECT_EQ(ReadAll(inUser("lang.ini")), QByteArray("[common]\r\nlang=1\r\n\r\n"));
}

TEST_F(DataFolderTest, NewerShippedFilesReplaceOnlyUntouchedCopies) {
  build(kLangV1, "db v1");
  WriteAll(inShipped("sample_version_control.ini"), "list v1");
  seed();
  // An online update installed a newer list; the database is as seeded.
  WriteAll(inUser("sample_version_control.ini"), "list v5 from the update");
  build(kLangV1, "db v2");
  WriteAll(inShipped("sample_version_control.ini"), "list v2");
  seed();
  EXPECT_EQ(ReadAll(inUser("sample_settings.db3")), QByteArray("db v2"));
  EXPECT_EQ(ReadAll(inUser("sample_version_control.ini")), QByteArray("list v5 from the update"));
  // A file the user removed comes back.
  QFile::remove(inUser("about.png"));
  seed();
  EXPECT_EQ(ReadAll(inUser("about.png")), QByteArray("png"));
}

TEST_F(DataFolderTest, AnUnusableLangIniIsLeftAsItIs) {
  const struct {
    const char* name;
    QByteArray bytes;
  } rows[] = {
      {"GBK", "[common]\r\nchsTitle=\xB9\xD8\xD3\xDA\r\n"},
      // What a crash or a full disk can leave.
      {"empty", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    build(kLangV1);
    seed();
    WriteAll(inUser("lang.ini"), r.bytes);
    const QStringList backups = QDir(user()).entryList({"lang.ini.bak*"}, QDir::Files);
    build("[common]\r\nlang=1\r\nchsTitle=Newer\r\n\r\n");
    seed();
    EXPECT_EQ(ReadAll(inUser("lang.ini")), r.bytes);
    EXPECT_EQ(QDir(user()).entryList({"lang.ini.bak*"}, QDir::Files), backups);
    // Mended by the user, the newer file arrives at the next start.
    WriteAll(inUser("lang.ini"), "[common]\r\nlang=0\r\n");
    seed();
    const IniFile merged(inUser("lang.ini"));
    EXPECT_EQ(merged.readString("common", "chsTitle", "?"), "Newer");
    EXPECT_EQ(merged.readString("common", "lang", "?"), "0");
  }
}

TEST_F(DataFolderTest, WithoutAUserFolderTheShippedOneIsUsedAndTheUserTold) {
  build(kLangV1);
  WriteAll(root.filePath("home"), "a file where the folder should be");
  const DataFolderResult r = seed();
  EXPECT_EQ(r.dataDir, shipped());
  ASSERT_EQ(r.problems.size(), 1);
  EXPECT_TRUE(QString::fromStdString(Said(r.problems)).contains(QDir::toNativeSeparators(user())))
      << Said(r.problems);
}

namespace {
// Sets a file's modification time to seconds before now (and keeps it when
// the file is rewritten with the same stamp).
// Ages are counted from now, or from a moment the caller fixed, so that two
// files dated "an hour ago" get the same time even across a second's tick.
void SetAge(const QString& path, qint64 seconds, long nanoseconds = 0, time_t now = ::time(nullptr)) {
  timespec times[2] = {{0, UTIME_OMIT}, {now - seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}
}  // namespace

// Two shipped lang.ini updates in a row over a copy the user added to; also
// when the record of the seeding, and the kept shipped file with it, are
// lost in between.
TEST_F(DataFolderTest, WhatTheUserAddedSurvivesShippedUpdates) {
  const QByteArray v1 =
      "[common]\r\nlang=1\r\nchsTitle=T1\r\nupdate_server=http://vendor-1\r\nhistory_site=http://h-1\r\n\r\n"
      "[BOAT_ESC]\r\nname=Boat\r\n\r\n";
  const QByteArray v2 =
      "[common]\r\nlang=1\r\nchsTitle=T2\r\nupdate_server=http://vendor-2\r\nhistory_site=http://h-2\r\n\r\n"
      "; boats\r\n[BOAT_ESC]\r\nname=Boat 2\r\n\r\n";
  const QByteArray v3 = QByteArray(v2).replace("T2", "T3").replace("Boat 2", "Boat 3");
  const struct {
    const char* name;
    bool loseRecord, loseShippedCopy;
  } rows[] = {{"record kept", false, false},
              {"record lost", true, false},
              {"record and kept shipped file lost", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QDir(root.path()).removeRecursively();
    QDir().mkpath(root.path());
    build(v1);
    seed();
    // The user's additions: a section, a key in a shipped section, a key in
    // common, and the servers.
    const QByteArray mySection = "[MY_ESC]\r\n; my own controller\r\nname=Mine\r\nkeyless line\r\n";
    WriteAll(inUser("lang.ini"), QByteArray(ReadAll(inUser("lang.ini")))
                                         .replace("http://vendor-1", "http://mine")
                                         .replace("http://h-1", "http://my-history")
                                         .replace("chsTitle=T1\r\n", "chsTitle=T1\r\nchsMine=M\r\n")
                                         .replace("name=Boat\r\n", "name=Boat\r\nnote=mine\r\n") +
                                     mySection);
    const QByteArray usersCopy = ReadAll(inUser("lang.ini"));
    QByteArray previous = usersCopy;
    int update = 0;
    for (const QByteArray& shippedLang : {v2, v3}) {
      ++update;
      SCOPED_TRACE(update);
      if (row.loseRecord) QFile::remove(inUser(kSeedRecordName));
      if (row.loseShippedCopy) QFile::remove(inUser(kShippedLangCopyName));
      build(shippedLang);
      const DataFolderResult r = seed();
      EXPECT_TRUE(r.problems.empty()) << Said(r.problems);
      const IniFile merged(inUser("lang.ini"));
      const char* title = update == 1 ? "T2" : "T3";
      const struct {
        const char* section;
        const char* key;
        const char* value;
      } expect[] = {{"common", "chsTitle", title},  // shipped texts win
                    {"common", "chsMine", "M"},
                    {"common", "update_server", "http://mine"},
                    {"common", "history_site", "http://my-history"},
                    {"BOAT_ESC", "name", update == 1 ? "Boat 2" : "Boat 3"},
                    {"BOAT_ESC", "note", "mine"},
                    {"MY_ESC", "name", "Mine"}};
      for (const auto& e : expect) EXPECT_EQ(merged.readString(e.section, e.key, "?"), e.value) << e.key;
      EXPECT_TRUE(ReadAll(inUser("lang.ini")).contains(mySection));
      EXPECT_TRUE(ReadAll(inUser("lang.ini")).contains("; boats\r\n"));
      // Every earlier copy is kept, each under its own number.
      EXPECT_EQ(ReadAll(inUser("lang.ini.bak.1")), usersCopy);
      if (update == 2) {
        EXPECT_EQ(ReadAll(inUser("lang.ini.bak.2")), previous);
      }
      const QString log = r.log.join('\n');
      EXPECT_TRUE(
          log.contains(QDir::toNativeSeparators(inUser(update == 1 ? "lang.ini.bak.1" : "lang.ini.bak.2"))))
          << log.toStdString();
      EXPECT_TRUE(log.contains("[MY_ESC]")) << log.toStdString();
      EXPECT_TRUE(log.contains("note in [BOAT_ESC]")) << log.toStdString();
      previous = ReadAll(inUser("lang.ini"));
    }
  }
}

TEST_F(DataFolderTest, OnlyAFewNumberedBackupsAreKept) {
  const QString path = inUser("lang.ini");
  QDir().mkpath(user());
  WriteAll(path + ".bak", "unnumbered, from an earlier version");
  QStringList made;
  for (int i = 1; i <= 7; ++i) {
    SaveProblem error;
    made << KeepNumberedBackup(path, QByteArray::number(i), &error);
    EXPECT_EQ(made.last(), path + ".bak." + QString::number(i)) << Said(error);
  }
  QStringList left = QDir(user()).entryList({"lang.ini.bak*"}, QDir::Files, QDir::Name);
  EXPECT_EQ(left, (QStringList{"lang.ini.bak", "lang.ini.bak.3", "lang.ini.bak.4", "lang.ini.bak.5",
                               "lang.ini.bak.6", "lang.ini.bak.7"}));
  EXPECT_EQ(ReadAll(path + ".bak.7"), QByteArray("7"));
  EXPECT_EQ(ReadAll(path + ".bak"), QByteArray("unnumbered, from an earlier version"));
}

// Backups named by someone else with numbers the program would never reach
// are not its own: they neither set the next number nor are removed.
TEST_F(DataFolderTest, BackupNumbersOutOfRangeAreNotCounted) {
  const struct {
    const char* name;
    QStringList there;  // backups before, each holding its name
    const char* made;   // "": no backup made
  } rows[] = {
      {"the largest int", {"lang.ini.bak.2147483647"}, "lang.ini.bak.1"},
      {"beside our own", {"lang.ini.bak.4", "lang.ini.bak.2147483647"}, "lang.ini.bak.5"},
      {"past any int", {"lang.ini.bak.3", "lang.ini.bak.99999999999"}, "lang.ini.bak.4"},
      {"the last number of our own", {"lang.ini.bak.999999"}, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QDir(user()).removeRecursively();
    QDir().mkpath(user());
    for (const QString& name : r.there) WriteAll(QDir(user()).filePath(name), name.toUtf8());
    SaveProblem error;
    const QString made = KeepNumberedBackup(inUser("lang.ini"), "new", &error);
    EXPECT_EQ(made, *r.made ? inUser(r.made) : QString()) << Said(error);
    if (made.isEmpty()) {
      EXPECT_NE(error.kind, SaveProblem::Kind::None);
    } else {
      EXPECT_EQ(ReadAll(made), QByteArray("new"));
    }
    for (const QString& name : r.there)
      EXPECT_EQ(ReadAll(QDir(user()).filePath(name)), name.toUtf8()) << name.toStdString();
  }
}

// A shipped file whose size and time are those recorded is not read: seen
// by changing its bytes and putting its time back, which goes unnoticed.
TEST_F(DataFolderTest, ShippedFilesAreReadWhenTheirSizeOrTimeChanged) {
  time_t now = 0;
  auto settle = [&] {
    QDirIterator it(shipped(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) SetAge(it.next(), 3600, 0, now);
  };
  const struct {
    const char* name;
    QByteArray db;   // new shipped database
    qint64 age;      // its time, seconds before now
    bool oldRecord;  // the record as earlier versions wrote it
    bool replaced;   // the user's copy becomes the new one
  } rows[] = {
      {"same size, same time: not read", "db v2", 3600, false, false},
      {"same size, new time", "db v2", 1800, false, true},
      {"new size, same time", "db v22", 3600, false, true},
      {"record without stamps: hashed", "db v2", 3600, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    now = ::time(nullptr);
    QDir(root.path()).removeRecursively();
    QDir().mkpath(root.path());
    build(kLangV1, "db v1");
    settle();
    seed();
    const QByteArray record = ReadAll(inUser(kSeedRecordName));
    EXPECT_TRUE(record.contains("\tsample_settings.db3\n")) << record.toStdString();
    if (r.oldRecord) {
      QByteArray old;
      for (const QByteArray& line : record.split('\n'))
        if (!line.isEmpty()) old += line.left(64) + ' ' + line.mid(line.lastIndexOf('\t') + 1) + '\n';
      WriteAll(inUser(kSeedRecordName), old);
    }
    WriteAll(inShipped("sample_settings.db3"), r.db);
    SetAge(inShipped("sample_settings.db3"), r.age, 0, now);
    const DataFolderResult result = seed();
    EXPECT_TRUE(result.problems.empty()) << Said(result.problems);
    EXPECT_EQ(ReadAll(inUser("sample_settings.db3")), r.replaced ? r.db : QByteArray("db v1"));
    // An old record is written anew with the stamps.
    if (r.oldRecord) {
      EXPECT_TRUE(ReadAll(inUser(kSeedRecordName)).contains('\t'));
    }
  }
  // A file just written is not stamped: within the same tick of the file
  // system's clock it could change again without its time changing.
  QDir(root.path()).removeRecursively();
  QDir().mkpath(root.path());
  build(kLangV1, "db v1");
  seed();
  const QByteArray record = ReadAll(inUser(kSeedRecordName));
  EXPECT_TRUE(record.contains(" sample_settings.db3\n")) << record.toStdString();
  WriteAll(inShipped("sample_settings.db3"), "db v2");
  seed();
  EXPECT_EQ(ReadAll(inUser("sample_settings.db3")), QByteArray("db v2"));
}

// Temporary files of saves that did not finish go at the next start; a
// user's own file with a similar name, and a save still running, stay.
TEST_F(DataFolderTest, StaleTemporariesOfSavesAreRemovedAtStart) {
  build(kLangV1);
  seed();
  const struct {
    const char* name;
    qint64 age;
    bool removed;
  } rows[] = {
      {"lang.ini.escdesk-Ab3dE9", 600, true},
      {"help/help.html.escdesk-x7Qk2p", 600, true},
      {"lang.ini.Xy7Qk2", 600, true},  // as earlier versions named them
      {".shipped-files.aB9xYz", 600, true},
      {"lang.ini.escdesk-Zz9Yy8", 0, false},  // may be a save running now
      {"lang.ini.backup", 600, false},
      {"lang.ini.202406", 600, false},
      {"lang.ini.Backup", 600, false},
      {"notes.txt.Xy7Qk2", 600, false},
      {"lang.ini.escdesk-Lk8Lk8", 600, false},  // locked below: being written
      {".escdesk-Ab3dE9", 600, false},          // nothing before the mark
      {"lang.ini.escdesk-Ab3dE", 600, false},
      {"lang.ini.escdesk-Ab3dE9x", 600, false},
      {"lang.ini.escdesk-Ab3d\xc3\xa9"
       "9",
       600, false},  // six letters, one not ASCII
      {"lang.ini.Xy7Qk", 600, false},
      {"help/lang.ini.Xy7Qk2", 600, false},  // the older names were only ever at the top
  };
  for (const auto& r : rows) {
    WriteAll(inUser(r.name), "partial");
    if (r.age) SetAge(inUser(r.name), r.age);
  }
  const int locked = ::open(QFile::encodeName(inUser("lang.ini.escdesk-Lk8Lk8")).constData(), O_RDONLY);
  ASSERT_GE(locked, 0);
  ASSERT_EQ(::flock(locked, LOCK_EX), 0);
  const DataFolderResult r = seed();
  ::close(locked);
  for (const auto& row : rows) {
    EXPECT_EQ(QFileInfo::exists(inUser(row.name)), !row.removed) << row.name;
    if (row.removed) {
      EXPECT_TRUE(r.log.join('\n').contains(row.name)) << row.name;
    }
  }
}
