#include "app/IniFile.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include "app/WindowTexts.h"

namespace {

const QByteArray kBom("\xEF\xBB\xBF", 3);

// The words the window gives a problem, English unless chinese.
QString Said(const SaveProblem& problem, bool chinese = false) {
  return SaveProblemText(problem, PairTextOf(nullptr, chinese));
}
QString Said(const IniProblem& problem, bool chinese = false) {
  return IniProblemText(problem, PairTextOf(nullptr, chinese));
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every file in dir except the expected ones: a failed save must leave no
// temporary file behind.
QStringList Leftovers(const QString& dir, const QStringList& expected) {
  QStringList names = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QString& e : expected) names.removeAll(e);
  return names;
}

// A file as people write it: BOM, mixed line ends, comments, blanks, lines
// before the first section, duplicates, padding and a keyless line.
const QByteArray kMessy = kBom +
                          "orphan=dropped\r\n"
                          "; leading comment\r\n"
                          "[common]\r\n"
                          "  Lang = 0  \n"
                          "\n"
                          "empty=\r"
                          "dup=first\r\n"
                          "DUP=second\r\n"
                          "expr = a = b \r\n"
                          "   ; indented comment\r\n"
                          "just some words\r\n"
                          "=no key\r\n"
                          "hex=0x10\r\n"
                          "[  Spaced Name ]\r\n"
                          "k=v\r\n"
                          "[COMMON]\r\n"
                          "lang=1\r\n"
                          "other=in second\r\n"
                          "[]\r\n"
                          "x=in unnamed\r\n"
                          "[not a section\r\n"
                          "[last]";

TEST(IniFile, SyntaxAndTextLookups) {
  IniFile ini;
  ini.loadFromBytes(kMessy);
  EXPECT_EQ(ini.sections(), (QStringList{"common", "Spaced Name", "COMMON", "", "last"}));

  struct Lookup {
    const char* section;
    const char* key;
    const char* expected;  // with the default "<def>"
  };
  const Lookup lookups[] = {
      {"common", "lang", "0"},  // key case, padding, first section of the name wins
      {"Common", "LANG", "0"},
      {"common", "empty", ""},      // present and empty: not the default
      {"common", "dup", "first"},   // first duplicate key wins, case-blind
      {"common", "expr", "a = b"},  // split at the first '='
      {"common", "", "no key"},
      {"common", "hex", "0x10"},
      {"common", "other", "<def>"},   // only in the duplicate section
      {"common", "orphan", "<def>"},  // lines before the first section are dropped
      {"common", "just some words", "<def>"},
      {"spaced name", "k", "v"},
      // Asked for with blanks round it (an identity with an empty part):
      // the section as it is stored, trimmed.
      {"Spaced Name  ", "k", "v"},
      {" spaced name", "k", "v"},
      {"", "x", "in unnamed"},
      {"  ", "x", "in unnamed"},
      {"", "[not a section", "<def>"},
      {"missing", "lang", "<def>"},
      {"last", "anything", "<def>"},
  };
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(std::string(l.section) + "/" + l.key);
    EXPECT_EQ(ini.readString(l.section, l.key, "<def>"), QString::fromUtf8(l.expected));
  }
  EXPECT_TRUE(ini.hasKey("COMMON", "Empty"));
  EXPECT_FALSE(ini.hasKey("common", "other"));
  EXPECT_TRUE(ini.sectionExists("SPACED NAME"));
  EXPECT_TRUE(ini.sectionExists("SPACED NAME "));
  EXPECT_EQ(ini.keys("spaced name\t"), QStringList{"k"});
  EXPECT_FALSE(ini.sectionExists("missing"));

  // Comments, blanks and the orphan are gone; the keyless lines ("just some
  // words", "[not a section") stay in their sections.
  const QByteArray expected =
      kBom +
      "[common]\r\nLang=0\r\nempty=\r\ndup=first\r\nDUP=second\r\nexpr=a = b\r\njust some words\r\n"
      "=no key\r\nhex=0x10\r\n\r\n"
      "[Spaced Name]\r\nk=v\r\n\r\n"
      "[COMMON]\r\nlang=1\r\nother=in second\r\n\r\n"
      "[]\r\nx=in unnamed\r\n[not a section\r\n\r\n"
      "[last]\r\n\r\n";
  EXPECT_EQ(ini.serialize(), expected);
}

TEST(IniFile, IntegerAndBooleanLookups) {
  struct Case {
    const char* value;  // nullptr: key absent
    int integer;        // with default 42
    bool boolTrueDef;   // with default true
    bool boolFalseDef;  // with default false
  };
  const Case cases[] = {
      {"0x10", 16, true, true},
      {"0X1f", 31, true, true},
      {"0x", 42, true, false},
      {"0x0", 0, false, false},
      {"0x1G", 42, true, false},
      {"0xFFFFFFFF", -1, true, true},
      {"0x100000000", 42, true, false},
      {"10", 10, true, true},
      {"-5", -5, true, true},
      {"+7", 7, true, true},
      {"2", 2, true, true},
      {"1", 1, true, true},
      {"0", 0, false, false},
      {"  12  ", 12, true, true},
      {"2147483647", 2147483647, true, true},
      {"-2147483648", -2147483647 - 1, true, true},
      {"2147483648", 42, true, false},
      {"99999999999", 42, true, false},
      {"true", 42, true, false},
      {"yes", 42, true, false},
      {"1.5", 42, true, false},
      {"", 42, true, false},
      {"-", 42, true, false},
      {"1 2", 42, true, false},
      {"010", 10, true, true},
      {nullptr, 42, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "<absent>");
    IniFile ini;
    ini.loadFromBytes(c.value ? QByteArray("[s]\nk=") + c.value + "\n" : QByteArray("[s]\n"));
    EXPECT_EQ(ini.readInteger("s", "k", 42), c.integer);
    EXPECT_EQ(ini.readBool("s", "K", true), c.boolTrueDef);
    EXPECT_EQ(ini.readBool("S", "k", false), c.boolFalseDef);
  }
}

