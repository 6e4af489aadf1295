// Firmware upgrade figures.
//  1. A 64 KiB + 64 KiB package upgraded against the simulated device in
//     real time, each report taking 1 ms on its way in either direction:
//     the measured time, the protocol floor (the waits the upgrade itself
//     prescribes plus 1 ms per report) and their ratio.
//  2. Host time to prepare a 1 MiB package (decrypt, digests, CR LF
//     removal, hex) against libtomcrypt's EAX decryption of the same bytes
//     alone.
// Prints figures; never passes or fails on time.
#include <tomcrypt.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "app/Clock.h"
#include "app/IniFile.h"
#include "app/Utils.h"
#include "device/BlockTransfer.h"
#include "device/FirmwarePackage.h"
#include "device/FirmwareUpgrade.h"
#include "device/Frames.h"
#include "device/Link.h"
#include "sim/PackageBuilder.h"
#include "sim/ParamDbBuilder.h"
#include "sim/Personas.h"
#include "sim/SimFirmware.h"

namespace {

// The real clock, adding up the waits the program asks for.
class CountingClock : public Clock {
 public:
  uint64_t tickMs() const override { return steady_.tickMs(); }
  void waitMs(unsigned ms) override {
    waited += ms;
    QElapsedTimer t;
    t.start();
    steady_.waitMs(ms);
    waitedReally += static_cast<double>(t.nsecsElapsed()) / 1e6;
  }
  void pump() override { steady_.pump(); }
  uint64_t waited = 0;
  double waitedReally = 0;

 private:
  SteadyClock steady_;
};

// Sleeps, then spins the last stretch: the simulated reports must take
// their 1 ms and not a scheduler's slice more, or the figure would measure
// the machine instead of the upgrade.
void PreciseSleepUs(int us) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
  if (us > 300) std::this_thread::sleep_for(std::chrono::microseconds(us - 300));
  while (std::chrono::steady_clock::now() < end) {
  }
}

// The simulated device in real time: its virtual clock follows the wall
// clock, every write takes 1 ms and its answers come 1 ms after the request.
class RealTimeDevice : public HidDevice {
 public:
  RealTimeDevice(SimDevice& device, VirtualClock& clock) : device_(device), clock_(clock) {
    base_ = clock_.tickMs();
    wall_.start();
  }
  int writeTo(const uint8_t* data, size_t length, int) override {
    QElapsedTimer t;
    t.start();
    PreciseSleepUs(1000);
    sync();
    ++reports;
    const int n = device_.writeReport(data, length);
    inDevice += static_cast<double>(t.nsecsElapsed()) / 1e6;
    return n;
  }
  int readTimeout(uint8_t* data, size_t length, int timeoutMs) override {
    QElapsedTimer t;
    t.start();
    for (;;) {
      sync();
      const int n = device_.readReport(data, length, 0);
      if (n != 0) {
        if (n > 0) ++reports;
        inDevice += static_cast<double>(t.nsecsElapsed()) / 1e6;
        return n;
      }
      if (t.elapsed() >= timeoutMs) {
        inDevice += static_cast<double>(t.nsecsElapsed()) / 1e6;
        return 0;
      }
      PreciseSleepUs(20);
    }
  }
  int reports = 0;
  double inDevice = 0;  // ms spent in writes and reads

 private:
  void sync() { clock_.advanceTo(base_ + static_cast<uint64_t>(wall_.nsecsElapsed() / 1000000)); }
  SimDevice& device_;
  VirtualClock& clock_;
  uint64_t base_ = 0;
  QElapsedTimer wall_;
};

