// Why a file is not read, or not saved: the reason the file checks and the
// save find, and its words in Chinese and English, built in or from
// lang.ini.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "app/IniFile.h"
#include "app/RegularFile.h"
#include "app/WindowTexts.h"

namespace {

// A socket file at path; false when the system gives none.
bool MakeSocketFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

}  // namespace

TEST(FileRefusal, EachKindOfFileIsRefusedWithItsReasonInBothLanguages) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
  const bool socket = MakeSocketFile(dir.filePath("socket"));
  {
    // Sparse: a size past the limit without the disk space.
    QFile huge(dir.filePath("huge"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(kPickedFileMaxBytes + 1));
  }
  const struct {
    QString path;
    FileRefusal reason;
    const char* chinese;
    const char* english;
  } rows[] = {
      {dir.filePath("folder"), FileRefusal::Folder, "这是一个文件夹，不是文件", "it is a folder, not a file"},
      {dir.filePath("fifo"), FileRefusal::Fifo, "这是一个命名管道（FIFO），不是文件",
       "it is a named pipe (FIFO), not a file"},
      {QStringLiteral("/dev/null"), FileRefusal::Device, "这是一个设备，不是文件",
       "it is a device, not a file"},
      {dir.filePath("socket"), FileRefusal::Socket, "这是一个套接字，不是文件", "it is a socket, not a file"},
      {dir.filePath("huge"), FileRefusal::TooLarge,
       "文件大小为 64.0 MiB（67108865 字节），超过 64 MiB 的文件不予读取",
       "it holds 64.0 MiB (67108865 bytes); files over 64 MiB are not read"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path.toStdString());
    if (r.reason == FileRefusal::Socket && !socket) continue;
    FileProblem checked, read;
    QByteArray bytes;
    EXPECT_EQ(CheckRegularFile(r.path, kPickedFileMaxBytes, &checked), FileOpen::Refused);
    EXPECT_EQ(ReadRegularFile(r.path, kPickedFileMaxBytes, &bytes, &read), FileOpen::Refused);
    EXPECT_EQ(checked.reason, r.reason);
    EXPECT_EQ(read.reason, r.reason);
    EXPECT_EQ(FileRefusalText(read, PairTextOf(nullptr, true)).toStdString(), r.chinese);
    EXPECT_EQ(FileRefusalText(read, PairTextOf(nullptr, false)).toStdString(), r.english);
    // The log keeps the English words.
    QString error;
    ReadRegularFile(r.path, kPickedFileMaxBytes, &bytes, &error);
    EXPECT_EQ(error.toStdString(), r.english);
  }

  // lang.ini's words take the place of the built-in ones, the sizes filled
  // in; a language it has no key for keeps the built-in words.
  IniFile lang;
  lang.loadFromBytes("[common]\nchsfile_is_fifo=管道\nengfile_too_large=%2 bytes are more than %3\n");
  FileProblem fifo, huge;
  CheckRegularFile(dir.filePath("fifo"), kPickedFileMaxBytes, &fifo);
  CheckRegularFile(dir.filePath("huge"), kPickedFileMaxBytes, &huge);
  EXPECT_EQ(FileRefusalText(fifo, PairTextOf(&lang, true)).toStdString(), "管道");
  EXPECT_EQ(FileRefusalText(fifo, PairTextOf(&lang, false)).toStdString(),
            "it is a named pipe (FIFO), not a file");
  EXPECT_EQ(FileRefusalText(huge, PairTextOf(&lang, false)).toStdString(),
            "67108865 bytes are more than 64 MiB");

  // The system's own error: one the user meets with files is said in the
  // window's language, any other in the system's words.
  const struct {
    int code;
    const char* chinese;
  } errors[] = {
      {ENOENT, "没有那个文件或目录"}, {ENOSPC, "磁盘空间已满"}, {EFBIG, "文件过大，超过了文件大小的限制"},
      {EDQUOT, "超出了磁盘配额"},     {EACCES, "权限不够"},     {EPERM, "不允许的操作"},
      {EROFS, "这是只读文件系统"},    {EXDEV, nullptr},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.code);
    FileProblem system;
    system.reason = FileRefusal::System;
    system.system = QString::fromLocal8Bit(std::strerror(e.code));
    system.code = e.code;
    EXPECT_EQ(FileRefusalText(system, PairTextOf(&lang, true)).toStdString(),
              e.chinese ? e.chinese : std::strerror(e.code));
    EXPECT_EQ(FileRefusalText(system, PairTextOf(nullptr, false)).toStdString(), std::strerror(e.code));
  }
  // Words the system gave without a number stay its words.
  FileProblem worded;
  worded.reason = FileRefusal::System;
  worded.system = QStringLiteral("Unknown error");
  EXPECT_EQ(FileRefusalText(worded, PairTextOf(nullptr, true)), "Unknown error");
}

