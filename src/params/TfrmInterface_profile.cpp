// Loading the device profile into the window, on the main thread or on the
// worker, and the hand-over between the two.
#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include "app/Clock.h"
#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "params/MyThread.h"
#include "params/Profile.h"

bool TfrmInterface::ChineseChosen() const {
  return Chinese1 && Chinese1->isChecked();
}

void TfrmInterface::LoadDeviceProfile(const QString& section) {
  // A running worker writes the same profile fields: let it finish first.
  WaitForProfileThread();
  if (!section.isEmpty()) Session.ControllerName = section;
  LoadProfileFor(section, Session.ControllerName, Session.HardwareVersion, Session.FirmwareVersion);
}

void TfrmInterface::LoadProfileFor(const QString& section, const QString& controller, const QString& hardware,
                                   const QString& firmware) {
  static const IniFile kEmpty;
  const IniFile& ini = LangIni ? *LangIni : kEmpty;
  const ProfileSections sections = ChooseProfileSections(ini, section, controller, hardware, firmware);
  // Read into a copy (slots past the counts keep what they held), so the
  // session's profile changes in one step.
  Profile p = Session.Profile;
  ReadProfile(ini, sections, p);

  // The page icons are widgets: they are set on the main thread only.
  RunOnMainThread([this, &p] {
    LoadImageFile(tabImage1, p.aboutIcon);
    LoadImageFile(tabImage8, p.firmwareIcon);
    LoadImageFile(tabImage9, p.dataIcon);
    LoadImageFile(tabImage10, p.calcIcon);
  });
  Session.Profile = std::move(p);
}

void TfrmInterface::ThreadLoadProfile(const QString& controller, const QString& hardware,
                                      const QString& firmware) {
  LoadProfileFor(QString(), controller, hardware, firmware);
  // Every profile write above happens before a main thread that reads the
  // flag with acquire ordering sees it set.
  Session.ProfileLoaded.store(true, std::memory_order_release);
}

MyThread* TfrmInterface::NewProfileWorker(bool createSuspended) {
  // The identity is taken on the main thread, which may clear it while the
  // worker still reads it. The window waits for its worker before it goes.
  return new MyThread(
      [this, controller = Session.ControllerName, hardware = Session.HardwareVersion,
       firmware = Session.FirmwareVersion] { ThreadLoadProfile(controller, hardware, firmware); },
      createSuspended);
}

bool TfrmInterface::ProfileReady() {
  ServeMainThreadCalls();
  return Session.ProfileLoaded.load(std::memory_order_acquire);
}

void TfrmInterface::WaitForProfileThread() {
  QPointer<MyThread> worker = ProfileThread;
  if (!worker) return;
  worker->requestInterruption();
  Clock& clock = PollClockForUi();
  // Pump while waiting: the worker may be waiting for its icon call, which
  // only this thread can run.
  while (worker && !worker->isFinished()) {
    ServeMainThreadCalls();
    clock.pump();
    if (worker) worker->wait(2);
  }
  // A nested wait (from the pumped events) may have freed it already.
  if (worker) {
    if (ProfileThread == worker) ProfileThread = nullptr;
    delete worker.data();
  }
}