PackageKeyMaterial Material() {
  PackageKeyMaterial m;
  m.keyDefault = QByteArray::fromHex("5c1e9a0473b2d86f01ee4b97a3c52d18f6097e2b4ad3c1508e7f26b9d40a13c7");
  m.nonceDefault = QByteArray::fromHex("e3b7014c9f2a5d68b1c4073e9a56f2d10b8e4c7a3f6d2951c0a7e84b3d19f56e");
  m.nonceText = "benchmark";
  m.maskArrangement = "id0,id1,id2,id3,id4,id5,id6,id7,id8,id9,id10,id11,id12,id13,id14,id15";
  return m;
}

firmware::PackageKeys Keys(const PackageKeyMaterial& m) {
  IniFile ini;
  ini.loadFromBytes("[common]\r\npackage_key_default=" + m.keyDefault.toHex() + "\r\npackage_nonce_default=" +
                    m.nonceDefault.toHex() + "\r\npackage_nonce_text=" + m.nonceText + "\r\ndevice_mask=" +
                    m.maskArrangement.toLatin1() + "\r\n");
  return *firmware::ReadPackageKeys(ini);
}

void TransferFigures(QTextStream& out, int kib) {
  const PackageKeyMaterial material = Material();
  QTemporaryDir dir;
  const QByteArray image1 = TestImage(kib * 1024, 1), image2 = TestImage(kib * 1024, 2);
  ParamDbBuilder db;
  db.software("BOAT_ESC", "BT-200", "1.6", QString(),
              PackageBuilder(image1, image2).crlfEvery(32).build(material, "1.6"));
  const QString path = db.write(dir.path(), "bench");

  VirtualClock deviceClock;
  SimHidApi api(deviceClock);
  SimDevice& sim = api.addAdapter("/bench/hidraw0");
  Persona persona(PersonaKind::Standard);
  persona.attach(sim);
  SimFirmware stages(deviceClock, persona);
  stages.attach(sim);
  stages.silenceMs = 1000;  // shorter than the post-delay, as a device should be

  CountingClock clock;
  LinkState state;
  auto realTime = std::make_unique<RealTimeDevice>(sim, deviceClock);
  RealTimeDevice* device = realTime.get();
  state.device = std::move(realTime);
  state.busy = true;
  state.deviceIdentified = true;
  state.controllerName = "BOAT_ESC";
  Link link(state.context(clock));
  BlockTransfer transfer(link);

  FirmwareUpgradeUi ui;
  ui.confirmDevice = [&] {
    std::vector<uint8_t> buffer(frames::kReceiveBuffer);
    return transfer.ReceiveBlock(frames::CmdIdentify, buffer.data(), false) ? QString() : QStringLiteral("x");
  };
  FirmwareUpgradeRequest request;
  request.databaseFile = path;
  request.controller = "BOAT_ESC";
  request.hardware = "BT-200";
  request.controllerBytes = "BOAT_ESC";
  request.hardwareBytes = "BT-200";
  request.version = "1.6";
  request.channelLabel = "0";
  request.keys = Keys(material);

  QElapsedTimer t;
  t.start();
  const QString error = FirmwareUpgrade(link, transfer, ui).Run(request);
  const double measured = static_cast<double>(t.nsecsElapsed()) / 1e6;
  const double floor = static_cast<double>(clock.waited) + device->reports;
  const bool same = stages.images1.size() == 1 && stages.images1[0] == image1 && stages.images2.size() == 1 &&
                    stages.images2[0] == image2;
  out << "upgrade " << kib << " KiB + " << kib << " KiB, 1 ms per report each way\n";
  out << "  result            " << (error.isEmpty() ? QStringLiteral("ok") : error)
      << (same ? "" : " (images differ!)") << "\n";
  out << "  reports           " << device->reports << "\n";
  out << "  prescribed waits  " << clock.waited << " ms (took " << QString::number(clock.waitedReally, 'f', 0)
      << " ms)\n";
  out << "  in the link       " << QString::number(device->inDevice, 'f', 0) << " ms\n";
  out << "  protocol floor    " << QString::number(floor, 'f', 0) << " ms\n";
  out << "  measured          " << QString::number(measured, 'f', 0) << " ms\n";
  out << "  ratio             " << QString::number(measured / floor, 'f', 3) << " (goal <= 1.05)\n";
}

