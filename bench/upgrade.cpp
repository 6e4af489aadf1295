// Firmware upgrade figures.
//  1. A 64 KiB + 64 KiB package upgraded against the simulated device in
//     real time, each report taking 1 ms on its way in either direction,
//     with the progress dialog shown and advanced as the window does it.
//     The floor comes from the protocol: for two parts of N bytes the
//     upgrade waits 50 ms before its first handshake, 10 ms before each of
//     the 2 (N/16 + 1) chunks and 2500 ms after each part, and exchanges a
//     known number of reports, each costing 1 ms. The waits the program
//     asked for and the reports it exchanged are printed beside the
//     protocol's; a difference, a failed upgrade or images that reached the
//     device changed end the bench with a non-zero exit. Median and worst of
//     five runs of measured / floor; the goal is at most 1.05.
//  2. Host time to prepare a 1 MiB package (decrypt, digests, CR LF
//     removal, hex) against libtomcrypt's EAX decryption of the same bytes
//     alone.
// Never fails on time.
#include <tomcrypt.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchSupport.h"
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
    HoldUs(1000);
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
      HoldUs(20);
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

// What the protocol prescribes for an upgrade with two parts of n bytes.
struct UpgradeFloor {
  uint64_t waitsMs = 0;
  int reports = 0;
};
UpgradeFloor ProtocolFloor(int n) {
  const int chunks = n / 16 + 1;  // a block always ends with a short chunk
  constexpr int kIdentifyBytes = 80;
  UpgradeFloor f;
  f.waitsMs = 50 + 2ull * static_cast<uint64_t>(chunks) * 10 + 2 * 2500;
  // A handshake is the command and its acknowledgement: one before the
  // re-identification, one before each part and one between the parts. The
  // identification is its command and a chunk and its accept per chunk;
  // each part a chunk and its accept per chunk.
  f.reports = 4 * 2 + (1 + 2 * (kIdentifyBytes / 16 + 1)) + 2 * 2 * chunks;
  return f;
}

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
                    m.nonceDefault.toHex() + "\r\npackage_nonce_text=" + m.nonceText +
                    "\r\ndevice_mask=" + m.maskArrangement.toLatin1() + "\r\n");
  return *firmware::ReadPackageKeys(ini);
}

struct UpgradeRun {
  QString error;
  bool sameImages = false;
  uint64_t waitedMs = 0;
  double waitedReallyMs = 0;
  int reports = 0;
  double inLinkMs = 0;
  double measuredMs = 0;
  long paints = 0;
};

UpgradeRun UpgradeOnce(int kib) {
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
  state.session.DeviceHandle = std::move(realTime);
  state.session.Busy = true;
  state.session.DeviceIdentified = true;
  state.session.ControllerName = "BOAT_ESC";
  Link link(state.session, clock, state.hooks());
  BenchProgress progress;
  BlockTransfer transfer(link, &progress);

  FirmwareUpgradeUi ui;
  ui.confirmDevice = [&] {
    std::vector<uint8_t> buffer(frames::kReceiveBuffer);
    return transfer.ReceiveBlock(frames::CmdIdentify, buffer.data(), false) ? QString() : QStringLiteral("x");
  };
  ui.openProgress = [&progress](int maximum) { progress.open(maximum); };
  ui.closeProgress = [&progress] { progress.close(); };
  FirmwareUpgradeRequest request;
  request.databaseFile = path;
  request.controller = "BOAT_ESC";
  request.hardware = "BT-200";
  request.controllerBytes = "BOAT_ESC";
  request.hardwareBytes = "BT-200";
  request.version = "1.6";
  request.channelLabel = "0";
  request.keys = Keys(material);

  UpgradeRun r;
  QElapsedTimer t;
  t.start();
  r.error = FirmwareUpgrade(link, transfer, ui).Run(request);
  r.measuredMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
  r.sameImages = stages.images1.size() == 1 && stages.images1[0] == image1 && stages.images2.size() == 1 &&
                 stages.images2[0] == image2;
  r.waitedMs = clock.waitedMs;
  r.waitedReallyMs = clock.waitedReallyMs;
  r.reports = device->reports;
  r.inLinkMs = device->inDevice;
  r.paints = progress.paints;
  return r;
}

