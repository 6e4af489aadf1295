#pragma once
// The ground of the window tests that talk to a device: a temporary data
// folder, the virtual clock, the simulated HID layer with its watcher,
// scripted prompts, and simulated adapters with a persona behind them.
// Header only: the test binaries define ESCDESK_DATA_DIR, this library not.
#include <gtest/gtest.h>

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>

#include "app/TfrmInterface.h"
#include "sim/Personas.h"
#include "sim/ScriptedPrompts.h"
#include "sim/SimDevice.h"
#include "sim/VirtualClock.h"

template <typename P = Persona>
class PersonaWindowTest : public ::testing::Test {
 protected:
  // Pulls the adapter plugged last (if any) and plugs a new one with a
  // persona of the kind behind it.
  void plugPersona(PersonaKind kind) {
    unplugLast();
    path = "/dev/hidraw" + std::to_string(++adapters);
    persona = std::make_unique<P>(kind);
    dev = &api.addAdapter(path);
    persona->attach(*dev);
  }
  void unplugLast() {
    if (!path.empty()) api.unplug(path);
  }

  // Puts a fresh copy of the shipped lang.ini in the folder (the window's
  // teardown saves it), with extraProfile appended as a further section,
  // and the shipped version file when the folder has none (the start-up
  // reports a missing one).
  bool copyShippedLang(const QByteArray& extraProfile = QByteArray()) {
    if (!QFile::exists(dir.filePath("version_control.xml")))
      QFile::copy(QStringLiteral(ESCDESK_DATA_DIR "/version_control.xml"),
                  dir.filePath("version_control.xml"));
    QFile::remove(dir.filePath("lang.ini"));
    if (!QFile::copy(QStringLiteral(ESCDESK_DATA_DIR "/lang.ini"), dir.filePath("lang.ini"))) return false;
    if (extraProfile.isEmpty()) return true;
    QFile f(dir.filePath("lang.ini"));
    if (!f.open(QIODevice::Append)) return false;
    f.write("\r\n" + extraProfile);
    return true;
  }

  // What openWindow does beyond making the window against env() and
  // stopping its poll timer (the test ticks).
  struct OpenSteps {
    QByteArray extraProfile{};   // a further lang.ini section (copyShippedLang)
    bool freshLang = true;       // false: the fixture has written lang.ini itself
    bool keepTimer = false;      // the poll timer left running
    bool withWatcher = false;    // the watcher handed to the window, which registers for notices
    Prompts* prompts = nullptr;  // other prompts than the scripted ones
    HidApi* hid = nullptr;       // another HID layer than the fixture's
    void (TfrmInterface::*menuClick)() = nullptr;  // a device-kind entry chosen first
    QAction* TfrmInterface::*language = nullptr;   // a language entry triggered
    bool show = false;  // shown (the print takes its pictures from the shown window)
  };
  // Makes the window against this folder, the simulated HID layer and the
  // virtual clock, as steps say. Call it through ASSERT_NO_FATAL_FAILURE.
  void openWindow() { openWindow(OpenSteps()); }
  void openWindow(const OpenSteps& steps) {
    if (steps.freshLang) {
      ASSERT_TRUE(copyShippedLang(steps.extraProfile));
    }
    WindowEnv e = env();
    if (steps.prompts) e.prompts = steps.prompts;
    if (steps.hid) e.hid = steps.hid;
    if (steps.withWatcher) e.watcher = &watcher;
    w = std::make_unique<TfrmInterface>(e);
    if (!steps.keepTimer) w->Timer1->stop();
    if (steps.withWatcher && !w->NotifyRegistered) w->RegisterDevice();
    if (steps.menuClick) (w.get()->*steps.menuClick)();
    if (steps.language) (w.get()->*steps.language)->trigger();
    if (steps.show) w->show();
  }
  // The plugged adapter arrives and is listed.
  void arrive() {
    w->HidCtlDeviceArrival();
    ASSERT_EQ(w->DevListBox->count(), 1);
  }
  // The plugged adapter arrives and one tick identifies the device behind it.
  void identify() {
    w->HidCtlDeviceArrival();
    w->Timer1Timer();
    ASSERT_TRUE(w->Session.DeviceIdentified);
  }

  // Runs what the window posted to itself (a page rebuild held back while
  // a handler was waiting), as its event loop would once the handler returned.
  void settle() {
    if (w) QCoreApplication::sendPostedEvents(w.get(), QEvent::MetaCall);
  }

  // What the window runs against: this folder, HID layer, clock and prompts
  // (no watcher).
  WindowEnv env() {
    WindowEnv e;
    e.dataDir = dir.path();
    e.hid = &api;
    e.clock = &scoped.clock;
    e.prompts = &prompts;
    return e;
  }

  // Destroyed in reverse: the window first, the clock's installation last.
  QTemporaryDir dir;
  ScopedVirtualClock scoped;
  SimHidApi api{scoped.clock};
  SimWatcher watcher;
  ScriptedPrompts prompts;
  std::unique_ptr<P> persona;
  SimDevice* dev = nullptr;
  std::unique_ptr<TfrmInterface> w;
  std::string path;
  int adapters = 0;
};
