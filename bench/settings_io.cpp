// Settings block read and write against the simulated device, in real time.
//
// Every report costs 1 ms in each direction (one full-speed USB frame): the
// adapter below the link holds each write and each read until 1 ms has
// passed. The protocol's floor is the waits it prescribes plus one delay per
// report it exchanges. The progress dialog is in the loop as the window has
// it: every chunk moves its bar, drawn when the link next serves events.
//
// Each run is checked: the block read must be the device's memory, the
// bytes written must be in the device's memory afterwards, and the reports
// exchanged must be the floor's count; a wrong answer ends the bench with a
// non-zero exit. Times never do.
//
// The time of a run splits into the simulated device's (the held 1 ms plus
// the simulator's own work, in the adapter's calls), the prescribed waits
// (as asked for; a wait that overran counts as the program's), the opening
// of the progress dialog (once per write, printed apart) and the program's
// own time, the rest. Goals, median of five runs: the program's
// time per read report at most 50 us, per write chunk at most 0.6 ms with
// the drawing of the bar included. The ratio of the measured time to the
// floor is printed with its median and worst.
//
// Then, with no delay, the host CPU time per chunk of the same transfers.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "device/BlockTransfer.h"
#include "device/Link.h"
#include "device/SettingsOps.h"
#include "sim/Personas.h"
#include "sim/SimDevice.h"
#include "sim/VirtualClock.h"

namespace {

using SteadyTime = std::chrono::steady_clock;

double Since(SteadyTime::time_point t0) {
  return std::chrono::duration<double>(SteadyTime::now() - t0).count();
}

// An adapter whose every report takes delayUs to cross the bus; notes the
// time spent in it, which is the device's and not the program's.
class DelayedDevice : public HidDevice {
 public:
  DelayedDevice(std::unique_ptr<HidDevice> inner, int delayUs)
      : inner_(std::move(inner)), delayUs_(delayUs) {}
  int writeTo(const uint8_t* data, size_t length, int timeoutMs) override {
    const auto t0 = SteadyTime::now();
    hold();
    ++reports;
    const int n = inner_->writeTo(data, length, timeoutMs);
    inDeviceSeconds += Since(t0);
    return n;
  }
  int readTimeout(uint8_t* data, size_t length, int timeoutMs) override {
    const auto t0 = SteadyTime::now();
    hold();
    const int n = inner_->readTimeout(data, length, timeoutMs);
    if (n > 0) ++reports;
    inDeviceSeconds += Since(t0);
    return n;
  }
  long reports = 0;
  double inDeviceSeconds = 0;

 private:
  void hold() {
    if (delayUs_ > 0) HoldUs(delayUs_);
  }
  std::unique_ptr<HidDevice> inner_;
  int delayUs_;
};

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;
  double inDeviceSeconds = 0;
  uint64_t waitedMs = 0;     // as the program asked for them
  double waitedSeconds = 0;  // as prescribed
  double waitedReallySeconds = 0;
  double openSeconds = 0;  // making and showing the progress dialog
  long reports = 0;
  long paints = 0;
  QString error;     // the operation's own error text
  QString mismatch;  // what the device holds differs from what the bench expects
  // Besides the dialog's opening, which happens once per write.
  double programSeconds() const { return seconds - inDeviceSeconds - waitedSeconds - openSeconds; }
};

// The bytes a write sends: the device's own block with every byte of the
// written part but the first changed (the first selects the mode on some
// families), so the write must really land to be seen.
std::vector<uint8_t> BlockToWrite(const Persona& persona) {
  std::vector<uint8_t> block = persona.block(persona.currentMode());
  block.resize(32768, 0);
  const BlockLayout l = persona.layout();
  for (int i = l.BlockWriteStart + 1; i < l.BlockWriteStart + l.BlockWriteLength; ++i)
    block[static_cast<size_t>(i)] ^= static_cast<uint8_t>(0x5A + i);
  return block;
}

