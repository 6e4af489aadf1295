#pragma once
// Recorder files: a motor run as samples of RPM, voltage and current with
// their statistics, kept in one ini section "setup".
#include <QString>
#include <QStringList>
#include <vector>

class IniFile;

struct RecorderSample {
  int rpm = 0;
  float voltage = 0;
  float current = 0;
};

struct RecorderData {
  int rowCount = 1;                     // rows of the sample grid, the empty row 0 included
  std::vector<RecorderSample> samples;  // samples[r - 1] stands in row r
  QString stats[3][3];                  // [RPM, voltage, current][average, maximum, minimum]
};

// A count outside this range is taken as its nearest end.
inline constexpr int kRecorderMaxRows = 100000;

// Reads the section; every missing or unreadable value reads as its default
// (count 1, RPM 0, voltage and current 0, statistics empty).
RecorderData ReadRecorder(const IniFile& ini);
// Reads a recorder file. A missing file reads as empty; anything else that
// is not a regular file of a sane size, cannot be read, or is no UTF-8
// text (empty, UTF-16, binary), throws FileRefused saying why.
RecorderData LoadRecorderFile(const QString& path);
// The four cells of sample row r: number, RPM, voltage and current with two decimals.
QStringList RecorderRowTexts(int row, const RecorderSample& sample);