TEST(IniFile, WritesReplaceInPlaceOrAppend) {
  IniFile ini;
  ini.loadFromBytes("[a]\nOne=1\nfree text\ntwo=2\n[b]\nx=y\n[A]\nOne=shadowed\n");
  ini.writeString("A", "one", "uno");  // first section, first entry, spelling kept
  ini.writeString("a", "three", "3");  // appended at the end of its section
  ini.writeBool("b", "flag", true);
  ini.writeBool("b", "off", false);
  ini.writeInteger("new", "n", -12);  // missing section appended at the end
  ini.writeString("b", "x", " padded ");
  ini.writeString("b", "multi", "line1\r\n[evil]\nline2");
  EXPECT_EQ(ini.readString("a", "ONE", ""), "uno");
  EXPECT_EQ(ini.readInteger("new", "n", 0), -12);
  EXPECT_TRUE(ini.readBool("b", "flag", false));
  EXPECT_FALSE(ini.readBool("b", "off", true));
  EXPECT_EQ(ini.sections(), (QStringList{"a", "b", "A", "new"}));
  EXPECT_EQ(ini.serialize(), kBom +
                                 "[a]\r\nOne=uno\r\nfree text\r\ntwo=2\r\nthree=3\r\n\r\n"
                                 "[b]\r\nx=padded\r\nflag=1\r\noff=0\r\nmulti=line1  [evil] line2\r\n\r\n"
                                 "[A]\r\nOne=shadowed\r\n\r\n"
                                 "[new]\r\nn=-12\r\n\r\n");
  // What was written reads back the same after a reload: no line break
  // smuggled a section in.
  IniFile reloaded;
  reloaded.loadFromBytes(ini.serialize());
  EXPECT_EQ(reloaded.serialize(), ini.serialize());
  EXPECT_FALSE(reloaded.sectionExists("evil"));
}

// Names match as their toLower() forms do, whether they are ASCII or not:
// the quick ASCII path and the general one must agree, also on the names
// that lower-case into ASCII (the Kelvin sign).
TEST(IniFile, CaseBlindLookupsBeyondAscii) {
  IniFile ini;
  ini.loadFromBytes(QString("[Über Regler]\n"
                            "Größe=groß\n"
                            "名称=电调\n"
                            "\u212Aey=kelvin\n"
                            "key=plain\n"
                            "ÄRGER=first\n"
                            "ärger=second\n"
                            "[über regler]\n"
                            "größe=shadowed\n")
                        .toUtf8());
  struct Lookup {
    QString section, key, expected;
  };
  const Lookup lookups[] = {
      {"über regler", "GRÖSSE", "<def>"},  // no special casing: ß is not "ss"
      {"ÜBER REGLER", "GRÖßE", "groß"},      {"Über Regler", "名称", "电调"},
      {"über regler", "KEY", "kelvin"},  // U+212A lower-cases to 'k'; first wins
      {"über regler", "\u212AEY", "kelvin"}, {"über regler", "ärger", "first"},
      {"uber regler", "größe", "<def>"},
  };
  for (const Lookup& l : lookups) {
    SCOPED_TRACE((l.section + u'/' + l.key).toStdString());
    EXPECT_EQ(ini.readString(l.section, l.key, "<def>"), l.expected);
  }
  EXPECT_EQ(ini.keys("ÜBER REGLER"), (QStringList{"Größe", "名称", "\u212Aey", "key", "ÄRGER", "ärger"}));
}

// Many written keys grow the lookup table; every key, old and new, is still
// found, the first duplicate still wins, and values that grow or shrink
// read back and save as written.
TEST(IniFile, ManyWritesKeepEveryKeyAndTheFileOrder) {
  IniFile ini;
  ini.loadFromBytes("[s]\ndup=first\nDUP=second\nlong=a rather long value\n[t]\nk=v\n");
  for (int i = 0; i < 500; ++i) ini.writeInteger(QString("sec%1").arg(i % 7), QString("key%1").arg(i), i);
  ini.writeString("S", "long", "short");
  ini.writeString("s", "dup", "a value longer than the first one");
  ini.writeString("t", "K", "");
  for (int i = 0; i < 500; ++i)
    ASSERT_EQ(ini.readInteger(QString("SEC%1").arg(i % 7), QString("KEY%1").arg(i), -1), i) << i;
  EXPECT_EQ(ini.readString("s", "long", ""), "short");
  EXPECT_EQ(ini.readString("s", "Dup", ""), "a value longer than the first one");
  EXPECT_EQ(ini.readString("t", "k", "<def>"), "");
  const QByteArray saved = ini.serialize();
  EXPECT_TRUE(
      saved.startsWith(kBom +
                       "[s]\r\ndup=a value longer than the first one\r\nDUP=second\r\nlong=short\r\n\r\n"
                       "[t]\r\nk=\r\n\r\n[sec0]\r\nkey0=0\r\nkey7=7\r\n"))
      << saved.left(200).constData();
  IniFile reloaded;
  reloaded.loadFromBytes(saved);
  EXPECT_EQ(reloaded.serialize(), saved);
  EXPECT_EQ(reloaded.keys("sec3").size(), 71);
}

// Bytes that are not UTF-8 (given from memory; a file like that is never
// used) read as U+FFFD, one for each byte of a broken sequence as Qt decodes
// them, and save that way, in keys, values and names.
TEST(IniFile, UndecodableBytesReadAsReplacementCharacters) {
  IniFile ini;
  ini.loadFromBytes(QByteArray("[s\xFF]\nk\xC0=v\xE4\xB8\n\xED\xA0\x80\n"));
  const QString bad(QChar(0xFFFD));
  EXPECT_EQ(ini.sections(), QStringList{"s" + bad});
  EXPECT_EQ(ini.keys("s" + bad), QStringList{"k" + bad});
  EXPECT_EQ(ini.readString("S" + bad, "K" + bad, ""), "v" + bad + bad);
  EXPECT_EQ(ini.serialize(), kBom + QString("[s%1]\r\nk%1=v%1%1\r\n%1%1%1\r\n\r\n").arg(bad).toUtf8());
}

TEST(IniFile, ChineseRoundTripThroughDisk) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("lang.ini");
  WriteAll(path, kBom + QString("[common]\r\nchsTabAbout=关于\r\n; 注释\r\n").toUtf8());

  IniFile ini(path);
  EXPECT_EQ(ini.readString("common", "chsTabAbout", ""), QString("关于"));
  ini.writeString("common", "chsWarning", "警告！仅适用于本系列电调。");
  ini.writeString("设备 V1.0", "名称", "无刷分析仪");
  SaveProblem error;
  ASSERT_TRUE(ini.save(&error)) << Said(error).toStdString();

  // The keys go into the file as it stands: its comment stays, the BOM goes.
  const QByteArray onDisk = ReadAll(path);
  EXPECT_EQ(onDisk,
            QString("[common]\r\nchsTabAbout=关于\r\nchsWarning=警告！仅适用于本系列电调。\r\n; 注释\r\n"
                    "\r\n[设备 V1.0]\r\n名称=无刷分析仪\r\n\r\n")
                .toUtf8());

  IniFile back(path);
  EXPECT_EQ(back.readString("common", "chswarning", ""), QString("警告！仅适用于本系列电调。"));
  EXPECT_EQ(back.readString("设备 v1.0", "名称", ""), QString("无刷分析仪"));
  EXPECT_EQ(back.sections(), (QStringList{"common", "设备 V1.0"}));
  EXPECT_EQ(Leftovers(dir.path(), {"lang.ini"}), QStringList());
}

