#include "app/Utils.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

// Digit values by byte, -1 for anything else: a lookup instead of range
// tests, which mispredict on every other digit of random hex text (firmware
// images are megabytes of it).
struct HexTable {
  int8_t value[256];
  constexpr HexTable() : value() {
    for (int i = 0; i < 256; ++i) value[i] = -1;
    for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) {
      value['A' + i] = static_cast<int8_t>(10 + i);
      value['a' + i] = static_cast<int8_t>(10 + i);
    }
  }
};
constexpr HexTable kHex;

}  // namespace

int HexDigitValue(char c) {
  return kHex.value[static_cast<uint8_t>(c)];
}

int HexToBytes(const char* text, uint8_t* out, size_t capacity) {
  if (text == nullptr) return -1;
  const size_t n = std::strlen(text);
  if (n < 2) return -1;
  if (n % 2 != 0) return -2;
  // Refused before any byte is written: a caller that sized its buffer too
  // small must not get a half-filled one that looks like a partial decode.
  if (n / 2 > capacity || out == nullptr) return -1;
  for (size_t i = 0; 2 * i < n; ++i) {
    const int hi = kHex.value[static_cast<uint8_t>(text[2 * i])];
    const int lo = kHex.value[static_cast<uint8_t>(text[2 * i + 1])];
    if ((hi | lo) < 0) return -1;  // bytes before a bad digit stay written
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return static_cast<int>(n / 2);
}

int BytesToHex(const uint8_t* data, int count, char* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (count < 0) count = 0;
  for (int j = 0; j < count; ++j) {
    out[2 * j] = kDigits[data[j] >> 4];
    out[2 * j + 1] = kDigits[data[j] & 0x0F];
  }
  out[2 * count] = '\0';
  return 2 * count;
}

QString BytesToHex(const uint8_t* data, int count) {
  if (count <= 0) return QString();
  QByteArray buffer(2 * count + 1, '\0');
  BytesToHex(data, count, buffer.data());
  buffer.chop(1);
  return QString::fromLatin1(buffer);
}

namespace {

// Strict split at one character: only the delimiter separates, empty items
// stay, and an item that starts with a double quote is read as a quoted
// string in which "" stands for one quote and the delimiter is kept.
QStringList SplitAtChar(QChar delimiter, const QString& text) {
  QStringList items;
  if (text.isEmpty()) return items;
  const qsizetype n = text.size();
  qsizetype p = 0;
  while (true) {
    QString item;
    if (p < n && text[p] == u'"') {
      ++p;
      while (p < n) {
        if (text[p] == u'"') {
          if (p + 1 < n && text[p + 1] == u'"') {
            item += u'"';
            p += 2;
            continue;
          }
          ++p;  // closing quote
          break;
        }
        item += text[p++];
      }
      // Text between the closing quote and the next delimiter belongs to
      // the same item rather than starting a new one.
      while (p < n && text[p] != delimiter) item += text[p++];
    } else {
      const qsizetype start = p;
      while (p < n && text[p] != delimiter) ++p;
      item = text.mid(start, p - start);
    }
    items.append(item);
    if (p >= n) break;
    ++p;  // past the delimiter
    if (p >= n) {
      items.append(QString());  // a delimiter at the end adds an empty item
      break;
    }
  }
  return items;
}

QStringList SplitAtText(const QString& delimiter, const QString& text, int count) {
  QStringList items;
  QString rest = text;
  while (true) {
    const qsizetype at = rest.indexOf(delimiter);
    if (at < 0 || (count > 0 && items.size() >= count - 1)) {
      items.append(rest);
      break;
    }
    items.append(rest.left(at));
    rest = rest.mid(at + delimiter.size());
  }
  if (count > 0) {
    while (items.size() < count) items.append(QString());
  } else if (count == 0) {
    while (!items.isEmpty() && items.last().isEmpty()) items.removeLast();
  }
  return items;
}

constexpr int kMaxValueListEntries = 10000;

// Locale-blind decimal number: the profiles are written with '.', and a
// German desktop must read them the same way.
float ParseNumber(const QString& text) {
  const QByteArray bytes = text.trimmed().toUtf8();
  const char* first = bytes.constData();
  const char* last = first + bytes.size();
  const bool plus = first != last && *first == '+';
  if (plus) ++first;
  if (first == last || (plus && (*first == '-' || *first == '+'))) {
    throw ValueListError("value list: \"" + text.toStdString() + "\" is not a number");
  }
  double value = 0.0;
  const auto result = std::from_chars(first, last, value);
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value) ||
      !std::isfinite(static_cast<float>(value))) {
    throw ValueListError("value list: \"" + text.toStdString() + "\" is not a number");
  }
  return static_cast<float>(value);
}

