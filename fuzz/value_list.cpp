// ExpandValueList on arbitrary text: it either returns a bounded list or
// throws ValueListError, and never runs away.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "app/Utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const QStringList entries = ExpandValueList(text);
    // Each '|' item yields at most 10000 entries.
    if (entries.size() > 10000 * (text.count(u'|') + 1)) std::abort();
  } catch (const ValueListError&) {
  }
  return 0;
}