TEST(IniFile, MissingFileReadsEmptyAndFirstSaveCreatesIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("lang.ini");
  IniFile ini(path);
  EXPECT_EQ(ini.sections(), QStringList());
  EXPECT_TRUE(ini.readBool("common", "lang", true));
  EXPECT_EQ(ini.path(), path);
  ini.writeBool("common", "lang", true);
  ini.writeString("common", "cacl1", "2300");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(ReadAll(path), QByteArray("[common]\r\nlang=1\r\ncacl1=2300\r\n\r\n"));
  // Once made, it is the file like any other: removed before a later save,
  // it is not made again.
  QFile::remove(path);
  ini.writeString("common", "cacl1", "2400");
  EXPECT_FALSE(ini.save());
  EXPECT_TRUE(ini.lastSaveFoundItRemoved());
  EXPECT_FALSE(QFileInfo::exists(path));

  IniFile pathless;
  SaveProblem error;
  EXPECT_FALSE(pathless.save(&error));
  EXPECT_FALSE(Said(error).isEmpty());
}

// Someone edits the file while the program runs (an editor, a second
// instance): the save writes the program's changed keys into the file as it
// is then, and every other byte stays.
TEST(IniFileSave, WritesOnlyTheChangedKeysIntoTheFileAsItIsNow) {
  const struct Row {
    const char* name;
    QByteArray atOpen;                                        // "<none>": no file
    std::vector<std::pair<const char*, const char*>> writes;  // common/key=value
    QByteArray atSave;                                        // "<none>": removed meanwhile
    QByteArray saved;
  } rows[] = {
      {"a section appended meanwhile stays",
       "[common]\r\nlang=1\r\n",
       {{"lang", "0"}},
       "[common]\r\nlang=1\r\n[mine]\r\nk=v\r\n",
       "[common]\r\nlang=0\r\n[mine]\r\nk=v\r\n"},
      {"a key written with its old value is not written over an edit",
       "[common]\r\nlang=1\r\ncacl1=5\r\n",
       {{"lang", "1"}, {"cacl1", "6"}},
       "[common]\r\nlang=0\r\ncacl1=5\r\n",
       "[common]\r\nlang=0\r\ncacl1=6\r\n"},
      {"first key of the first section of the name, in place, case-blind",
       "[common]\nlang=1\n",
       {{"lang", "0"}},
       "; top\n[Common]\n  LANG = 1 \nlang=2\n[common]\nlang=3\n",
       "; top\n[Common]\n  LANG = 0 \nlang=2\n[common]\nlang=3\n"},
      {"a new key after the section's last line, in the file's line ends",
       "[common]\nlang=1\n",
       {{"cacl1", "7"}, {"cacl2", "8"}},
       "[common]\nlang=1\n; note\n\n[x]\na=b\n",
       "[common]\nlang=1\ncacl1=7\ncacl2=8\n; note\n\n[x]\na=b\n"},
      {"a new section at the end of a file without a last line end",
       "[x]\na=b",
       {{"lang", "0"}},
       "[x]\na=b",
       "[x]\na=b\n\n[common]\nlang=0\n\n"},
      {"the byte-order mark goes",
       "<none>",
       {{"lang", "0"}},
       kBom + "[common]\r\nlang=1\r\n",
       "[common]\r\nlang=0\r\n"},
      {"a header without a line end", "<none>", {{"lang", "0"}}, "[common]", "[common]\r\nlang=0\r\n"},
      {"an empty section", "<none>", {{"lang", "0"}}, "[common]\r\n[x]\r\n", "[common]\r\nlang=0\r\n[x]\r\n"},
      {"removed meanwhile: not made anew as a file of the changed keys alone",
       "[common]\r\nlang=1\r\n",
       {{"lang", "0"}, {"cacl1", "2300"}},
       "<none>",
       "<none>"},
      {"a new key after a last line that is an empty value without a line end",
       "[common]\r\ncacl19=1\r\n",
       {{"cacl19", "87975"}, {"cacl18", "21993.75"}},
       "[common]\r\ncacl19=",
       "[common]\r\ncacl19=87975\r\ncacl18=21993.75\r\n"},
      {"the same, the new key written first",
       "[common]\r\ncacl19=1\r\n",
       {{"cacl18", "21993.75"}, {"cacl19", "87975"}},
       "[common]\r\ncacl19=",
       "[common]\r\ncacl19=87975\r\ncacl18=21993.75\r\n"},
      // The second mark is a character of the first line, which so is no
      // header: taking the first away would make the second the file's mark.
      {"two byte-order marks stay",
       "<none>",
       {{"lang", "0"}},
       kBom + kBom + "[common]\r\nlang=1\r\n",
       kBom + kBom + "[common]\r\nlang=1\r\n\r\n[common]\r\nlang=0\r\n\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lang.ini");
    if (r.atOpen != "<none>") WriteAll(path, r.atOpen);
    IniFile ini(path);
    for (const auto& [key, value] : r.writes) ini.writeString("common", key, value);
    if (r.atSave == "<none>")
      QFile::remove(path);
    else
      WriteAll(path, r.atSave);
    SaveProblem error;
    if (r.saved == "<none>") {
      // Nothing is written, and the caller can tell the user why.
      EXPECT_FALSE(ini.save(&error));
      EXPECT_TRUE(ini.lastSaveFoundItRemoved());
      EXPECT_TRUE(Said(error).contains(QDir::toNativeSeparators(path))) << Said(error).toStdString();
      EXPECT_EQ(Leftovers(dir.path(), {}), QStringList());
      continue;
    }
    ASSERT_TRUE(ini.save(&error)) << Said(error).toStdString();
    EXPECT_FALSE(ini.lastSaveFoundItRemoved());
    EXPECT_EQ(ReadAll(path), r.saved);
    EXPECT_EQ(Leftovers(dir.path(), {"lang.ini"}), QStringList());
  }
}

