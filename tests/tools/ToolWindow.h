#pragma once
// The main window in a temporary folder with scripted prompts, for the
// pages that need no device (recorder and calculators).
#include <gtest/gtest.h>

#include <QFile>

#include "app/NavList.h"
#include "sim/PersonaWindow.h"

class ToolWindowTest : public PersonaWindowTest<> {
 protected:
  // Writes lang.ini before the window opens; without it every text and
  // calculator field takes its built-in default.
  void writeLang(const QByteArray& text) {
    QFile f(dir.filePath("lang.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // On the lang.ini written above, if any, with the poll timer running.
  void open() { openWindow({.freshLang = false, .keepTimer = true}); }
};