// One settings read or write of the persona over a fresh link.
Run RunOnce(PersonaKind kind, bool write, int delayUs) {
  VirtualClock simClock;  // the simulator's own bookkeeping time
  SimHidApi api(simClock);
  Persona persona(kind);
  SimDevice& dev = api.addAdapter("bench-adapter");
  dev.setLatencyMs(0);
  persona.attach(dev);

  CountingClock clock;
  LinkState state;
  auto delayed = std::make_unique<DelayedDevice>(api.openPath("bench-adapter"), delayUs);
  DelayedDevice* counter = delayed.get();
  state.session.DeviceHandle = std::move(delayed);
  state.setKind(persona.deviceKind());
  state.session.ControllerName = persona.controller();
  state.session.Busy = true;
  state.session.DeviceIdentified = true;
  Link link(state.session, clock, state.hooks());
  BenchProgress progress;
  BlockTransfer transfer(link, &progress);
  SettingsOpsUi ui;
  double openSeconds = 0;
  ui.openProgress = [&progress, &openSeconds](int maximum) {
    const auto t0 = SteadyTime::now();
    progress.open(maximum);
    openSeconds += Since(t0);
  };
  ui.closeProgress = [&progress] { progress.close(); };
  SettingsOps ops(link, transfer, ui);
  const std::vector<uint8_t> sent = write ? BlockToWrite(persona) : std::vector<uint8_t>();
  std::vector<uint8_t> block = write ? sent : std::vector<uint8_t>(32768, 0);

  const BlockLayout l = persona.layout();
  const double cpu0 = CpuSeconds();
  const auto t0 = SteadyTime::now();
  Run r;
  r.error = write ? ops.WriteSettings(persona.controller(), persona.hardware(), nullptr, block.data(),
                                      l.BlockWriteStart, l.BlockWriteLength)
                  : ops.ReadSettings(persona.controller(), persona.hardware(), block.data());
  r.seconds = Since(t0);
  r.cpuSeconds = CpuSeconds() - cpu0;
  r.reports = counter->reports;
  r.inDeviceSeconds = counter->inDeviceSeconds;
  r.waitedMs = clock.waitedMs;
  r.waitedSeconds = static_cast<double>(clock.waitedMs) / 1e3;
  r.waitedReallySeconds = clock.waitedReallyMs / 1e3;
  r.paints = progress.paints;
  r.openSeconds = openSeconds;

  const std::vector<uint8_t>& memory = persona.block(persona.currentMode());
  if (write) {
    const auto from = sent.begin() + l.BlockWriteStart;
    if (persona.writes != 1)
      r.mismatch = QStringLiteral("%1 blocks written").arg(persona.writes);
    else if (memory.size() < static_cast<size_t>(l.BlockWriteStart + l.BlockWriteLength) ||
             !std::equal(from, from + l.BlockWriteLength, memory.begin() + l.BlockWriteStart))
      r.mismatch = QStringLiteral("the device holds other bytes than were written");
  } else {
    const size_t size = static_cast<size_t>(persona.blockSize());
    if (!std::equal(memory.begin(), memory.begin() + static_cast<long>(size), block.begin()) ||
        std::any_of(block.begin() + static_cast<long>(size), block.end(), [](uint8_t b) { return b != 0; }))
      r.mismatch = QStringLiteral("the block read differs from the device's");
  }
  return r;
}