// A second save (the print's, then the one at exit) writes what changed
// since the first, even back to the value the file had at the start.
TEST(IniFileSave, ASecondSaveWritesWhatChangedSinceTheFirst) {
  QTemporaryDir dir;
  const QString path = dir.filePath("lang.ini");
  WriteAll(path, "[common]\r\nexport_ecs_index=0\r\nlang=1\r\n");
  IniFile ini(path);
  ini.writeInteger("common", "export_ecs_index", 1);
  ASSERT_TRUE(ini.save());
  ini.writeInteger("common", "export_ecs_index", 0);
  WriteAll(path, ReadAll(path) + "[added]\r\nk=1\r\n");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(ReadAll(path), QByteArray("[common]\r\nexport_ecs_index=0\r\nlang=1\r\n[added]\r\nk=1\r\n"));
  // Nothing changed since: an edit of the same key stays.
  WriteAll(path, "[common]\r\nexport_ecs_index=2\r\n");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(ReadAll(path), QByteArray("[common]\r\nexport_ecs_index=2\r\n"));
}

// A file that no longer reads at save time is left as it is, and the error
// says why and which file.
TEST(IniFileSave, AFileThatNoLongerReadsIsLeftAlone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("lang.ini");
  const struct {
    const char* name;
    std::function<void()> spoil;
    const char* told;
  } rows[] = {
      {"now GBK", [&] { WriteAll(path, "[common]\r\nchsTitle=\xB9\xD8\r\n"); }, "not UTF-8"},
      {"now a FIFO",
       [&] {
         QFile::remove(path);
         ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
       },
       "FIFO"},
      {"now a folder",
       [&] {
         QFile::remove(path);
         ASSERT_TRUE(QDir(dir.path()).mkdir("lang.ini"));
       },
       "folder"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (!QFile::remove(path)) QDir(path).removeRecursively();
    WriteAll(path, "[common]\r\nlang=1\r\n");
    IniFile ini(path);
    ini.writeBool("common", "lang", false);
    r.spoil();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    const QByteArray bytes = S_ISREG(st.st_mode) ? ReadAll(path) : QByteArray();
    SaveProblem error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_TRUE(Said(error).contains(QDir::toNativeSeparators(path))) << Said(error).toStdString();
    EXPECT_TRUE(Said(error).contains(r.told)) << Said(error).toStdString();
    EXPECT_EQ(Leftovers(dir.path(), {"lang.ini"}), QStringList());
    if (!bytes.isEmpty()) {
      EXPECT_EQ(ReadAll(path), bytes);
    }
  }
}

TEST(StripUtf8Bom, OnlyALeadingMarkIsRemoved) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    QByteArray before;
    QByteArray after;
  } cases[] = {
      {kBom + "[common]\r\n", "[common]\r\n"},
      {kBom, ""},
      {kBom + kBom + "x", kBom + "x"},
      {"\xEF\xBB", "\xEF\xBB"},
      {"", ""},
      {"[a]\xEF\xBB\xBF", "[a]\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.toHex().toStdString());
    const QString path = dir.filePath("f.txt");
    WriteAll(path, c.before);
    EXPECT_TRUE(StripUtf8Bom(path));
    EXPECT_EQ(ReadAll(path), c.after);
  }
  EXPECT_FALSE(StripUtf8Bom(dir.filePath("missing.txt")));
  EXPECT_EQ(Leftovers(dir.path(), {"f.txt"}), QStringList());
}

TEST(SaveFileAtomically, ReplacesAndKeepsTheMode) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("lang.ini");
  WriteAll(path, "old");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  ASSERT_TRUE(SaveFileAtomically(path, "new content"));
  EXPECT_EQ(ReadAll(path), QByteArray("new content"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Leftovers(dir.path(), {"lang.ini"}), QStringList());
}

TEST(SaveFileAtomically, RenameBlockedByADirectoryFailsCleanly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir("lang.ini"));
  WriteAll(dir.filePath("lang.ini/keep.txt"), "inside");
  SaveProblem error;
  EXPECT_FALSE(SaveFileAtomically(dir.filePath("lang.ini"), "[common]\r\nlang=1\r\n", &error));
  EXPECT_TRUE(Said(error).contains("lang.ini")) << Said(error).toStdString();
  EXPECT_TRUE(QFileInfo(dir.filePath("lang.ini")).isDir());
  EXPECT_EQ(ReadAll(dir.filePath("lang.ini/keep.txt")), QByteArray("inside"));
  EXPECT_EQ(Leftovers(dir.path(), {"lang.ini"}), QStringList());

  EXPECT_FALSE(SaveFileAtomically(dir.filePath("no/such/folder/x.ini"), "x", &error));
}

// The write itself fails after part of the data: a file-size limit stops it
// midway (this works for root too, unlike a read-only folder).
TEST(SaveFileAtomically, WriteFailingMidwayLeavesTheOldFileWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("lang.ini");
  const QByteArray old = "[common]\r\nlang=1\r\n\r\n";
  WriteAll(path, old);

  IniFile ini(path);
  for (int i = 0; i < 200; ++i) ini.writeString("common", QString("cacl%1").arg(i), QString(40, u'x'));

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  SaveProblem error;
  const bool saved_ok = ini.save(&error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved_ok);
  EXPECT_FALSE(Said(error).isEmpty());
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(Leftovers(dir.path(), {"lang.ini"}), QStringList());
}

// Only characters up to U+0020 are white space to the format: a value that
// begins or ends with an ideographic or no-break space keeps it, on reading
// and through a save.
TEST(IniFile, TrimsOnlyAsciiControlAndSpace) {
  const struct {
    const char* line;  // UTF-8, after "[s]\n"
    const char* key;
    const char* value;
  } rows[] = {
      {"k=\xE3\x80\x80v\xE3\x80\x80", "k", "\xE3\x80\x80v\xE3\x80\x80"},  // U+3000 kept
      {"k=\xC2\xA0v\xC2\xA0", "k", "\xC2\xA0v\xC2\xA0"},                  // U+00A0 kept
      {" \t k \t = \t v \x01\x1F", "k", "v"},                             // up to U+0020 goes
      {"\xE3\x80\x80k=v", "\xE3\x80\x80k", "v"},                          // in keys too
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    WriteAll(dir.filePath("t.ini"), QByteArray("[s]\n") + r.line);
    IniFile ini(dir.filePath("t.ini"));
    EXPECT_EQ(ini.readString("s", QString::fromUtf8(r.key), "<none>"), QString::fromUtf8(r.value));
    ini.writeString("s", "other", "x");
    ASSERT_TRUE(ini.save());
    IniFile back(dir.filePath("t.ini"));
    EXPECT_EQ(back.readString("s", QString::fromUtf8(r.key), "<none>"), QString::fromUtf8(r.value));
  }
  // The section name keeps them as well.
  IniFile ini;
  ini.loadFromBytes("[\xC2\xA0s ]\nk=1\n");
  EXPECT_EQ(ini.sections(), QStringList{QString::fromUtf8("\xC2\xA0s")});
}

