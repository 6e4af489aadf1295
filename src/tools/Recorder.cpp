/*
 * Turns a recorder file into RecorderData. LoadRecorderFile reads and checks the file's bytes into
 * an IniFile. ReadRecorder then takes from section "setup" the row count, the samples of rows 1 to
 * count - 1, and nine statistics texts. A missing file leaves the ini empty, so every value takes
 * its default.
 */
#include "tools/Recorder.h"

#include <QDir>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "app/IniFile.h"
#include "app/RegularFile.h"
#include "app/WindowTexts.h"
#include "tools/CalcText.h"

namespace {
const QString kSetup = QStringLiteral("setup");

// A real value held as single precision; one that is no number or does not
// fit reads as the default.
float readSingle(const IniFile& ini, const QString& key) {
  double v = 0;
  // A failed parse or a magnitude above FLT_MAX gives 0, so "1e40" reads as 0 instead of becoming
  // infinity in the float.
  if (!TryReal(ini.readString(kSetup, key, QString()), &v) || std::fabs(v) > FLT_MAX) return 0;
  return static_cast<float>(v);
}
}  // namespace

RecorderData ReadRecorder(const IniFile& ini) {
  RecorderData d;
  // Count 5 reads rpm1..rpm4, voltage1..voltage4 and current1..current4 into samples[0..3]; a
  // count of 1 or less leaves no samples.
  d.rowCount = std::clamp(ini.readInteger(kSetup, QStringLiteral("count"), 1), 1, kRecorderMaxRows);
  d.samples.resize(static_cast<size_t>(d.rowCount - 1));
  for (int r = 1; r < d.rowCount; ++r) {
    RecorderSample& s = d.samples[static_cast<size_t>(r - 1)];
    s.rpm = ini.readInteger(kSetup, QStringLiteral("rpm%1").arg(r), 0);
    s.voltage = readSingle(ini, QStringLiteral("voltage%1").arg(r));
    s.current = readSingle(ini, QStringLiteral("current%1").arg(r));
  }
  const char* quantities[] = {"rpm", "voltage", "current"};
  const char* kinds[] = {"avg", "max", "min"};
  for (int q = 0; q < 3; ++q)
    for (int k = 0; k < 3; ++k)
      d.stats[q][k] =
          ini.readString(kSetup, QLatin1String(quantities[q]) + QLatin1String(kinds[k]), QString());
  return d;
}

RecorderData LoadRecorderFile(const QString& path) {
  IniFile ini;
  QByteArray bytes;
  FileProblem problem;
  auto refuse = [&path](const FileProblem& why) {
    return FileRefused(
        QStringLiteral("Cannot read file \"%1\": %2")
            .arg(QDir::toNativeSeparators(path), FileRefusalText(why, PairTextOf(nullptr, false)))
            .toStdString(),
        why);
  };
  // The read is bounded by kPickedFileMaxBytes, and a refusal carries its reason into FileRefused.
  switch (ReadRegularFile(path, kPickedFileMaxBytes, &bytes, &problem)) {
    case FileOpen::Opened:
      // Bytes that are no text would read as a recording without samples.
      if (const FileProblem content = TextFileProblem(bytes); content.reason != FileRefusal::None)
        throw refuse(content);
      ini.loadFromBytes(bytes);
      break;
    case FileOpen::Missing:
      break;
    case FileOpen::Refused:
      throw refuse(problem);
  }
  return ReadRecorder(ini);
}

QStringList RecorderRowTexts(int row, const RecorderSample& sample) {
  return {QString::number(row), QString::number(sample.rpm), FixedText(sample.voltage, 2),
          FixedText(sample.current, 2)};
}
