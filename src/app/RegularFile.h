#pragma once
// Files the user picks, or the program finds in a folder, are read only when
// they are regular files: opening a FIFO waits for a writer that never
// comes, a device node such as /dev/zero never ends, a folder is no file.
// The size is checked before anything is read, so a huge file is refused
// with its size instead of freezing the window while it is read.
#include <QByteArray>
#include <QString>

class QFile;

// The limit for files a user picks (settings, recorder files) and for the
// files of the help folder: far above any real one.
inline constexpr qint64 kPickedFileMaxBytes = 64 * 1024 * 1024;

enum class FileOpen {
  Opened,   // a regular file within the limit, open for reading
  Missing,  // nothing at that path
  Refused,  // anything else; the error says why
};

// Whether path names a regular file of at most maxBytes (a symbolic link is
// followed), without opening it.
FileOpen CheckRegularFile(const QString& path, qint64 maxBytes, QString* error);

// Opens path for reading when it is a regular file of at most maxBytes. The
// file is opened without waiting and checked again once open, so a FIFO put
// in its place meanwhile is refused as well.
FileOpen OpenRegularFile(QFile& file, const QString& path, qint64 maxBytes, QString* error);

// OpenRegularFile, then the whole file; never more than maxBytes, also when
// the file grows while it is read.
FileOpen ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error);
