/*
 * Building a main window makes the global frmInterface point at it.
 */
#include <gtest/gtest.h>

#include "app/TfrmInterface.h"

TEST(Smoke, WindowConstructs) {
  WindowEnv env;
  TfrmInterface w(env);
  EXPECT_EQ(frmInterface, &w);
}
