/*
 * Reads a file only after stat shows a regular file within a byte limit. It then opens the file
 * non-blocking, checks the open descriptor by the same rule and reads in chunks that stop at the
 * limit. Failures come back as a FileOpen result plus a FileProblem filled by the small helpers
 * here. TextFileProblem separately screens already-read bytes for use as UTF-8 text.
 */
#include "app/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace {

FileRefusal NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return FileRefusal::Folder;
  if (S_ISFIFO(mode)) return FileRefusal::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileRefusal::Device;
  if (S_ISSOCK(mode)) return FileRefusal::Socket;
  return FileRefusal::NotRegular;
}

void Refuse(FileProblem* problem, FileRefusal reason) {
  if (problem) *problem = {reason, 0, 0, QString()};
}

void TooLarge(FileProblem* problem, qint64 size, qint64 maxBytes) {
  if (problem) *problem = {FileRefusal::TooLarge, size, maxBytes, QString()};
}

void SystemError(FileProblem* problem, const QString& words) {
  if (problem) *problem = {FileRefusal::System, 0, 0, words};
}

void SystemError(FileProblem* problem, int code) {
  if (problem) *problem = {FileRefusal::System, 0, 0, QString::fromLocal8Bit(std::strerror(code)), code};
}

// The one rule, for a stat of the path and of the open file alike.
FileOpen Judge(const struct stat& st, qint64 maxBytes, FileProblem* problem) {
  if (!S_ISREG(st.st_mode)) {
    Refuse(problem, NotAFile(st.st_mode));
    return FileOpen::Refused;
  }
  // Strictly greater, so a file of exactly maxBytes passes.
  if (st.st_size > maxBytes) {
    TooLarge(problem, st.st_size, maxBytes);
    return FileOpen::Refused;
  }
  return FileOpen::Opened;
}

}  // namespace

FileOpen CheckRegularFile(const QString& path, qint64 maxBytes, FileProblem* problem) {
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
    // An empty path counts as ENOENT without calling stat. ENOTDIR (a path part is a file) is also
    // Missing, while any other error, such as no rights, is Refused.
    const int code = path.isEmpty() ? ENOENT : errno;
    SystemError(problem, code);
    return code == ENOENT || code == ENOTDIR ? FileOpen::Missing : FileOpen::Refused;
  }
  return Judge(st, maxBytes, problem);
}

FileOpen OpenRegularFile(QFile& file, const QString& path, qint64 maxBytes, FileProblem* problem) {
  // Checked before the open too: opening a device node may do something.
  const FileOpen before = CheckRegularFile(path, maxBytes, problem);
  if (before != FileOpen::Opened) return before;
  // O_NONBLOCK keeps open from waiting for a writer if a FIFO took the file's place after the
  // check. O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    SystemError(problem, code);
    return code == ENOENT ? FileOpen::Missing : FileOpen::Refused;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    SystemError(problem, errno);
    ::close(fd);
    return FileOpen::Refused;
  }
  // Judged again on the open descriptor, so the object actually opened must also be a regular file
  // within the limit.
  if (Judge(st, maxBytes, problem) != FileOpen::Opened) {
    ::close(fd);
    return FileOpen::Refused;
  }
  // With AutoCloseHandle, QFile closes fd when the file closes.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    SystemError(problem, file.errorString());
    ::close(fd);
    return FileOpen::Refused;
  }
  return FileOpen::Opened;
}

FileOpen ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, FileProblem* problem) {
  QFile file;
  const FileOpen opened = OpenRegularFile(file, path, maxBytes, problem);
  if (opened != FileOpen::Opened) return opened;
  QByteArray data;
  // file.size() was at most maxBytes at the fstat, so this reservation is bounded.
  data.reserve(static_cast<qsizetype>(file.size()));
  char chunk[64 * 1024];
  for (;;) {
    const qint64 n = file.read(chunk, sizeof chunk);
    if (n < 0) {
      SystemError(problem, file.errorString());
      return FileOpen::Refused;
    }
    if (n == 0) break;
    // Example: with maxBytes 100, 60 bytes held and a 50-byte chunk, TooLarge reports size 110.
    // *bytes is left untouched, since it is set only on success.
    if (data.size() + n > maxBytes) {
      TooLarge(problem, data.size() + n, maxBytes);
      return FileOpen::Refused;
    }
    data.append(chunk, static_cast<qsizetype>(n));
  }
  *bytes = std::move(data);
  return FileOpen::Opened;
}

FileProblem TextFileProblem(const QByteArray& bytes) {
  FileProblem problem;
  if (bytes.isEmpty()) {
    problem.reason = FileRefusal::Empty;
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    problem.reason = FileRefusal::Utf16;
  } else if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
    // UTF-16 without a byte-order mark: every other byte of ASCII text is 0.
    if (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0')) {
      problem.reason = FileRefusal::Utf16;
    } else {
      problem.reason = FileRefusal::NotText;
      problem.at = nul;
    }
  }
  return problem;
}
