// Settings block read and write against the simulated device, in real time.
//
// Every report costs 1 ms in each direction (one full-speed USB frame): the
// adapter below the link holds each write and each read until 1 ms has
// passed. The figure to watch is the ratio of the measured time to the
// protocol's own floor, the waits the protocol prescribes plus one delay
// per report exchanged; the goal is at most 1.05.
//
// The progress dialog is in the loop as the window has it: every chunk
// moves its bar and repaints it. Every run counts: the median and the worst
// ratio over five runs are printed, with the time each report costs above
// the floor.
//
// Then, with no delay, the host CPU time per chunk of the same transfers.
#include <QApplication>
#include <QProgressBar>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "app/Clock.h"
#include "app/TfrmProgress.h"
#include "device/BlockTransfer.h"
#include "device/Link.h"
#include "device/SettingsOps.h"
#include "sim/Personas.h"
#include "sim/SimDevice.h"
#include "sim/VirtualClock.h"

namespace {

using SteadyTime = std::chrono::steady_clock;

// Holds until the deadline: sleeps most of the way and spins the rest, so
// the delay is the delay and not the scheduler's rounding.
void HoldUntil(SteadyTime::time_point deadline) {
  const auto spinFrom = deadline - std::chrono::microseconds(300);
  if (SteadyTime::now() < spinFrom) std::this_thread::sleep_until(spinFrom);
  while (SteadyTime::now() < deadline) {
  }
}

// An adapter whose every report takes delayUs to cross the bus.
class DelayedDevice : public HidDevice {
 public:
  DelayedDevice(std::unique_ptr<HidDevice> inner, int delayUs)
      : inner_(std::move(inner)), delayUs_(delayUs) {}
  int writeTo(const uint8_t* data, size_t length, int timeoutMs) override {
    hold();
    ++reports;
    return inner_->writeTo(data, length, timeoutMs);
  }
  int readTimeout(uint8_t* data, size_t length, int timeoutMs) override {
    hold();
    const int n = inner_->readTimeout(data, length, timeoutMs);
    if (n > 0) ++reports;
    return n;
  }
  long reports = 0;

 private:
  void hold() {
    if (delayUs_ > 0) HoldUntil(SteadyTime::now() + std::chrono::microseconds(delayUs_));
  }
  std::unique_ptr<HidDevice> inner_;
  int delayUs_;
};

// The window's progress dialog, driven as the window drives it.
class ProgressUi : public TransferUi {
 public:
  ProgressUi() : dialog_(nullptr) { dialog_.ProgressBar1->setMaximum(1); }
  void open(int maximum) {
    dialog_.ProgressBar1->setMaximum(maximum);
    dialog_.ProgressBar1->setValue(0);
    dialog_.show();
  }
  void close() { dialog_.hide(); }
  bool progressOpen() const override { return dialog_.isVisible(); }
  int progressValue() const override { return dialog_.ProgressBar1->value(); }
  int progressMaximum() const override { return dialog_.ProgressBar1->maximum(); }
  void setProgressValue(int value) override { dialog_.ProgressBar1->setValue(value); }
  void raiseProgress() override {
    dialog_.show();
    dialog_.raise();
  }
  void repaintProgress() override { dialog_.repaint(); }

 private:
  TfrmProgress dialog_;
};

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;
  long reports = 0;
  bool ok = false;
};