TEST(Utf8, FirstInvalidByte) {
  const struct {
    QByteArray bytes;
    qsizetype bad;
  } rows[] = {
      {"", -1},
      {"plain [ascii]=1\r\n", -1},
      {"\xE5\x85\xB3\xE4\xBA\x8E", -1},  // 关于
      {"\xF0\x9F\x98\x80", -1},          // U+1F600
      {"\xF4\x8F\xBF\xBF", -1},          // U+10FFFF
      {"ab\x80", 2},                     // lone continuation byte
      {"\xC0\xAF", 0},                   // overlong '/'
      {"\xE0\x80\xAF", 0},               // overlong, three bytes
      {"\xED\xA0\x80", 0},               // surrogate U+D800
      {"\xF4\x90\x80\x80", 0},           // above U+10FFFF
      {"x\xE5\x85", 1},                  // cut short at the end
      {"x\xE5\x85y", 1},                 // cut short inside
      {"\xFF\xFE[\0c\0", 0},             // UTF-16 LE mark
      {"k=\xB9\xD8\xD3\xDA", 2},         // GBK text: B9 cannot begin a sequence
      // A run of Chinese characters that goes wrong after its start.
      {"\xE5\x85\xB3\xE4\xBA\x8E\xE5\x85", 6},       // cut short at the end
      {"\xE5\x85\xB3\xE4\xBA\x8E\xE5\x85x", 6},      // cut short inside
      {"\xE5\x85\xB3\xE4\xBA", 3},                   // the second cut short
      {"\xE5\x85\xB3\xE4\xC0\x8E", 3},               // a bad continuation byte
      {"\xE5\x85\xB3\xED\xA0\x80", 3},               // then a surrogate
      {"\xE5\x85\xB3\xE0\x80\xAF", 3},               // then an overlong form
      {"\xE5\x85\xB3\xED\x9F\xBF\xE0\xA0\x80", -1},  // U+D7FF and U+0800 are fine
  };
  for (const auto& r : rows) {
    EXPECT_EQ(FirstInvalidUtf8(r.bytes), r.bad) << r.bytes.toHex().toStdString();
    EXPECT_EQ(FirstInvalidUtf8Bytewise(r.bytes), r.bad) << r.bytes.toHex().toStdString();
  }
}

// The file as the window opens it: what it cannot read whole it does not use
// and never writes back.
TEST(IniFile, FilesThatAreNotUsedAreNeverSaved) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* name;
    QByteArray bytes;
    IniFile::Source source;
    const char* problem;         // part of the reason given
    const char* chineseProblem;  // part of its Chinese words (UTF-8)
  } rows[] = {
      {"utf8", kBom + "[common]\r\nchsTitle=\xE5\x85\xB3\r\n", IniFile::Source::Read, "", ""},
      {"utf16", QByteArray("\xFF\xFE[\0c\0]\0", 8), IniFile::Source::NotUtf8, "UTF-16", "只能读取 UTF-8"},
      {"utf16be", QByteArray("\xFE\xFF\0[\0c\0]", 8), IniFile::Source::NotUtf8, "UTF-16", "只能读取 UTF-8"},
      {"gbk", "[common]\r\nchsTitle=\xB9\xD8\xD3\xDA\r\n", IniFile::Source::NotUtf8, "line 2", "第 2 行"},
      {"nul", QByteArray("[common]\nk=a\0b\n", 15), IniFile::Source::NotUtf8, "NUL", "NUL 字节"},
      // What a crash or a full disk leaves: nothing in it to use.
      {"empty", "", IniFile::Source::Empty, "empty (0 bytes)", "空的（0 字节）"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const QString path = dir.filePath(r.name);
    WriteAll(path, r.bytes);
    IniFile ini(path);
    EXPECT_EQ(ini.source(), r.source);
    const QString english = Said(ini.problem()), chinese = Said(ini.problem(), true);
    EXPECT_TRUE(english.contains(r.problem)) << english.toStdString();
    EXPECT_TRUE(chinese.contains(QString::fromUtf8(r.chineseProblem))) << chinese.toStdString();
    EXPECT_EQ(chinese.isEmpty(), english.isEmpty());
    ini.writeString("common", "lang", "0");
    SaveProblem error;
    const bool saved = ini.save(&error);
    EXPECT_EQ(saved, r.source == IniFile::Source::Read) << Said(error).toStdString();
    if (!saved) {
      EXPECT_TRUE(ini.sections() == QStringList{"common"});  // only what was written
      EXPECT_EQ(ReadAll(path), r.bytes);
      EXPECT_TRUE(Said(error).contains(r.name)) << Said(error).toStdString();
    }
  }

  // A folder in the file's place.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  IniFile folder(dir.filePath("folder"));
  EXPECT_EQ(folder.source(), IniFile::Source::Unreadable);
  EXPECT_FALSE(folder.save());

  // Nor a FIFO (the read would wait for a writer) or a device (it would
  // never end): neither is opened for reading, nor written back.
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
    SCOPED_TRACE(path.toStdString());
    IniFile special(path);
    EXPECT_EQ(special.source(), IniFile::Source::Unreadable);
    EXPECT_FALSE(Said(special.problem()).isEmpty());
    EXPECT_FALSE(special.mayWriteBack());
  }
  EXPECT_TRUE(Said(IniFile(fifo).problem()).contains("FIFO"));

  // No permission to read (root reads anything, so it is made a plain user
  // for the open).
  const QString locked = dir.filePath("locked");
  WriteAll(locked, "[common]\nlang=1\n");
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const uid_t before = ::setfsuid(::geteuid() == 0 ? 65534 : ::geteuid());
  IniFile unreadable(locked);
  ::setfsuid(before);
  EXPECT_EQ(unreadable.source(), IniFile::Source::Unreadable);
  EXPECT_FALSE(Said(unreadable.problem()).isEmpty());
  EXPECT_FALSE(unreadable.save());
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0644), 0);
  EXPECT_EQ(ReadAll(locked), QByteArray("[common]\nlang=1\n"));

  IniFile missing(dir.filePath("missing"));
  EXPECT_EQ(missing.source(), IniFile::Source::Missing);
  EXPECT_TRUE(missing.mayWriteBack());
}