// Reports a transfer of length bytes exchanges and the waits it prescribes.
struct Floor {
  long reports = 0;
  uint64_t waitsMs = 0;
  double waitSeconds = 0;
  int chunks = 0;
};
Floor ProtocolFloor(int length, bool write) {
  Floor f;
  f.chunks = length / 16 + 1;  // a block always ends with a short chunk
  // Handshake and its acknowledgement, then per chunk the chunk and its
  // reply; a read also sends its command first.
  f.reports = 2 + 2L * f.chunks + (write ? 0 : 1);
  // A write waits 10 ms before each chunk and 500 ms once at its end.
  f.waitsMs = write ? 10ULL * static_cast<uint64_t>(f.chunks) + 500 : 0;
  f.waitSeconds = static_cast<double>(f.waitsMs) / 1e3;
  return f;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Widgets for the progress dialog; no screen is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);  // waits pump events as in the program
  const int delayUs = 1000;
  const int runs = 5;
  const PersonaKind kinds[] = {PersonaKind::AirplaneTableA, PersonaKind::Standard, PersonaKind::V4,
                               PersonaKind::CarLarge};

  std::printf("settings I/O, %d us per report each way, real time, %d runs each, progress dialog shown\n",
              delayUs, runs);
  std::printf("%-16s %-5s %6s %7s %9s %9s %7s %7s %9s %9s %9s %11s %7s %8s\n", "family", "op", "bytes",
              "reports", "median", "floor", "ratio", "worst", "device", "late/rep", "waits+", "program",
              "paints", "dialog");
  std::vector<double> allRatios;
  bool wrong = false;
  double worstReadProgram = 0, worstWriteProgram = 0;
  for (PersonaKind kind : kinds) {
    const Persona persona(kind);
    for (bool write : {false, true}) {
      const int length = write ? persona.layout().BlockWriteLength : persona.blockSize();
      const Floor floor = ProtocolFloor(length, write);
      const double floorSeconds = floor.waitSeconds + floor.reports * delayUs * 1e-6;
      std::vector<double> seconds, ratios, program, device, late, open, waitsLate;
      std::vector<long> paints;
      for (int i = 0; i < runs; ++i) {
        const Run r = RunOnce(kind, write, delayUs);
        const char* op = write ? "write" : "read";
        if (!r.error.isEmpty() || !r.mismatch.isEmpty() || r.reports != floor.reports ||
            r.waitedMs != floor.waitsMs) {
          std::printf(
              "%s %s: %s%s%s, %ld reports where the protocol has %ld, %llu ms of waits where it has %llu\n",
              PersonaName(kind), op, r.error.isEmpty() ? "done" : qPrintable(r.error),
              r.mismatch.isEmpty() ? "" : "; ", qPrintable(r.mismatch), r.reports, floor.reports,
              static_cast<unsigned long long>(r.waitedMs), static_cast<unsigned long long>(floor.waitsMs));
          wrong = true;
          continue;
        }
        seconds.push_back(r.seconds);
        ratios.push_back(r.seconds / floorSeconds);
        allRatios.push_back(r.seconds / floorSeconds);
        // Per read report; per write chunk (the bar moves per chunk).
        program.push_back(r.programSeconds() / static_cast<double>(write ? floor.chunks : r.reports));
        device.push_back(r.inDeviceSeconds);
        late.push_back((r.inDeviceSeconds - static_cast<double>(r.reports) * delayUs * 1e-6) /
                       static_cast<double>(r.reports));
        paints.push_back(r.paints);
        open.push_back(r.openSeconds);
        waitsLate.push_back(r.waitedReallySeconds - r.waitedSeconds);
      }
      if (seconds.empty()) continue;
      const double programMedian = Median(program);
      (write ? worstWriteProgram : worstReadProgram) =
          std::max(write ? worstWriteProgram : worstReadProgram, programMedian);
      std::printf(
          "%-16s %-5s %6d %7ld %8.1fms %8.1fms %7.3f %7.3f %7.1fms %7.1fus %7.2fms %7.1fus/%s %7ld %6.1fms\n",
          PersonaName(kind), write ? "write" : "read", length, floor.reports, Median(seconds) * 1e3,
          floorSeconds * 1e3, Median(ratios), *std::max_element(ratios.begin(), ratios.end()),
          Median(device) * 1e3, Median(late) * 1e6, Median(waitsLate) * 1e3, programMedian * 1e6,
          write ? "ch" : "rp", Median(paints), Median(open) * 1e3);
    }
  }
  if (!allRatios.empty())
    std::printf("measured / floor over all runs: median %.3f, worst %.3f\n", Median(allRatios),
                *std::max_element(allRatios.begin(), allRatios.end()));
  std::printf(
      "program's own time, worst family's median: %.1f us per read report (goal <= 50), "
      "%.3f ms per write chunk (goal <= 0.6)\n",
      worstReadProgram * 1e6, worstWriteProgram * 1e3);
  std::printf(
      "  device: time in the adapter's calls; late/rep: of it, beyond the 1 ms per report;\n"
      "  waits+: the prescribed waits' overrun, part of the program's time; program: the rest\n"
      "  less the prescribed waits and the dialog's opening (dialog), per read report (rp) or\n"
      "  write chunk (ch); paints: of the progress dialog and its bar\n");

  std::printf("\nhost CPU per chunk, no delay (median of %d)\n", runs);
  std::printf("%-16s %-5s %7s %12s\n", "family", "op", "chunks", "cpu/chunk");
  for (PersonaKind kind : kinds) {
    const Persona persona(kind);
    for (bool write : {false, true}) {
      const int length = write ? persona.layout().BlockWriteLength : persona.blockSize();
      const Floor floor = ProtocolFloor(length, write);
      std::vector<double> perChunk;
      for (int i = 0; i < runs; ++i) {
        const Run r = RunOnce(kind, write, 0);
        if (!r.error.isEmpty() || !r.mismatch.isEmpty()) wrong = true;
        perChunk.push_back(r.cpuSeconds / floor.chunks);
      }
      std::printf("%-16s %-5s %7d %10.1fus\n", PersonaName(kind), write ? "write" : "read", floor.chunks,
                  Median(perChunk) * 1e6);
    }
  }
  if (wrong) std::printf("\nWRONG ANSWERS: see above\n");
  return wrong ? 1 : 0;
}
