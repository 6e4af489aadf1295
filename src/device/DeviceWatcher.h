#pragma once
// Tells the window when a HID device arrives or leaves. The program watches
// udev (or, where no monitor can be made, compares enumerations once a
// second); tests fire the signals themselves.
#include <QObject>
#include <QString>

class DeviceWatcher : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~DeviceWatcher() override = default;
  // Begins watching; false when this watcher cannot run here.
  virtual bool start() = 0;

 signals:
  // path is the device path the HID layer enumerates (e.g. /dev/hidraw3).
  void arrived(const QString& path);
  void removed(const QString& path);
};
