#pragma once
// Report lengths from a HID report descriptor, for HID layers that do not
// report them. Lengths count the report id byte, which the report buffers
// always carry (a zero id when the device numbers no reports).
#include <cstddef>
#include <cstdint>
#include <vector>

struct ReportLengths {
  int input = 0;          // largest input report in bytes + 1; 0 when none
  int output = 0;         // largest output report in bytes + 1; 0 when none
  bool numbered = false;  // the descriptor declares report ids
};

ReportLengths ParseReportLengths(const std::vector<uint8_t>& descriptor);

// The lengths the link works with: the parsed ones, falling back to (and
// never above) the largest reports the frame layer uses.
constexpr int kDefaultInputReportLength = 49;
constexpr int kDefaultOutputReportLength = 65;
ReportLengths EffectiveReportLengths(const ReportLengths& parsed);