// One settings read or write of the persona over a fresh link.
Run RunOnce(PersonaKind kind, bool write, int delayUs) {
  VirtualClock simClock;  // the simulator's own bookkeeping time
  SimHidApi api(simClock);
  Persona persona(kind);
  SimDevice& dev = api.addAdapter("bench-adapter");
  dev.setLatencyMs(0);
  persona.attach(dev);

  SteadyClock clock;
  LinkState state;
  auto delayed = std::make_unique<DelayedDevice>(api.openPath("bench-adapter"), delayUs);
  DelayedDevice* counter = delayed.get();
  state.device = std::move(delayed);
  state.setKind(persona.deviceKind());
  state.controllerName = persona.controller();
  state.busy = true;
  state.deviceIdentified = true;
  Link link(state.context(clock));
  ProgressUi progress;
  BlockTransfer transfer(link, &progress);
  SettingsOpsUi ui;
  ui.openProgress = [&progress](int maximum) { progress.open(maximum); };
  ui.closeProgress = [&progress] { progress.close(); };
  SettingsOps ops(link, transfer, ui);
  std::vector<uint8_t> block(32768, 0);
  if (write) {
    block = persona.block(0);
    block.resize(32768, 0);
  }

  const BlockLayout l = persona.layout();
  const double cpu0 = CpuSeconds();
  const auto t0 = SteadyTime::now();
  const QString error = write ? ops.WriteSettings(persona.controller(), persona.hardware(), nullptr,
                                                  block.data(), l.BlockWriteStart, l.BlockWriteLength)
                              : ops.ReadSettings(persona.controller(), persona.hardware(), block.data());
  Run r;
  r.seconds = std::chrono::duration<double>(SteadyTime::now() - t0).count();
  r.cpuSeconds = CpuSeconds() - cpu0;
  r.reports = counter->reports;
  r.ok = error.isEmpty();
  return r;
}

// Reports a transfer of length bytes exchanges and the waits it prescribes.
struct Floor {
  long reports = 0;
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
  f.waitSeconds = write ? 0.010 * f.chunks + 0.5 : 0.0;
  return f;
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
  std::printf("%-16s %-5s %6s %7s %9s %9s %7s %7s %10s\n", "family", "op", "bytes", "reports", "median",
              "floor", "ratio", "worst", "over/rep");
  double worstOverall = 0;
  for (PersonaKind kind : kinds) {
    const Persona persona(kind);
    for (bool write : {false, true}) {
      const int length = write ? persona.layout().BlockWriteLength : persona.blockSize();
      const Floor floor = ProtocolFloor(length, write);
      const double floorSeconds = floor.waitSeconds + floor.reports * delayUs * 1e-6;
      std::vector<Run> all;
      for (int i = 0; i < runs; ++i) {
        const Run r = RunOnce(kind, write, delayUs);
        if (!r.ok) {
          std::printf("%s %s failed\n", PersonaName(kind), write ? "write" : "read");
          return 1;
        }
        all.push_back(r);
      }
      std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
      const Run& median = all[all.size() / 2];
      const Run& worst = all.back();
      worstOverall = std::max(worstOverall, worst.seconds / floorSeconds);
      std::printf("%-16s %-5s %6d %7ld %8.1fms %8.1fms %7.3f %7.3f %8.1fus\n", PersonaName(kind),
                  write ? "write" : "read", length, median.reports, median.seconds * 1e3, floorSeconds * 1e3,
                  median.seconds / floorSeconds, worst.seconds / floorSeconds,
                  (median.seconds - floorSeconds) / static_cast<double>(median.reports) * 1e6);
    }
  }
  std::printf("worst ratio of all runs: %.3f (goal <= 1.05)\n", worstOverall);

  std::printf("\nhost CPU per chunk, no delay (median of %d)\n", runs);
  std::printf("%-16s %-5s %7s %12s\n", "family", "op", "chunks", "cpu/chunk");
  for (PersonaKind kind : kinds) {
    const Persona persona(kind);
    for (bool write : {false, true}) {
      const int length = write ? persona.layout().BlockWriteLength : persona.blockSize();
      const Floor floor = ProtocolFloor(length, write);
      std::vector<double> perChunk;
      for (int i = 0; i < runs; ++i) perChunk.push_back(RunOnce(kind, write, 0).cpuSeconds / floor.chunks);
      std::sort(perChunk.begin(), perChunk.end());
      std::printf("%-16s %-5s %7d %10.1fus\n", PersonaName(kind), write ? "write" : "read", floor.chunks,
                  perChunk[perChunk.size() / 2] * 1e6);
    }
  }
  return 0;
}
