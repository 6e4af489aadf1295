#pragma once
// Pictures named in lang.ini, read as a picked file is (a regular file of a
// bounded size: a FIFO or a device under such a name would otherwise stall
// the language pass), and the start-up logo read on a thread of its own
// while the window is built.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <future>

struct PictureRead {
  QImage image;     // null: missing, refused or no picture
  QString problem;  // empty when the picture was read or the file is missing
};

// Safe on any thread. The image comes in the format a pixmap keeps, so
// making the pixmap copies nothing.
PictureRead ReadPictureFile(const QString& path);

// The pixmap of a read picture. Call on the GUI thread.
QPixmap PixmapOf(PictureRead&& read);

// One picture read ahead on another thread. Decoding the logo and making
// its full-colour copy is the largest single step of a start, and nothing
// else needs it before the window shows its first page.
class PictureAhead {
 public:
  PictureAhead() = default;
  PictureAhead(const PictureAhead&) = delete;
  PictureAhead& operator=(const PictureAhead&) = delete;
  // Waits for a read still running: the thread must not outlive the
  // window that started it.
  ~PictureAhead();

  void start(const QString& path);
  // The picture read ahead for path, waiting for it if need be; only
  // once. False when none was started for that path.
  bool take(const QString& path, PictureRead* read);

 private:
  QString path_;
  std::future<PictureRead> pending_;
};
