/*
 * Implements the HID layer on hidapi. enumerate and openPath read each hidraw node's report
 * descriptor from sysfs to learn report lengths and whether reports are numbered. The opened
 * device reshapes every read so that byte 0 holds a report id. init and exit are paired through
 * initialised_, so hid_exit runs only after a successful hid_init.
 */
#include "device/HidapiBackend.h"

#include <hidapi/hidapi.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "device/ReportDescriptor.h"

namespace {

class HidapiDevice : public HidDevice {
 public:
  HidapiDevice(hid_device* h, int inputLength, bool numbered)
      : handle_(h), inputLength_(inputLength), numbered_(numbered) {}
  ~HidapiDevice() override { hid_close(handle_); }

  int writeTo(const uint8_t* data, size_t length, int /*timeoutMs*/) override {
    // hidraw writes do not time out; the adapter takes a report at once.
    const int n = hid_write(handle_, data, length);
    return n < 0 ? -1 : n;
  }

  int readTimeout(uint8_t* data, size_t length, int timeoutMs) override {
    if (length == 0) return 0;
    // Zeroing first matters because callers read bytes past the returned count and expect zeros
    // there.
    std::memset(data, 0, length);
    // Unnumbered reports come without the id byte; the callers expect byte 0
    // to be the report id, so such reports are read one byte further on.
    uint8_t* into = numbered_ ? data : data + 1;
    const size_t room = numbered_ ? length : length - 1;
    const int n = hid_read_timeout(handle_, into, room, timeoutMs);
    if (n < 0) return -1;
    if (n == 0) return 0;
    // Whole reports as the adapter declares them, zero-padded.
    const int got = numbered_ ? n : n + 1;
    // Example: a numbered 9-byte read with inputLength_ 25 returns 25, the padding zero, and the
    // result never exceeds length.
    return std::min(static_cast<int>(length), std::max(got, inputLength_));
  }

 private:
  hid_device* handle_;
  int inputLength_;
  bool numbered_;
};

ReportLengths LengthsOf(const std::string& path) {
  return ParseReportLengths(ReadHidrawReportDescriptor(path));
}

}  // namespace

std::vector<uint8_t> ReadHidrawReportDescriptor(const std::string& devnode) {
  // Only the node's file name is used, so "/dev/hidraw3" becomes "hidraw3"; names not starting
  // with "hidraw" give an empty descriptor.
  const QString node = QFileInfo(QString::fromStdString(devnode)).fileName();
  if (!node.startsWith(QLatin1String("hidraw"))) return {};
  QFile f(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
  if (!f.open(QIODevice::ReadOnly)) return {};
  // At most 4096 bytes of the descriptor are read.
  const QByteArray bytes = f.read(4096);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

HidapiBackend::HidapiBackend() {
  init();
}
HidapiBackend::~HidapiBackend() {
  exit();
}

int HidapiBackend::init() {
  const int r = hid_init();
  initialised_ = r == 0;
  return r;
}

int HidapiBackend::exit() {
  if (!initialised_) return 0;
  initialised_ = false;
  return hid_exit();
}

std::vector<HidDeviceInfo> HidapiBackend::enumerate() {
  std::vector<HidDeviceInfo> out;
  hid_device_info* list = hid_enumerate(0, 0);
  for (hid_device_info* d = list; d; d = d->next) {
    HidDeviceInfo info;
    // A missing path becomes empty text, which gives an empty descriptor below.
    info.path = d->path ? d->path : "";
    info.vendorId = d->vendor_id;
    info.productId = d->product_id;
    if (d->product_string) info.product = QString::fromWCharArray(d->product_string);
    const ReportLengths lengths = EffectiveReportLengths(LengthsOf(info.path));
    info.inputReportLength = lengths.input;
    info.outputReportLength = lengths.output;
    out.push_back(std::move(info));
  }
  hid_free_enumeration(list);
  return out;
}

std::unique_ptr<HidDevice> HidapiBackend::openPath(const std::string& path) {
  hid_device* h = hid_open_path(path.c_str());
  if (!h) return nullptr;
  const ReportLengths parsed = LengthsOf(path);
  const ReportLengths lengths = EffectiveReportLengths(parsed);
  // Without a readable descriptor the adapter's numbered reports are assumed.
  const bool numbered = parsed.input == 0 && parsed.output == 0 ? true : parsed.numbered;
  return std::make_unique<HidapiDevice>(h, lengths.input, numbered);
}
