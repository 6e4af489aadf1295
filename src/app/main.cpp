#include "app/EscApplication.h"
#include "app/TfrmInterface.h"
#include "device/HidapiBackend.h"
#include "device/UdevWatcher.h"

int main(int argc, char** argv) {
  EscApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("escdesk"));
  HidapiBackend hid;
  // Where no udev monitor can be had (containers, no netlink), compare the
  // HID enumeration once a second instead.
  UdevWatcher udev;
  PollingWatcher polling(hid);
  WindowEnv env;
  env.dataDir = QCoreApplication::applicationDirPath();
  env.hid = &hid;
  env.watcher = udev.start() ? static_cast<DeviceWatcher*>(&udev) : static_cast<DeviceWatcher*>(&polling);
  TfrmInterface window(env);
  window.show();
  return app.exec();
}