// A save that fails for real, said in both languages: the file named, and
// the system's reason in the window's language.
TEST(SaveProblem, EachFailureIsSaidInBothLanguages) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString readOnly = dir.filePath("ro.ini");
  {
    QFile f(readOnly);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  ASSERT_EQ(::symlink("loop2", QFile::encodeName(dir.filePath("loop1")).constData()), 0);
  ASSERT_EQ(::symlink("loop1", QFile::encodeName(dir.filePath("loop2")).constData()), 0);
  const struct {
    const char* name;
    QString path;
    SaveProblem::Kind kind;
    const char* chinese;
    const char* english;
  } rows[] = {
      {"read-only", readOnly, SaveProblem::Kind::ReadOnly, "是只读文件，未被替换",
       "is read-only; it was not replaced"},
      {"no such folder", dir.filePath("gone/x.ini"), SaveProblem::Kind::Temporary,
       "旁边创建临时文件：没有那个文件或目录", "cannot create a temporary file beside"},
      {"a folder in the way", dir.filePath("folder"), SaveProblem::Kind::Replace, "无法替换",
       "cannot replace"},
      {"a loop of links", dir.filePath("loop1"), SaveProblem::Kind::Link, "符号链接的层数过多",
       "cannot follow the link"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    SaveProblem problem;
    ASSERT_FALSE(SaveFileAtomically(r.path, "new", &problem));
    EXPECT_EQ(problem.kind, r.kind);
    const QString chinese = SaveProblemText(problem, PairTextOf(nullptr, true));
    const QString english = SaveProblemText(problem, PairTextOf(nullptr, false));
    for (const QString& words : {chinese, english})
      EXPECT_TRUE(words.contains(QFileInfo(r.path).fileName())) << words.toStdString();
    EXPECT_TRUE(chinese.contains(QString::fromUtf8(r.chinese))) << chinese.toStdString();
    EXPECT_TRUE(english.contains(QLatin1String(r.english))) << english.toStdString();
    if (problem.code) {
      EXPECT_TRUE(english.contains(QString::fromLocal8Bit(std::strerror(problem.code))))
          << english.toStdString();
    }
  }

  // lang.ini's words take the place of the built-in ones.
  IniFile lang;
  lang.loadFromBytes("[common]\nchssave_read_only=%1 不能改\n");
  SaveProblem problem;
  ASSERT_FALSE(SaveFileAtomically(readOnly, "new", &problem));
  EXPECT_EQ(SaveProblemText(problem, PairTextOf(&lang, true)),
            QDir::toNativeSeparators(readOnly) + " 不能改");
}

// Bytes read whole that cannot be a UTF-8 text file: refused with the
// reason, worded in either language, rather than read as a file without
// entries.
TEST(FileRefusal, BytesThatAreNoTextSayWhyInBothLanguages) {
  const QString text = "[a]\r\n1=1\r\n";
  const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  const struct {
    const char* what;
    QByteArray bytes;
    FileRefusal reason;
    const char* chinese;
    const char* english;
  } rows[] = {
      {"empty", "", FileRefusal::Empty, "文件是空的", "the file is empty"},
      {"UTF-16 with its mark", QByteArray("\xFF\xFE", 2) + utf16, FileRefusal::Utf16,
       "这是 UTF-16 文本，只能读取 UTF-8 文本", "the file is UTF-16 text; only UTF-8 text is read"},
      {"UTF-16, big end first", QByteArray("\xFE\xFF", 2) + utf16, FileRefusal::Utf16,
       "这是 UTF-16 文本，只能读取 UTF-8 文本", "the file is UTF-16 text; only UTF-8 text is read"},
      {"UTF-16 without its mark", utf16, FileRefusal::Utf16, "这是 UTF-16 文本，只能读取 UTF-8 文本",
       "the file is UTF-16 text; only UTF-8 text is read"},
      {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), FileRefusal::NotText,
       "文件不是文本（第 8 字节是 NUL 字节）", "the file is not text (byte 8 is a NUL byte)"},
      {"a NUL byte first", QByteArray("\0\0ab", 4), FileRefusal::NotText,
       "文件不是文本（第 0 字节是 NUL 字节）", "the file is not text (byte 0 is a NUL byte)"},
      {"text", "[a]\r\n1=1\r\n", FileRefusal::None, "", ""},
      {"text with the UTF-8 mark", "\xEF\xBB\xBF[a]\r\n1=1\r\n", FileRefusal::None, "", ""},
      {"one byte", "a", FileRefusal::None, "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const FileProblem problem = TextFileProblem(r.bytes);
    EXPECT_EQ(problem.reason, r.reason);
    EXPECT_EQ(FileRefusalText(problem, PairTextOf(nullptr, true)).toStdString(), r.chinese);
    EXPECT_EQ(FileRefusalText(problem, PairTextOf(nullptr, false)).toStdString(), r.english);
  }
  // lang.ini's words, the offset filled in.
  IniFile lang;
  lang.loadFromBytes("[common]\nengfile_not_text=NUL at %1\n");
  EXPECT_EQ(FileRefusalText(TextFileProblem(QByteArray("ab\0", 3)), PairTextOf(&lang, false)), "NUL at 2");
}
