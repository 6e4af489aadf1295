#include "app/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>

namespace {

QString NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("it is a folder, not a file");
  if (S_ISFIFO(mode)) return QStringLiteral("it is a named pipe (FIFO), not a file");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("it is a device, not a file");
  if (S_ISSOCK(mode)) return QStringLiteral("it is a socket, not a file");
  return QStringLiteral("it is not a regular file");
}

QString TooLarge(qint64 size, qint64 maxBytes) {
  const QLocale c = QLocale::c();
  return QStringLiteral("it holds %1 (%2 bytes); files over %3 are not read")
      .arg(c.formattedDataSize(size, 1), QString::number(size), c.formattedDataSize(maxBytes, 0));
}

QString SystemError(int code) {
  return QString::fromLocal8Bit(std::strerror(code));
}

// The one rule, for a stat of the path and of the open file alike.
FileOpen Judge(const struct stat& st, qint64 maxBytes, QString* error) {
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = NotAFile(st.st_mode);
    return FileOpen::Refused;
  }
  if (st.st_size > maxBytes) {
    if (error) *error = TooLarge(st.st_size, maxBytes);
    return FileOpen::Refused;
  }
  return FileOpen::Opened;
}

}  // namespace

FileOpen CheckRegularFile(const QString& path, qint64 maxBytes, QString* error) {
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
    const int code = path.isEmpty() ? ENOENT : errno;
    if (error) *error = SystemError(code);
    return code == ENOENT || code == ENOTDIR ? FileOpen::Missing : FileOpen::Refused;
  }
  return Judge(st, maxBytes, error);
}

FileOpen OpenRegularFile(QFile& file, const QString& path, qint64 maxBytes, QString* error) {
  // Checked before the open too: opening a device node may do something.
  const FileOpen before = CheckRegularFile(path, maxBytes, error);
  if (before != FileOpen::Opened) return before;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (error) *error = SystemError(code);
    return code == ENOENT ? FileOpen::Missing : FileOpen::Refused;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    if (error) *error = SystemError(errno);
    ::close(fd);
    return FileOpen::Refused;
  }
  if (Judge(st, maxBytes, error) != FileOpen::Opened) {
    ::close(fd);
    return FileOpen::Refused;
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (error) *error = file.errorString();
    ::close(fd);
    return FileOpen::Refused;
  }
  return FileOpen::Opened;
}

FileOpen ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error) {
  QFile file;
  const FileOpen opened = OpenRegularFile(file, path, maxBytes, error);
  if (opened != FileOpen::Opened) return opened;
  QByteArray data;
  data.reserve(static_cast<qsizetype>(file.size()));
  char chunk[64 * 1024];
  for (;;) {
    const qint64 n = file.read(chunk, sizeof chunk);
    if (n < 0) {
      if (error) *error = file.errorString();
      return FileOpen::Refused;
    }
    if (n == 0) break;
    if (data.size() + n > maxBytes) {
      if (error) *error = TooLarge(data.size() + n, maxBytes);
      return FileOpen::Refused;
    }
    data.append(chunk, static_cast<qsizetype>(n));
  }
  *bytes = std::move(data);
  return FileOpen::Opened;
}
