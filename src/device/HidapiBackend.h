#pragma once
// The HID layer on hidapi's hidraw backend. hidapi does not tell report
// lengths, so they come from the device's report descriptor in sysfs.
#include "device/HidApi.h"

class HidapiBackend : public HidApi {
 public:
  HidapiBackend();
  ~HidapiBackend() override;
  int init() override;
  int exit() override;
  std::vector<HidDeviceInfo> enumerate() override;
  std::unique_ptr<HidDevice> openPath(const std::string& path) override;

 private:
  bool initialised_ = false;
};

// The sysfs report descriptor of a hidraw node ("/dev/hidrawN"); empty when
// it cannot be read.
std::vector<uint8_t> ReadHidrawReportDescriptor(const std::string& devnode);