void PrepareFigures(QTextStream& out) {
  const PackageKeyMaterial material = Material();
  const firmware::PackageKeys keys = Keys(material);
  // Two images of 240 KiB with CR LF every 32 bytes: about 1 MiB of package.
  const QByteArray package =
      PackageBuilder(TestImage(240 * 1024, 3), TestImage(240 * 1024, 4)).crlfEvery(32).build(material, "1.6");
  const QByteArray keyText = firmware::PackageKeyText(package.size(), "1.6");
  const auto* in = reinterpret_cast<const uint8_t*>(package.constData());
  const auto n = static_cast<unsigned long>(package.size());

  std::vector<double> prepare, decrypt;
  for (int round = 0; round < 15; ++round) {
    QByteArray plain(package.size(), '\0');
    QElapsedTimer t;
    t.start();
    firmware::EaxDecryptBuffer(aes_desc, keys, keyText, keys.nonceText, in, reinterpret_cast<uint8_t*>(plain.data()),
                               n);
    decrypt.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);

    QByteArray plain2(package.size(), '\0');
    t.restart();
    firmware::DecryptPackage(keys, keyText, in, n, reinterpret_cast<uint8_t*>(plain2.data()));
    const firmware::DecodedPackage decoded = firmware::DecodePlainPackage(plain2, [] {});
    prepare.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    if (!decoded.error.isEmpty()) out << "  decode failed: " << decoded.error << "\n";
  }
  // Where the time goes, on the decrypted bytes.
  {
    QByteArray plain(package.size(), '\0');
    firmware::DecryptPackage(keys, keyText, in, n, reinterpret_cast<uint8_t*>(plain.data()));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 15; ++i) firmware::HashHex(reinterpret_cast<const uint8_t*>(plain.constData()), n);
    const double digest = static_cast<double>(t.nsecsElapsed()) / 15e6;
    double crlf = 0, hex = 0;
    for (int i = 0; i < 15; ++i) {
      QByteArray text = plain.mid(8, plain.size() / 2);
      t.restart();
      firmware::RemoveCrLf(text);
      crlf += static_cast<double>(t.nsecsElapsed()) / 15e6;
      QByteArray image(text.size() / 2, '\0');
      t.restart();
      HexToBytes(text.constData(), reinterpret_cast<uint8_t*>(image.data()), static_cast<size_t>(image.size()));
      hex += static_cast<double>(t.nsecsElapsed()) / 15e6;
    }
    out << "  digest of all     " << QString::number(digest, 'f', 2) << " ms\n";
    out << "  CR LF, half       " << QString::number(crlf, 'f', 2) << " ms\n";
    out << "  hex, half         " << QString::number(hex, 'f', 2) << " ms\n";
  }
  std::sort(prepare.begin(), prepare.end());
  std::sort(decrypt.begin(), decrypt.end());
  const double p = prepare[prepare.size() / 2], d = decrypt[decrypt.size() / 2];
  out << "prepare a " << QString::number(package.size() / 1048576.0, 'f', 2) << " MiB package (median of 15)\n";
  out << "  EAX decrypt alone " << QString::number(d, 'f', 2) << " ms\n";
  out << "  whole preparation " << QString::number(p, 'f', 2) << " ms\n";
  out << "  ratio             " << QString::number(p / d, 'f', 3) << " (goal <= 1.5)\n";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  PrepareFigures(out);
  out.flush();
  // --kib N: images of N KiB instead of 64 (a quicker look).
  const QStringList args = app.arguments();
  const int at = static_cast<int>(args.indexOf(QStringLiteral("--kib")));
  const int kib = at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : 64;
  if (!args.contains(QStringLiteral("--prepare-only"))) TransferFigures(out, kib > 0 ? kib : 64);
  return 0;
}
