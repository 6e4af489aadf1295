#pragma once
// The HID access layer the adapter code talks to. The program runs it on
// hidapi (hidraw); tests run it on the simulated device. Buffers carry the
// report id in byte 0, as hidapi's do.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct HidDeviceInfo {
  std::string path;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  QString product;
  int outputReportLength = 0;  // report id included
  int inputReportLength = 0;   // report id included
};

class HidDevice {
 public:
  virtual ~HidDevice() = default;
  // Sends one output report; > 0 means sent, <= 0 a fault.
  virtual int writeTo(const uint8_t* data, size_t length, int timeoutMs) = 0;
  // Reads one input report into data (capacity length); returns the byte
  // count (report id in byte 0), 0 when nothing came in time, -1 on a fault.
  virtual int readTimeout(uint8_t* data, size_t length, int timeoutMs) = 0;
};

class HidApi {
 public:
  virtual ~HidApi() = default;
  virtual int init() = 0;
  virtual int exit() = 0;
  // Every HID device present, with its report lengths.
  virtual std::vector<HidDeviceInfo> enumerate() = 0;
  // nullptr when the path cannot be opened.
  virtual std::unique_ptr<HidDevice> openPath(const std::string& path) = 0;
};
