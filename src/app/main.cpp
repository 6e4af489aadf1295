#include "app/EscApplication.h"
#include "app/Prompts.h"
#include "app/TfrmInterface.h"
#include "device/HidapiBackend.h"
#include "device/UdevWatcher.h"

int main(int argc, char** argv) {
  EscApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("escdesk"));
  int result = 0;
  // A failure while the window is made or run is shown like one that escapes
  // an event handler, instead of aborting the process.
  EscApplication::deliverGuarded(
      [&] {
        HidapiBackend hid;
        // Where no udev monitor can be had (containers, no netlink), compare
        // the HID enumeration once a second instead.
        UdevWatcher udev;
        PollingWatcher polling(hid);
        WindowEnv env;
        env.dataDir = QCoreApplication::applicationDirPath();
        env.hid = &hid;
        env.watcher =
            udev.start() ? static_cast<DeviceWatcher*>(&udev) : static_cast<DeviceWatcher*>(&polling);
        TfrmInterface window(env);
        window.show();
        result = app.exec();
        return true;
      },
      DefaultPrompts());
  return result;
}