// Returns false when an upgrade went wrong or left the protocol.
bool TransferFigures(QTextStream& out, int kib, int runs) {
  const UpgradeFloor protocol = ProtocolFloor(kib * 1024);
  const double floorMs = static_cast<double>(protocol.waitsMs) + protocol.reports;
  out << "upgrade " << kib << " KiB + " << kib << " KiB, 1 ms per report each way, progress dialog shown, "
      << runs << " runs\n";
  out << "  protocol          waits " << protocol.waitsMs << " ms, " << protocol.reports << " reports, floor "
      << QString::number(floorMs, 'f', 0) << " ms\n";
  out.flush();
  bool right = true;
  std::vector<double> ratios;
  for (int i = 0; i < runs; ++i) {
    const UpgradeRun r = UpgradeOnce(kib);
    const double program = r.measuredMs - r.inLinkMs - static_cast<double>(r.waitedMs);
    const bool same = r.waitedMs == protocol.waitsMs && r.reports == protocol.reports;
    out << "  run " << i + 1 << "             " << (r.error.isEmpty() ? QStringLiteral("ok") : r.error)
        << (r.sameImages ? "" : " (images differ!)") << "; program asked for " << r.waitedMs
        << " ms of waits (took " << QString::number(r.waitedReallyMs, 'f', 0) << "), exchanged " << r.reports
        << " reports" << (same ? "" : " (NOT THE PROTOCOL'S)") << "\n";
    out << "                    measured " << QString::number(r.measuredMs, 'f', 0) << " ms: in the link "
        << QString::number(r.inLinkMs, 'f', 0) << ", program's own " << QString::number(program, 'f', 0)
        << " ms, " << r.paints << " progress paints; ratio "
        << QString::number(r.measuredMs / floorMs, 'f', 3) << "\n";
    out.flush();
    if (!r.error.isEmpty() || !r.sameImages || !same) right = false;
    ratios.push_back(r.measuredMs / floorMs);
  }
  std::sort(ratios.begin(), ratios.end());
  out << "  measured / floor  median " << QString::number(ratios[ratios.size() / 2], 'f', 3) << ", worst "
      << QString::number(ratios.back(), 'f', 3) << " (goal <= 1.05)\n";
  if (!right) out << "  WRONG: a run failed, changed the images or left the protocol's waits or reports\n";
  return right;
}

// Prints the preparation figures; false when a round did not give back the
// images that were packed, as a fast wrong answer is no figure.
bool PrepareFigures(QTextStream& out) {
  const PackageKeyMaterial material = Material();
  const firmware::PackageKeys keys = Keys(material);
  // Two images of 240 KiB with CR LF every 32 bytes: about 1 MiB of package.
  const QByteArray image1 = TestImage(240 * 1024, 3), image2 = TestImage(240 * 1024, 4);
  const QByteArray package = PackageBuilder(image1, image2).crlfEvery(32).build(material, "1.6");
  const QByteArray keyText = firmware::PackageKeyText(package.size(), "1.6");
  const auto* in = reinterpret_cast<const uint8_t*>(package.constData());
  const auto n = static_cast<unsigned long>(package.size());

  bool right = true;
  std::vector<double> prepare, decrypt;
  for (int round = 0; round < 15; ++round) {
    QByteArray plain(package.size(), '\0');
    QElapsedTimer t;
    t.start();
    firmware::EaxDecryptBuffer(aes_desc, keys, keyText, keys.nonceText, in,
                               reinterpret_cast<uint8_t*>(plain.data()), n);
    decrypt.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);

    QByteArray plain2(package.size(), '\0');
    t.restart();
    firmware::DecryptPackage(keys, keyText, in, n, reinterpret_cast<uint8_t*>(plain2.data()));
    const firmware::DecodedPackage decoded = firmware::DecodePlainPackage(plain2, [] {});
    prepare.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    if (!decoded.error.isEmpty()) {
      out << "  decode failed: " << decoded.error << "\n";
      right = false;
    } else if (decoded.image1 != image1 || decoded.image2 != image2) {
      out << "  images differ from the ones packed!\n";
      right = false;
    }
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
      HexToBytes(text.constData(), reinterpret_cast<uint8_t*>(image.data()),
                 static_cast<size_t>(image.size()));
      hex += static_cast<double>(t.nsecsElapsed()) / 15e6;
    }
    out << "  digest of all     " << QString::number(digest, 'f', 2) << " ms\n";
    out << "  CR LF, half       " << QString::number(crlf, 'f', 2) << " ms\n";
    out << "  hex, half         " << QString::number(hex, 'f', 2) << " ms\n";
  }
  std::sort(prepare.begin(), prepare.end());
  std::sort(decrypt.begin(), decrypt.end());
  const double p = prepare[prepare.size() / 2], d = decrypt[decrypt.size() / 2];
  out << "prepare a " << QString::number(package.size() / 1048576.0, 'f', 2)
      << " MiB package (median of 15)\n";
  out << "  EAX decrypt alone " << QString::number(d, 'f', 2) << " ms\n";
  out << "  whole preparation " << QString::number(p, 'f', 2) << " ms\n";
  out << "  ratio             " << QString::number(p / d, 'f', 3) << " (goal <= 1.5)\n";
  if (!right) out << "  WRONG: a preparation failed or gave back other images\n";
  return right;
}

}  // namespace

int main(int argc, char** argv) {
  // Widgets for the progress dialog; no screen is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTextStream out(stdout);
  const bool prepared = PrepareFigures(out);
  out.flush();
  // --kib N: images of N KiB instead of 64; --runs N: instead of 5 (a
  // quicker look).
  const QStringList args = app.arguments();
  auto number = [&](const char* name, int fallback) {
    const int at = static_cast<int>(args.indexOf(QLatin1String(name)));
    const int n = at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : 0;
    return n > 0 ? n : fallback;
  };
  if (args.contains(QStringLiteral("--prepare-only"))) return prepared ? 0 : 1;
  const bool transferred = TransferFigures(out, number("--kib", 64), number("--runs", 5));
  return prepared && transferred ? 0 : 1;
}
