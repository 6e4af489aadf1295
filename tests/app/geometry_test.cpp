// Positions and sizes from lang.ini are brought into the window's range
// before the layout code adds them up.
#include "app/Geometry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <climits>
#include <memory>

#include "app/TfrmInterface.h"
#include "sim/ScriptedPrompts.h"

TEST(Geometry, ValuesAreKeptWithinTheArea) {
  const QSize area(762, 621);
  struct Row {
    int x, y, w, h;
    QRect want;
  };
  const Row rows[] = {
      {16, 16, 589, 427, QRect(16, 16, 589, 427)},        // the defaults stay
      {-100, -50, 762, 621, QRect(-100, -50, 762, 621)},  // partly outside: as written
      {99999999, 16, INT_MAX, 427, QRect(762, 16, 762, 427)},
      {INT_MIN, INT_MAX, -5, INT_MIN, QRect(-762, 621, 0, 0)},
  };
  for (const Row& r : rows) {
    const QRect got = GeometryWithin(r.x, r.y, r.w, r.h, area);
    EXPECT_EQ(got, r.want) << r.x << " " << r.y << " " << r.w << " " << r.h;
  }
}

// Start-up with such values: the about picture lands inside the range, and
// the sanitizer build sees no overflow in the layout code.
TEST(Geometry, OddAboutPictureValuesAtStartUp) {
  QTemporaryDir dir;
  ScriptedPrompts prompts;
  QFile f(dir.filePath("lang.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "[common]\r\naboutimage_x=99999999\r\naboutimage_y=-2147483648\r\n"
      "aboutimage_w=2147483647\r\naboutimage_h=2147483647\r\nautoupdate=0\r\n");
  f.close();
  WindowEnv env;
  env.dataDir = dir.path();
  env.prompts = &prompts;
  auto w = std::make_unique<TfrmInterface>(env);
  EXPECT_EQ(w->imgLogo->geometry(), QRect(762, -621, 762, 621));
  w->show();
  w->imgLogo->update();
  EXPECT_FALSE(w->grab().isNull());
}
