/*
 * Watches for HID devices arriving and leaving on Linux, and reports each through the arrived and
 * removed signals. UdevWatcher subscribes to hidraw events from a udev netlink monitor. A socket
 * notifier drains those events into signals that carry the device node path. PollingWatcher
 * re-enumerates through HidApi on a timer and compares each enumeration with the one before,
 * emitting the same signals with enumeration paths. Both report nothing until start() is called.
 */
#include "device/UdevWatcher.h"

#include <libudev.h>

#include <QSocketNotifier>

#include "device/HidApi.h"

UdevWatcher::UdevWatcher(QObject* parent) : DeviceWatcher(parent) {}

UdevWatcher::~UdevWatcher() {
  delete notifier_;
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
}

// This is a no-op once a monitor exists. If any setup step fails, the handles created so far are
// released and the pointers reset to null, so a later start() begins from scratch and the
// destructor frees nothing twice.
bool UdevWatcher::start() {
  if (monitor_) return true;
  udev_ = udev_new();
  if (!udev_) return false;
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    if (monitor_) udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    udev_unref(udev_);
    udev_ = nullptr;
    return false;
  }
  notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &UdevWatcher::onReadable);
  return true;
}

void UdevWatcher::onReadable() {
  // One activation may have several queued events, so the loop reads until the monitor returns
  // null. The action and node strings belong to dev, so they are copied before udev_device_unref
  // releases it.
  while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
    const char* action = udev_device_get_action(dev);
    const char* node = udev_device_get_devnode(dev);
    const QString path = node ? QString::fromLocal8Bit(node) : QString();
    const QByteArray a = action ? QByteArray(action) : QByteArray();
    udev_device_unref(dev);
    if (a == "add")
      emit arrived(path);
    else if (a == "remove")
      emit removed(path);
  }
}

PollingWatcher::PollingWatcher(HidApi& hid, QObject* parent, int intervalMs)
    : DeviceWatcher(parent), hid_(hid) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, &PollingWatcher::check);
}

// The first check only records the current devices as a baseline. Devices already present never
// produce arrived.
bool PollingWatcher::start() {
  check();
  timer_.start();
  return true;
}

void PollingWatcher::check() {
  QSet<QString> now;
  for (const HidDeviceInfo& d : hid_.enumerate()) now.insert(QString::fromStdString(d.path));
  // Removals are emitted before arrivals. A path that disappears and reappears between two ticks
  // produces neither signal.
  if (primed_) {
    for (const QString& p : known_)
      if (!now.contains(p)) emit removed(p);
    for (const QString& p : now)
      if (!known_.contains(p)) emit arrived(p);
  }
  known_ = now;
  primed_ = true;
}
