#pragma once
// Device arrival and removal on Linux: a udev monitor on the hidraw
// subsystem, or, where none can be created, a once-a-second comparison of
// the HID enumeration.
#include <QSet>
#include <QTimer>

#include "device/DeviceWatcher.h"

class HidApi;
class QSocketNotifier;
struct udev;
struct udev_monitor;

class UdevWatcher : public DeviceWatcher {
  Q_OBJECT
 public:
  explicit UdevWatcher(QObject* parent = nullptr);
  ~UdevWatcher() override;
  bool start() override;

 private:
  void onReadable();
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
};

class PollingWatcher : public DeviceWatcher {
  Q_OBJECT
 public:
  explicit PollingWatcher(HidApi& hid, QObject* parent = nullptr, int intervalMs = 1000);
  bool start() override;
  // One comparison with the previous enumeration (the timer runs this).
  void check();

 private:
  HidApi& hid_;
  QTimer timer_;
  QSet<QString> known_;
  bool primed_ = false;
};