// Fixed notation with one decimal, '.' as separator; exact halves go away
// from zero, as a reader of the option list expects.
QString FormatOneDecimal(float value) {
  const double tenths = std::round(static_cast<double>(value) * 10.0);  // exact: float * 10 fits a double
  if (std::fabs(tenths) < 1e15) {
    const long long t = static_cast<long long>(tenths);
    const long long magnitude = t < 0 ? -t : t;
    QString s = QString::number(magnitude / 10) + u'.' + QChar(u'0' + static_cast<int>(magnitude % 10));
    return t < 0 ? u'-' + s : s;
  }
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 1);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

void ExpandRange(const QString& startText, const QString& endText, const QString& stepText,
                 QStringList& out) {
  const float start = ParseNumber(startText);
  const float end = ParseNumber(endText);
  const float step = ParseNumber(stepText);
  if (!(step > 0.0f)) {
    throw ValueListError("value list: the step \"" + stepText.toStdString() + "\" must be above zero");
  }
  int added = 0;
  float v = start;
  // Compared after rounding to two decimals so that 0-1/0.1 still reaches
  // 1.0 although eleven float steps overshoot it slightly.
  while (std::nearbyint(static_cast<double>(v) * 100.0) / 100.0 <= static_cast<double>(end)) {
    if (++added > kMaxValueListEntries) {
      throw ValueListError("value list: the range " + startText.toStdString() + "-" + endText.toStdString() +
                           "/" + stepText.toStdString() + " has more than 10000 entries");
    }
    out.append(FormatOneDecimal(v));
    const float next = v + step;
    if (next == v) {
      throw ValueListError("value list: the step \"" + stepText.toStdString() +
                           "\" is too small to move the value " + FormatOneDecimal(v).toStdString());
    }
    v = next;
  }
}

// One item in the "a-b/c" form, or a plain text up to its first '/' or '-'.
void ExpandItem(const QString& item, QStringList& out) {
  const QStringList parts = SplitText(QStringLiteral("/"), item);
  const QStringList bounds = SplitText(QStringLiteral("-"), parts.isEmpty() ? QString() : parts[0]);
  if (bounds.size() < 2) {
    out.append(bounds.isEmpty() ? QString() : bounds[0]);
    return;
  }
  if (parts.size() < 2) {
    throw ValueListError("value list: the range \"" + item.toStdString() + "\" has no step");
  }
  ExpandRange(bounds[0], bounds[1], parts[1], out);
}

}  // namespace

QStringList SplitText(const QString& delimiter, const QString& text, int count) {
  if (delimiter.size() == 1) return SplitAtChar(delimiter[0], text);
  if (delimiter.isEmpty()) {
    // No delimiter to find: the text stays whole.
    return text.isEmpty() ? QStringList() : QStringList{text};
  }
  return SplitAtText(delimiter, text, count);
}

QStringList ExpandValueList(const QString& text) {
  QStringList out;
  if (text.isEmpty()) return out;
  if (!text.contains(u'|')) {
    ExpandItem(text, out);
    return out;
  }
  for (const QString& item : SplitText(QStringLiteral("|"), text)) {
    if (item.contains(u'-') && item.contains(u'/')) {
      ExpandItem(item, out);
    } else {
      out.append(item);
    }
  }
  return out;
}

QString ByteToBinaryText(int value) {
  QString bits(8, u'0');
  for (int k = 0; k < 8; ++k) {
    if (value & (1 << k)) bits[k] = u'1';
  }
  return bits;
}
