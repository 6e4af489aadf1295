#include "app/PictureFile.h"

#include <QBuffer>
#include <QImageReader>
#include <system_error>

#include "app/RegularFile.h"
#include "app/WindowTexts.h"

PictureRead ReadPictureFile(const QString& path) {
  PictureRead read;
  QByteArray bytes;
  switch (ReadRegularFile(path, kPickedFileMaxBytes, &bytes, &read.problem)) {
    case FileOpen::Missing:
      read.problem.clear();
      return read;
    case FileOpen::Refused:
      return read;
    case FileOpen::Opened:
      break;
  }
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  if (!reader.read(&read.image)) {
    read.problem = QStringLiteral("it is no picture");
    return read;
  }
  // What a pixmap would turn it into, done here so that it is done on the
  // reading thread.
  read.image.convertTo(read.image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
  return read;
}

QPixmap PixmapOf(PictureRead&& read) {
  if (read.image.isNull()) return {};
  // Kept with its alpha channel even where every pixel is opaque: finding
  // that out would mean a pass over the picture and another copy.
  return QPixmap::fromImage(std::move(read.image), Qt::NoOpaqueDetection);
}

PictureAhead::~PictureAhead() {
  if (pending_.valid()) pending_.wait();
}

void PictureAhead::start(const QString& path) {
  if (pending_.valid()) pending_.wait();
  path_ = path;
  try {
    pending_ = std::async(std::launch::async, [path] { return ReadPictureFile(path); });
  } catch (const std::system_error&) {
    // No thread to be had: the picture is read when it is needed.
  }
}

bool PictureAhead::take(const QString& path, PictureRead* read) {
  if (!pending_.valid() || path != path_) return false;
  *read = pending_.get();
  return true;
}