TEST(SaveFileAtomically, ReadOnlyFilesStayAndLinksAreFollowed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto lstatMode = [](const QString& p) {
    struct stat st {};
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode : 0u;
  };

  // Read-only: not replaced, even by root; the reason names the file.
  const QString ro = dir.filePath("ro.ini");
  WriteAll(ro, "old");
  ASSERT_EQ(::chmod(QFile::encodeName(ro).constData(), 0444), 0);
  SaveProblem error;
  EXPECT_FALSE(SaveFileAtomically(ro, "new", &error));
  EXPECT_TRUE(Said(error).contains("ro.ini") && Said(error).contains("read-only"))
      << Said(error).toStdString();
  EXPECT_EQ(ReadAll(ro), QByteArray("old"));

  // Links: relative, absolute, a chain, one whose target does not exist yet.
  ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
  WriteAll(dir.filePath("real/a.ini"), "old a");
  ASSERT_EQ(::symlink("real/a.ini", QFile::encodeName(dir.filePath("rel.ini")).constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("rel.ini")).constData(),
                      QFile::encodeName(dir.filePath("chain.ini")).constData()),
            0);
  ASSERT_EQ(::symlink("real/new.ini", QFile::encodeName(dir.filePath("dangling.ini")).constData()), 0);
  const struct {
    const char* link;
    const char* target;
  } rows[] = {{"rel.ini", "real/a.ini"}, {"chain.ini", "real/a.ini"}, {"dangling.ini", "real/new.ini"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.link);
    const QByteArray content = QByteArray("via ") + r.link;
    ASSERT_TRUE(SaveFileAtomically(dir.filePath(r.link), content, &error)) << Said(error).toStdString();
    EXPECT_TRUE(S_ISLNK(lstatMode(dir.filePath(r.link))));
    EXPECT_EQ(ReadAll(dir.filePath(r.target)), content);
  }
  EXPECT_EQ(Leftovers(dir.filePath("real"), {"a.ini", "new.ini"}), QStringList());

  // A loop of links fails and leaves both links.
  ASSERT_EQ(::symlink("loop2", QFile::encodeName(dir.filePath("loop1")).constData()), 0);
  ASSERT_EQ(::symlink("loop1", QFile::encodeName(dir.filePath("loop2")).constData()), 0);
  EXPECT_FALSE(SaveFileAtomically(dir.filePath("loop1"), "x", &error));
  EXPECT_TRUE(S_ISLNK(lstatMode(dir.filePath("loop1"))));
}

TEST(IniLookupLog, RecordsEachLookupOnceWithWhetherItWasFound) {
  IniFile ini;
  ini.loadFromBytes("[common]\nchsTitle=T\nlang=1\n[Dev]\nname=D\n");
  IniLookupLog log;
  ini.setLookupLog(&log);
  ini.readString("common", "chsTitle", "");
  ini.readString("COMMON", "CHSTITLE", "");  // the same key
  ini.readInteger("common", "absent", 3);
  ini.readBool("common", "lang", false);
  ini.readString("Dev", "name", "");
  (void)ini.hasKey("common", "probe");  // a probe is no lookup
  const auto lookups = log.lookups();
  ASSERT_EQ(lookups.size(), 4u);
  EXPECT_TRUE(lookups[0].key == "chsTitle" && lookups[0].found);
  EXPECT_TRUE(lookups[1].key == "absent" && !lookups[1].found);
  EXPECT_TRUE(lookups[2].key == "lang" && lookups[2].found);
  EXPECT_TRUE(lookups[3].section == "Dev" && lookups[3].found);
  ini.setLookupLog(nullptr);
  ini.readString("common", "later", "");
  EXPECT_EQ(log.lookups().size(), 4u);
}

TEST(IniFile, ConcurrentLookupsFromTwoThreads) {
  QByteArray bytes;
  for (int s = 0; s < 150; ++s) {
    bytes += QString("[Device %1 V%2]\n").arg(s).arg(s % 7).toUtf8();
    for (int k = 0; k < 40; ++k)
      bytes += QString("item%1_cname=名称 %2\nitem%1_mode=%1\n").arg(k).arg(s).toUtf8();
  }
  IniFile ini;
  ini.loadFromBytes(bytes);

  std::atomic<int> mismatches{0};
  auto reader = [&](int seed) {
    for (int round = 0; round < 20; ++round) {
      for (int s = 0; s < 150; ++s) {
        const QString section = QString("device %1 v%2").arg((s + seed) % 150).arg(((s + seed) % 150) % 7);
        for (int k = 0; k < 40; k += 3) {
          if (ini.readString(section, QString("ITEM%1_CNAME").arg(k), "") !=
              QString("名称 %1").arg((s + seed) % 150))
            ++mismatches;
          if (ini.readInteger(section, QString("item%1_mode").arg(k), -1) != k) ++mismatches;
        }
        if (ini.readBool(section, "absent", true) != true) ++mismatches;
      }
      if (ini.sections().size() != 150) ++mismatches;
    }
  };
  std::thread a(reader, 0);
  std::thread b(reader, 75);
  a.join();
  b.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// The shipped sample: every text key comes in both languages and the options
// the program reads are there.
TEST(LangIniSample, CommonSectionIsComplete) {
  const QString path = QStringLiteral(ESCDESK_DATA_DIR) + "/lang.ini";
  const QByteArray bytes = ReadAll(path);
  ASSERT_FALSE(bytes.startsWith(kBom));
  IniFile ini;
  ini.loadFromBytes(bytes);
  ASSERT_TRUE(ini.sectionExists("common"));

  QStringList chs, eng;
  bool inCommon = false;
  for (const QByteArray& raw : bytes.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith('[')) inCommon = line == "[common]";
    if (!inCommon) continue;
    if (line.startsWith("chs")) chs << line.section('=', 0, 0).mid(3);
    if (line.startsWith("eng")) eng << line.section('=', 0, 0).mid(3);
  }
  EXPECT_GT(chs.size(), 80);
  EXPECT_EQ(chs, eng);
  for (const QString& base : chs) {
    EXPECT_FALSE(ini.readString("common", "chs" + base, "").isEmpty()) << base.toStdString();
    EXPECT_FALSE(ini.readString("common", "eng" + base, "").isEmpty()) << base.toStdString();
  }
  for (const char* key : {"Title", "TabAbout", "Process", "Warning", "VORTELIN5", "Channel8", "DisConnect"}) {
    EXPECT_TRUE(chs.contains(key)) << key;
  }
  for (int i = 1; i <= 19; ++i) EXPECT_TRUE(ini.hasKey("common", QString("cacl%1").arg(i))) << i;
  EXPECT_EQ(ini.readString("common", "cacl16", ""), "Governor_High");
  EXPECT_FALSE(ini.readBool("common", "autoupdate", true));
  EXPECT_TRUE(ini.readBool("common", "lang", false));
  EXPECT_EQ(ini.readString("common", "software_version", ""), "V4.0.4");
}

}  // namespace

