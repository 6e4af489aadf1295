// The per-user data folder: seeding from the shipped data, a rebuild that
// copies the shipped data again, and a newer shipped lang.ini.
#include "app/DataFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "sim/ScriptedPrompts.h"

namespace {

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
    WriteAll(inShipped("version_control.xml"), ReadAll(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml")));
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
  for (const auto& r : rows) EXPECT_EQ(IsUserWrittenKey(r.key), r.users) << r.key;
}

TEST_F(DataFolderTest, FirstStartSeedsTheUserFolderWithTheDataOnly) {
  build(kLangV1);
  const DataFolderResult r = seed();
  EXPECT_EQ(r.dataDir, user());
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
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
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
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
  EXPECT_EQ(ReadAll(inUser("lang.ini.bak")), usersCopy);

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
  build(kLangV1);
  seed();
  const QByteArray gbk = "[common]\r\nchsTitle=\xB9\xD8\xD3\xDA\r\n";
  WriteAll(inUser("lang.ini"), gbk);
  build("[common]\r\nlang=1\r\nchsTitle=Newer\r\n\r\n");
  seed();
  EXPECT_EQ(ReadAll(inUser("lang.ini")), gbk);
  EXPECT_FALSE(QFileInfo::exists(inUser("lang.ini.bak")));
  // Mended by the user, the newer file arrives at the next start.
  WriteAll(inUser("lang.ini"), "[common]\r\nlang=0\r\n");
  seed();
  const IniFile merged(inUser("lang.ini"));
  EXPECT_EQ(merged.readString("common", "chsTitle", "?"), "Newer");
  EXPECT_EQ(merged.readString("common", "lang", "?"), "0");
}

TEST_F(DataFolderTest, WithoutAUserFolderTheShippedOneIsUsedAndTheUserTold) {
  build(kLangV1);
  WriteAll(root.filePath("home"), "a file where the folder should be");
  const DataFolderResult r = seed();
  EXPECT_EQ(r.dataDir, shipped());
  ASSERT_EQ(r.problems.size(), 1);
  EXPECT_TRUE(r.problems[0].contains(QDir::toNativeSeparators(user()))) << r.problems[0].toStdString();
}
