#include "app/IniFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <thread>

namespace {

const QByteArray kBom("\xEF\xBB\xBF", 3);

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
      {"", "x", "in unnamed"},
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

TEST(IniFile, ChineseRoundTripThroughDisk) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("lang.ini");
  WriteAll(path, kBom + QString("[common]\r\nchsTabAbout=关于\r\n; 注释\r\n").toUtf8());

  IniFile ini(path);
  EXPECT_EQ(ini.readString("common", "chsTabAbout", ""), QString("关于"));
  ini.writeString("common", "chsWarning", "警告！仅适用于本系列电调。");
  ini.writeString("设备 V1.0", "名称", "无刷分析仪");
  QString error;
  ASSERT_TRUE(ini.save(&error)) << error.toStdString();

  const QByteArray onDisk = ReadAll(path);
  EXPECT_EQ(onDisk, ini.serialize().mid(3));  // exactly the save format, without its BOM
  EXPECT_TRUE(onDisk.startsWith("[common]\r\n"));
  EXPECT_TRUE(onDisk.contains("\xE5\x85\xB3\xE4\xBA\x8E"));  // UTF-8 of 关于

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

  IniFile pathless;
  QString error;
  EXPECT_FALSE(pathless.save(&error));
  EXPECT_FALSE(error.isEmpty());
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
  IniFile ini;
  ini.writeString("common", "lang", "1");
  QString error;
  EXPECT_FALSE(ini.saveAs(dir.filePath("lang.ini"), &error));
  EXPECT_TRUE(error.contains("lang.ini")) << error.toStdString();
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
  QString error;
  const bool saved_ok = ini.save(&error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved_ok);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(Leftovers(dir.path(), {"lang.ini"}), QStringList());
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