namespace {

// The definition, one character at a time: where the first byte that does
// not begin a well-formed character lies.
qsizetype ReferenceFirstInvalid(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    const unsigned char c = p[i];
    int length = 0;
    char32_t cp = 0, least = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC0 && c < 0xE0) {
      length = 2, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c < 0xF0) {
      length = 3, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c < 0xF8) {
      length = 4, cp = c & 0x07, least = 0x10000;
    } else {
      return i;
    }
    if (i + length > n) return i;
    for (int k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += length;
  }
  return -1;
}

// Both checks: the one the program calls, which may take a vector unit,
// and the one it falls back to, which alone runs where there is none.
void ExpectAsDefined(const QByteArray& bytes) {
  const qsizetype expected = ReferenceFirstInvalid(bytes);
  ASSERT_EQ(FirstInvalidUtf8(bytes), expected) << bytes.toHex().toStdString();
  ASSERT_EQ(FirstInvalidUtf8Bytewise(bytes), expected) << bytes.toHex().toStdString();
}

}  // namespace

// Every lead byte with every second byte, and the third and fourth bytes at
// the edges of the continuation range, after ASCII of each length the
// eight-byte skip can leave.
TEST(Utf8, AgreesWithTheDefinition) {
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xE5, 0xFF};
  int checked = 0;
  for (int prefix : {0, 3, 8}) {
    for (int a = 0x80; a <= 0xFF; ++a)
      for (int b = 0; b <= 0xFF; ++b) {
        QByteArray head(prefix, 'x');
        head += char(a);
        head += char(b);
        for (const QByteArray& bytes : {head, head + char(0x80), head + char(0x80) + char(0x80)}) {
          ASSERT_NO_FATAL_FAILURE(ExpectAsDefined(bytes));
          ++checked;
        }
        if (a < 0xE0 || (b & 0xC0) != 0x80) continue;
        for (unsigned char c : edges)
          for (unsigned char d : edges) {
            const QByteArray bytes = head + char(c) + char(d) + "tail";
            ASSERT_NO_FATAL_FAILURE(ExpectAsDefined(bytes));
            ++checked;
          }
      }
  }
  EXPECT_GT(checked, 100000);
}

// The check goes through long text in blocks: a character or an error that
// straddles a block's edge, or sits at the very end, is judged as the
// definition has it, whatever comes before it (ASCII or Chinese text, whose
// runs are taken apart) and after it.
TEST(Utf8, AgreesWithTheDefinitionAcrossBlockEdges) {
  const QByteArray pieces[] = {
      "\xE5\x85\xB3",
      "\xF0\x9F\x98\x80",
      "\xC2\xA0",
      "\xF4\x8F\xBF\xBF",
      "\xED\x9F\xBF",
      "\xE0\xA0\x80",
      "\x80",
      "\xC0\xAF",
      "\xE0\x80\xAF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xE5\x85",
      "\xC2",
      "\xF0\x9F\x98",
      "\xFF",
      "\xE5\x85\xB3\x85",
      "\xF0\x80\x80\x80",
  };
  const QByteArray chinese = QByteArray("\xE8\xAE\xBE\xE7\xBD\xAE").repeated(20);  // 设置
  const QByteArray afters[] = {"", "x", QByteArray("ab=cd\r\n").repeated(8), chinese};
  int checked = 0;
  for (const QByteArray& piece : pieces)
    for (int before = 0; before <= 100; ++before)
      for (bool han : {false, true})
        for (const QByteArray& after : afters) {
          const QByteArray head =
              han ? chinese.left(before - before % 3) + QByteArray(before % 3, 'k') : QByteArray(before, 'k');
          const QByteArray bytes = head + piece + after;
          ASSERT_NO_FATAL_FAILURE(ExpectAsDefined(bytes));
          ++checked;
        }
  EXPECT_GT(checked, 10000);
}

// Names are hashed in eight-byte words as the file has them and in UTF-16
// units as the program asks: both must agree on every ASCII character, in
// either case, at every position of a word.
TEST(IniFile, EveryAsciiCharacterFoundInEitherCase) {
  QByteArray text = "[Sect]\r\n";
  std::vector<QString> keys;
  for (int c = 0x21; c < 0x7F; ++c) {
    // a..z would be the same keys as A..Z.
    if (c == '=' || c == ';' || c == '[' || (c >= 'a' && c <= 'z')) continue;
    for (int length : {1, 7, 8, 9, 17}) {
      QString key(length, QChar(c));
      key += QStringLiteral("Mx");
      keys.push_back(key);
      text += key.toLatin1() + '=' + QByteArray::number(static_cast<int>(keys.size())) + "\r\n";
    }
  }
  IniFile ini;
  ini.loadFromBytes(text);
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].toStdString());
    const int want = static_cast<int>(i) + 1;
    EXPECT_EQ(ini.readInteger("sect", keys[i], -1), want);
    EXPECT_EQ(ini.readInteger("SECT", keys[i].toUpper(), -1), want);
    EXPECT_EQ(ini.readInteger("Sect", keys[i].toLower(), -1), want);
  }
}

namespace {

// The rules written out plainly over decoded text: lines end at CR LF, LF
// or CR; characters up to U+0020 are trimmed; empty lines and ';' lines
// are skipped; "[...]" opens a section; the first section and key of a
// name win, names compared by their lower-case forms.
struct ReferenceIni {
  struct Section {
    QString name;
    std::vector<std::pair<QString, QString>> entries;
  };
  std::vector<Section> sections;

