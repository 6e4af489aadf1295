#pragma once
// Files the user picks, or the program finds in a folder, are read only when
// they are regular files: opening a FIFO waits for a writer that never
// comes, a device node such as /dev/zero never ends, a folder is no file.
// The size is checked before anything is read, so a huge file is refused
// with its size instead of freezing the window while it is read.
#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <string>
#include <utility>

class QFile;

// The limit for files a user picks (settings, recorder files) and for the
// files of the help folder: far above any real one.
inline constexpr qint64 kPickedFileMaxBytes = 64 * 1024 * 1024;

enum class FileOpen {
  Opened,   // a regular file within the limit, open for reading
  Missing,  // nothing at that path
  Refused,  // anything else; the problem says why
};

// Why a file was not read, as a reason rather than words: the window says
// it in the language the user chose (FileRefusalText, app/WindowTexts).
enum class FileRefusal {
  None,
  Folder,
  Fifo,
  Device,
  Socket,
  NotRegular,  // any other kind of file that is no regular one
  TooLarge,    // over the limit, found before or while it was read
  System,      // the system's own error: no rights, an I/O error, ...
  // What a file that must be UTF-8 text holds instead (TextFileProblem):
  Empty,    // not one byte
  Utf16,    // UTF-16 text, with or without its byte-order mark
  NotText,  // a NUL byte, which no text file holds
};

struct FileProblem {
  FileRefusal reason = FileRefusal::None;
  qint64 size = 0;   // TooLarge: the bytes the file holds (at least)
  qint64 limit = 0;  // TooLarge: the most that is read
  QString system;    // System: the system's words, as it gives them
  qint64 at = 0;     // NotText: the offset of the first NUL byte
  int code = 0;      // System: the system's error number, when known
};

// Thrown where a file that must be read was not; what() holds English
// words for the log, the problem lets the window say why in its language.
class FileRefused : public std::runtime_error {
 public:
  FileRefused(const std::string& what, FileProblem problem)
      : std::runtime_error(what), problem_(std::move(problem)) {}
  const FileProblem& problem() const { return problem_; }

 private:
  FileProblem problem_;
};

// Whether path names a regular file of at most maxBytes (a symbolic link is
// followed), without opening it.
FileOpen CheckRegularFile(const QString& path, qint64 maxBytes, FileProblem* problem);

// Opens path for reading when it is a regular file of at most maxBytes. The
// file is opened without waiting and checked again once open, so a FIFO put
// in its place meanwhile is refused as well.
FileOpen OpenRegularFile(QFile& file, const QString& path, qint64 maxBytes, FileProblem* problem);

// OpenRegularFile, then the whole file; never more than maxBytes, also when
// the file grows while it is read.
FileOpen ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, FileProblem* problem);

// Why the bytes of a file cannot be UTF-8 text (empty, UTF-16, binary);
// reason None when they can. A byte-order mark of UTF-8 is text.
FileProblem TextFileProblem(const QByteArray& bytes);

// The same with the English words of the problem, for callers that only log
// it, are in app/WindowTexts.h: the words are the window's.
