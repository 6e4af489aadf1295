#pragma once
// The main window in a temporary folder with scripted prompts, for the
// pages that need no device (recorder and calculators).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "sim/ScriptedPrompts.h"

class ToolWindowTest : public ::testing::Test {
 protected:
  // Writes lang.ini before the window opens; without it every text and
  // calculator field takes its built-in default.
  void writeLang(const QByteArray& text) {
    QFile f(dir.filePath("lang.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  void open() {
    WindowEnv env;
    env.dataDir = dir.path();
    env.prompts = &prompts;
    w = std::make_unique<TfrmInterface>(env);
  }

  QTemporaryDir dir;
  ScriptedPrompts prompts;
  std::unique_ptr<TfrmInterface> w;
};
