/*
 * Walks a HID report descriptor item by item and adds up the bits that each Input and Output item
 * declares, per report id. The current size, count and id are carried in a Globals record that
 * Push saves and Pop restores. The largest sum in each direction becomes a byte length plus one
 * for the id byte. EffectiveReportLengths then caps these at the frame layer's defaults, or falls
 * back to those defaults.
 */
#include "device/ReportDescriptor.h"

#include <algorithm>
#include <map>

ReportLengths ParseReportLengths(const std::vector<uint8_t>& d) {
  struct Globals {
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
  };
  Globals g;
  std::vector<Globals> stack;
  // Bits per (report id) for input and output reports.
  std::map<uint32_t, uint64_t> inBits, outBits;
  ReportLengths r;
  size_t i = 0;
  while (i < d.size()) {
    const uint8_t prefix = d[i];
    if (prefix == 0xFE) {  // long item: size in the next byte, skipped
      if (i + 1 >= d.size()) break;
      // A long item is its prefix, a size byte, a tag byte and then its data, so 3 + size bytes
      // are skipped.
      i += 3 + static_cast<size_t>(d[i + 1]);
      continue;
    }
    // Short item: the low two bits give 0, 1 or 2 data bytes, and 3 stands for 4.
    const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    // A truncated item stops the walk; the sums gathered so far still count.
    if (i + 1 + size > d.size()) break;
    uint32_t value = 0;
    for (size_t k = 0; k < size; ++k) value |= static_cast<uint32_t>(d[i + 1 + k]) << (8 * k);
    const uint8_t tag = prefix & 0xFC;
    switch (tag) {
      case 0x80:
        // Example: size 8 and count 48 add 384 bits to this id's input total.
        inBits[g.reportId] += uint64_t{g.reportSize} * g.reportCount;
        break;  // Input
      case 0x90:
        outBits[g.reportId] += uint64_t{g.reportSize} * g.reportCount;
        break;  // Output
      case 0x74:
        g.reportSize = value;
        break;
      case 0x94:
        g.reportCount = value;
        break;
      case 0x84:
        g.reportId = value;
        r.numbered = true;
        break;
      case 0xA4:
        stack.push_back(g);
        break;    // Push
      case 0xB4:  // Pop
        if (!stack.empty()) {
          g = stack.back();
          stack.pop_back();
        }
        break;
      default:
        break;
    }
    i += 1 + size;
  }
  auto largest = [](const std::map<uint32_t, uint64_t>& bits) {
    uint64_t best = 0;
    for (const auto& [id, b] : bits) best = std::max(best, b);
    // Zero means no reports; EffectiveReportLengths turns that into the default.
    if (best == 0) return 0;
    // Example: 384 bits round up to 48 bytes, plus 1 for the id byte, giving 49.
    const uint64_t bytes = (best + 7) / 8 + 1;
    return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes);
  };
  r.input = largest(inBits);
  r.output = largest(outBits);
  return r;
}

ReportLengths EffectiveReportLengths(const ReportLengths& parsed) {
  ReportLengths r = parsed;
  // Example: a parsed input of 65 gives min(65, 49) = 49, and a parsed 0 gives 49.
  r.input = parsed.input > 0 ? std::min(parsed.input, kDefaultInputReportLength) : kDefaultInputReportLength;
  r.output =
      parsed.output > 0 ? std::min(parsed.output, kDefaultOutputReportLength) : kDefaultOutputReportLength;
  return r;
}