  explicit ReferenceIni(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    for (const QString& raw : text.split(u'\n')) {
      const QString line = IniTrimmed(raw);
      if (line.isEmpty() || line.startsWith(u';')) continue;
      if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
        sections.push_back({IniTrimmed(line.mid(1, line.size() - 2)), {}});
        continue;
      }
      const qsizetype eq = line.indexOf(u'=');
      if (sections.empty() || eq < 0) continue;
      sections.back().entries.emplace_back(IniTrimmed(line.left(eq)), IniTrimmed(line.mid(eq + 1)));
    }
  }
  QString read(const QString& section, const QString& key) const {
    for (const Section& s : sections) {
      if (s.name.toLower() != section.toLower()) continue;
      for (const auto& [k, v] : s.entries)
        if (k.toLower() == key.toLower()) return v;
      return QStringLiteral("<none>");
    }
    return QStringLiteral("<none>");
  }
};

}  // namespace

// Random files from awkward pieces, read three ways: lookups that read a
// section in place (the first few per section), lookups through the
// section's index (every section warmed first), and the plain rules above.
TEST(IniFile, InPlaceAndIndexedLookupsFollowThePlainRules) {
  const QStringList names = {
      "A", "a", QString::fromUtf8("Über"), QString::fromUtf8("ÜBER"), "B", "Long Section Name"};
  const QStringList keys = {"k",
                            "K",
                            "key",
                            QString::fromUtf8("\u212Aey"),
                            QString::fromUtf8("名称"),
                            QString::fromUtf8("Ä"),
                            QString::fromUtf8("ä"),
                            "abcdefghijk",
                            "ABCDEFGHIJK",
                            "x"};
  const QStringList values = {"1", "", " v ", "x=y", "[z]", QString::fromUtf8("值")};
  const char* breaks[] = {"\n", "\r\n", "\r"};
  quint32 seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<quint32>(n));
  };
  for (int file = 0; file < 150; ++file) {
    QByteArray bytes = file % 5 == 0 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    const int lines = 5 + next(60);
    for (int l = 0; l < lines; ++l) {
      QByteArray line;
      switch (next(9)) {
        case 0:
        case 1:
          line = (next(3) == 0 ? " [ " : "[") + names[next(names.size())].toUtf8() +
                 (next(3) == 0 ? " ] \t" : "]");
          break;
        case 2:
          line = "; " + keys[next(keys.size())].toUtf8() + "=c";
          break;
        case 3:
          line = next(2) ? " \t " : "";
          break;
        case 4:
          line = "keyless " + values[next(values.size())].toUtf8();
          break;
        case 5:
          line = "[x]=" + values[next(values.size())].toUtf8();  // an entry, not a header
          break;
        default:
          line = (next(2) ? " " : "") + keys[next(keys.size())].toUtf8() + (next(2) ? " = " : "=") +
                 values[next(values.size())].toUtf8();
      }
      bytes += line + breaks[next(3)];
    }
    SCOPED_TRACE(bytes.toStdString());
    const ReferenceIni reference(bytes);
    IniFile inPlace, indexed;
    inPlace.loadFromBytes(bytes);
    indexed.loadFromBytes(bytes);
    for (const QString& name : names)
      for (int warm = 0; warm < 10; ++warm) (void)indexed.hasKey(name, QStringLiteral("warm"));
    for (const QString& name : names)
      for (const QString& key : keys) {
        const QString want = reference.read(name, key);
        EXPECT_EQ(inPlace.readString(name, key, "<none>"), want)
            << name.toStdString() << "/" << key.toStdString();
        EXPECT_EQ(indexed.readString(name, key, "<none>"), want)
            << name.toStdString() << "/" << key.toStdString();
      }
    EXPECT_EQ(inPlace.serialize(), indexed.serialize());
    for (const QString& name : names) EXPECT_EQ(inPlace.keys(name), indexed.keys(name));
    QStringList sectionNames;
    for (const auto& s : reference.sections) sectionNames << s.name;
    EXPECT_EQ(inPlace.sections(), sectionNames);
    if (HasFailure()) break;
  }
}

// A byte-order mark inside the file is a U+FEFF like any other character:
// at the start of a name or value it is read, and a save and load keep it.
TEST(IniFile, ByteOrderMarksInsideTheFileAreKept) {
  const QByteArray bom("\xEF\xBB\xBF");
  const QByteArray text = bom + "[\x01" + bom + bom + "s]\r\nk=" + bom + "v\r\n" + bom + "key=w\r\n";
  IniFile ini;
  ini.loadFromBytes(text);
  const QString feff(QChar(0xFEFF));
  const QString section = feff + feff + "s";  // the U+0001 before it trimmed
  EXPECT_EQ(ini.sections(), QStringList{section});
  EXPECT_EQ(ini.readString(section, "k", "<none>"), feff + "v");
  EXPECT_EQ(ini.readString(section, feff + "key", "<none>"), "w");
  EXPECT_EQ(ini.readString(section, "key", "<none>"), "<none>");
  EXPECT_EQ(ini.keys(section), (QStringList{"k", feff + "key"}));
  const QByteArray saved = ini.serialize();
  IniFile again;
  again.loadFromBytes(saved);
  EXPECT_EQ(again.sections(), QStringList{section});
  EXPECT_EQ(again.serialize(), saved);
}

// A file over 2 MB is read another way (memory filled in one call): it must
// read as the same file does from bytes.
TEST(IniFile, LargeFileReadsLikeItsBytes) {
  QByteArray text = "\xEF\xBB\xBF[common]\r\nlang=1\r\n";
  for (int s = 0; text.size() < 3 * 1024 * 1024; ++s) {
    text += QStringLiteral("[GEN%1]\r\nname=参数 %1\r\n").arg(s).toUtf8();
    for (int i = 0; i < 40; ++i)
      text += QStringLiteral("item%1_cname=名称 %1 of %2\r\n").arg(i).arg(s).toUtf8();
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath("lang.ini"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(text), text.size());
  file.close();
  IniFile fromFile(dir.filePath("lang.ini"));
  IniFile fromBytes;
  fromBytes.loadFromBytes(text);
  EXPECT_EQ(fromFile.source(), IniFile::Source::Read);
  EXPECT_EQ(fromFile.serialize(), fromBytes.serialize());
  EXPECT_EQ(fromFile.readString("gen7", "ITEM39_CNAME", ""), QString::fromUtf8("名称 39 of 7"));
  EXPECT_EQ(fromFile.sections().size(), fromBytes.sections().size());
}
