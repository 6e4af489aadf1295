// Pictures named in lang.ini: read from regular files only, kept in the
// format a pixmap uses so that the start-up logo, read on another thread,
// needs no copy on the window's, and taken once by the path it was read for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/PictureFile.h"

namespace {

class PictureFileTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(PictureFileTest, ReadsPicturesInThePixmapsFormatAndSaysWhyNot) {
  QImage opaque(5, 3, QImage::Format_Indexed8);
  opaque.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50)});
  opaque.fill(1);
  ASSERT_TRUE(opaque.save(path("palette.png"), "PNG"));
  QImage clear(4, 4, QImage::Format_ARGB32);
  clear.fill(qRgba(255, 0, 0, 128));
  ASSERT_TRUE(clear.save(path("alpha.png"), "PNG"));
  QFile text(path("notes.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("not a picture") > 0);
  text.close();
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.png")).constData(), 0600), 0);

  const struct {
    const char* name;
    QImage::Format format;  // Invalid: no picture
    QRgb corner;
    const char* problem;  // "" none, else a part of it
  } rows[] = {
      {"palette.png", QImage::Format_RGB32, qRgb(200, 100, 50), ""},
      {"alpha.png", QImage::Format_ARGB32_Premultiplied, qRgba(128, 0, 0, 128), ""},
      {"notes.png", QImage::Format_Invalid, 0, "no picture"},
      {"pipe.png", QImage::Format_Invalid, 0, "FIFO"},
      {"missing.png", QImage::Format_Invalid, 0, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    PictureRead read = ReadPictureFile(path(r.name));
    EXPECT_EQ(read.image.format(), r.format);
    if (*r.problem)
      EXPECT_TRUE(read.problem.contains(QLatin1String(r.problem))) << qPrintable(read.problem);
    else
      EXPECT_TRUE(read.problem.isEmpty()) << qPrintable(read.problem);
    if (r.format == QImage::Format_Invalid) {
      EXPECT_TRUE(PixmapOf(std::move(read)).isNull());
      continue;
    }
    EXPECT_EQ(qUnpremultiply(read.image.pixel(0, 0)) >> 24, qAlpha(r.corner));
    const QImage shown = PixmapOf(std::move(read)).toImage();
    EXPECT_EQ(shown.format(), r.format);
    EXPECT_EQ(shown.pixel(0, 0), r.corner);
  }
}

// The picture read ahead is handed over once, and only for the path it was
// started for; another path is read where it is asked for.
TEST_F(PictureFileTest, APictureReadAheadIsTakenOnceForItsOwnPath) {
  QImage green(7, 2, QImage::Format_RGB32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(path("logo.png"), "PNG"));
  PictureRead read;
  {
    PictureAhead none;
    EXPECT_FALSE(none.take(path("logo.png"), &read));
  }
  PictureAhead ahead;
  ahead.start(path("logo.png"));
  EXPECT_FALSE(ahead.take(path("other.png"), &read));
  ASSERT_TRUE(ahead.take(path("logo.png"), &read));
  EXPECT_EQ(read.image.size(), QSize(7, 2));
  EXPECT_FALSE(ahead.take(path("logo.png"), &read));

  // Started and never taken: the window that started it may close first.
  PictureAhead abandoned;
  abandoned.start(path("logo.png"));
}

}  // namespace
