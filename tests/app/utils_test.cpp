/*
 * Table-driven tests for the text and byte helpers: hex text to bytes and back, splitting text at
 * a delimiter, expanding value lists, and printing a byte as bits. Each table row runs under
 * SCOPED_TRACE so a failed expectation names its input. The hex tests fill the output buffer with
 * kUntouched first, so any byte written beyond what a call should produce shows up. The locale
 * test switches both the Qt default and the C locale through GermanLocale, whose destructor puts
 * both back before the next test.
 */
#include "app/Utils.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <array>
#include <clocale>
#include <string>
#include <vector>

namespace {

// Fill byte for output buffers: a byte still equal to it after a call was not written. No expected
// output in the hex table contains 0xEE, so a written byte cannot pass for an untouched one.
constexpr uint8_t kUntouched = 0xEE;

struct HexCase {
  const char* text;
  size_t capacity;
  // The expected return value: the number of bytes stored on success, otherwise -1 or -2 as the
  // rows show.
  int result;
  std::vector<uint8_t> written;  // buffer prefix after the call; the rest must stay kUntouched
};

// The rows fix the return codes. '1' gives -1 but '123' gives -2, so a single digit is not
// reported the way the three-digit odd length is. A bad pair stops conversion after the pairs
// before it are stored: '12G4' and '12 4' keep 0x12, while '0G12' stores nothing. A capacity too
// small for the text is refused before any byte is written: 'A1B2C3' needs 3 bytes, gets 2, and
// leaves the buffer untouched.
TEST(HexToBytes, ResultsAndWrittenBytes) {
  const HexCase cases[] = {
      {"", 4, -1, {}},
      {"1", 4, -1, {}},
      {"123", 4, -2, {}},
      {"0aFf", 4, 2, {0x0A, 0xFF}},
      {"0G12", 4, -1, {}},
      {"12G4", 4, -1, {0x12}},
      {"12 4", 4, -1, {0x12}},
      {"\xC3\xA4", 4, -1, {}},  // bytes above 0x7F are no digits
      {"0123456789abcdefABCDEF", 11, 11, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF}},
      // Too small a buffer: refused, and nothing lands past its end.
      {"A1B2C3", 2, -1, {}},
      {"A1B2", 2, 2, {0xA1, 0xB2}},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Sixteen bytes, more than the largest capacity in the table (11), so bytes past the capacity
    // given to the call are checked too.
    std::array<uint8_t, 16> buffer;
    buffer.fill(kUntouched);
    EXPECT_EQ(HexToBytes(c.text, buffer.data(), c.capacity), c.result);
    // The whole buffer is checked: the written prefix must match, and every byte after it must
    // still be kUntouched.
    for (size_t i = 0; i < buffer.size(); ++i) {
      const uint8_t expected = i < c.written.size() ? c.written[i] : kUntouched;
      EXPECT_EQ(buffer[i], expected) << "byte " << i;
    }
  }
  // A null text with a null, zero-capacity buffer is refused with -1.
  EXPECT_EQ(HexToBytes(nullptr, nullptr, 0), -1);
}

// All 256 byte values go through char, so those above 0x7F arrive negative where char is signed.
// Only 0-9, A-F and a-f may map to a digit value; every other byte must give -1.
TEST(HexDigitValue, EveryByte) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    int expected = -1;
    if (b >= '0' && b <= '9') expected = b - '0';
    if (b >= 'A' && b <= 'F') expected = b - 'A' + 10;
    if (b >= 'a' && b <= 'f') expected = b - 'a' + 10;
    EXPECT_EQ(HexDigitValue(c), expected) << "byte " << b;
  }
}

TEST(BytesToHex, UpperCaseWithNulAndRoundTrip) {
  const uint8_t two[] = {0x00, 0xAB};
  char out[8];
  // The buffer is filled with 'x' so the out[5] check can see where writing stopped. Two bytes
  // give 2 * 2 = 4 digits plus a NUL, which fill out[0] to out[4].
  std::fill(std::begin(out), std::end(out), 'x');
  EXPECT_EQ(BytesToHex(two, 2, out), 4);
  EXPECT_STREQ(out, "00AB");
  EXPECT_EQ(out[5], 'x');  // nothing past the NUL

  // With zero bytes both forms produce nothing: a count of 0 with a NUL at out[0], and a null
  // QString.
  EXPECT_EQ(BytesToHex(two, 0, out), 0);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(BytesToHex(two, 0), QString());

  // Round trip over every byte value: 256 bytes give 512 upper-case digits, and HexToBytes turns
  // them back into the same table.
  std::array<uint8_t, 256> all;
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  const QString text = BytesToHex(all.data(), 256);
  ASSERT_EQ(text.size(), 512);
  EXPECT_EQ(text, text.toUpper());
  std::array<uint8_t, 256> back{};
  // toLatin1 is enough here because the text holds only hex digits.
  EXPECT_EQ(HexToBytes(text.toLatin1().constData(), back.data(), back.size()), 256);
  EXPECT_EQ(back, all);
}

struct SplitCase {
  QString delimiter;
  QString text;
  // Passed as SplitText's third argument. The one-character rows show it has no effect with such a
  // delimiter.
  int count;
  QStringList expected;
};

// With a one-character delimiter a field may be quoted. A delimiter inside quotes stays in the
// field, a doubled quote becomes one quote, an unclosed quote runs to the end of the text, and
// spaces around fields are kept.
TEST(SplitText, Table) {
  // With a longer delimiter the count picks the mode. A count of 0 drops trailing empty items, so
  // 'x;;' gives only 'x', while leading empties stay. A positive count fixes the number of items:
  // the rest goes into the last item, or empty items are added, as 'a' with 3 shows. A count of -1
  // keeps every item, so empty text gives one empty item. Matches are taken left to right, so
  // 'a;;;b' splits at its first two semicolons.
  const SplitCase cases[] = {
      // One character: strict, empty items kept, count ignored.
      {",", "a,,b,", 0, {"a", "", "b", ""}},
      {",", "a,,b,", 2, {"a", "", "b", ""}},
      {",", "a,,b,", -1, {"a", "", "b", ""}},
      {",", "", 0, {}},
      {",", ",a", 0, {"", "a"}},
      {",", " a , b ", 0, {" a ", " b "}},
      {",", "\"x,y\",z", 0, {"x,y", "z"}},
      {",", "\"say \"\"hi\"\"\",", 0, {"say \"hi\"", ""}},
      {",", "\"open,end", 0, {"open,end"}},
      {"|", "Off|On", 0, {"Off", "On"}},
      // Longer delimiter.
      {";;", "x.htm;;y.png", 0, {"x.htm", "y.png"}},
      {";;", "x;;", 0, {"x"}},
      {";;", "", 0, {}},
      {";;", ";;;;a;;;;", 0, {"", "", "a"}},
      {";;", "a;;b;;c", 2, {"a", "b;;c"}},
      {";;", "a;;b", 1, {"a;;b"}},
      {";;", "a", 3, {"a", "", ""}},
      {";;", "", -1, {""}},
      {";;", "x;;", -1, {"x", ""}},
      {";;", "a;;;b", 0, {"a", ";b"}},
  };
  for (const SplitCase& c : cases) {
    // The trace names delimiter, text and count, since several rows share the same text.
    SCOPED_TRACE(("[" + c.delimiter + "] [" + c.text + "] " + QString::number(c.count)).toStdString());
    EXPECT_EQ(SplitText(c.delimiter, c.text, c.count), c.expected);
  }
}

struct ValueListCase {
  QString text;
  QStringList expected;
};

// A range start-end/step gives start, start + step and so on up to and including end, each printed
// with one decimal. '0-1/0.25' makes 0, 0.25, 0.5, 0.75 and 1, shown as 0.0, 0.3, 0.5, 0.8 and
// 1.0. '0-1/0.1' still reaches 1.0 as its eleventh entry although 0.1 is not exact in binary. A
// reversed range such as '5-1/1' gives nothing, and a trailing '|' adds one empty entry.
TEST(ExpandValueList, Entries) {
  const ValueListCase cases[] = {
      {"", {}},
      {"0-2/0.5", {"0.0", "0.5", "1.0", "1.5", "2.0"}},
      {"5-1/1", {}},
      {"Low", {"Low"}},
      {"1/2", {"1"}},
      {"Off|1-3/1|On", {"Off", "1.0", "2.0", "3.0", "On"}},
      {"a-b|c", {"a-b", "c"}},
      {"x|1/2", {"x", "1/2"}},
      {"10-12/1|", {"10.0", "11.0", "12.0", ""}},
      {"0-1/0.1", {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}},
      {"1-2-9/1", {"1.0", "2.0"}},
      {"0.5-0.5/1", {"0.5"}},
      {" 1 - 2 / 1 ", {"1.0", "2.0"}},
      {"+1-2/1", {"1.0", "2.0"}},
      {"0-1/0.25", {"0.0", "0.3", "0.5", "0.8", "1.0"}},
      {"100-300/100", {"100.0", "200.0", "300.0"}},
  };
  for (const ValueListCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(ExpandValueList(c.text), c.expected);
  }
  // 10000 entries are accepted; the next test shows that 10001 throw.
  EXPECT_EQ(ExpandValueList("1-10000/1").size(), 10000);
}

// Each text must throw ValueListError with 'value list' in its message. A try/catch is used rather
// than EXPECT_THROW so that the message can be checked as well.
TEST(ExpandValueList, RangesThatCannotExpandThrow) {
  const char* cases[] = {
      "a-b",                  // range without step
      "0-10",                 // range without step
      "-",                    // empty bounds, no step
      "x-2/1",                // start not a number
      "0-y/1",                // end not a number
      "0-2/z",                // step not a number
      "0-2/",                 // empty step
      "0-2/0",                // zero step never ends
      "0-2/-1",               // neither does a negative one
      "5-1/0",                // a zero step is refused even when no entry would be made
      "0-2/nan",              // NaN step
      "0-inf/1",              // infinite end
      "0-1e39/1",             // beyond the float range
      "0-10000/1",            // 10001 entries
      "0-1/0.00001",          // 100001 entries
      "16777216-16777300/1",  // 1 does not move a float that large
      "a|0-2/0|b",            // a bad range inside a list
      "1|2-x/1",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    try {
      ExpandValueList(QString::fromUtf8(text));
      // Reached only when the call returned without throwing.
      ADD_FAILURE() << "no ValueListError";
    } catch (const ValueListError& e) {
      EXPECT_NE(std::string(e.what()).find("value list"), std::string::npos) << e.what();
    }
  }
}

// Restores the default locales whatever the test does.
class GermanLocale {
 public:
  // Saves the Qt default locale and the current C locale name before changing either; setlocale
  // with nullptr only queries. The C locale is tried under three common names because which one
  // exists depends on the system. If none is accepted, cGerman_ stays false and only the Qt side
  // is German.
  GermanLocale() : qtDefault_(QLocale()), cLocale_(std::setlocale(LC_ALL, nullptr)) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_ALL, name)) {
        cGerman_ = true;
        break;
      }
    }
  }
  // Runs however the test body ends, so later tests start from the saved C and Qt locales.
  ~GermanLocale() {
    std::setlocale(LC_ALL, cLocale_.c_str());
    QLocale::setDefault(qtDefault_);
  }
  bool cGerman() const { return cGerman_; }

 private:
  QLocale qtDefault_;
  // A copy of the name, because the string setlocale returns may be overwritten by the next
  // setlocale call.
  std::string cLocale_;
  bool cGerman_ = false;
};

// Even with a comma as the decimal point, value lists are read and printed with a dot. '0,5' as a
// step is refused, and 1000 is printed with no group separator.
TEST(ExpandValueList, NumbersIgnoreTheLocale) {
  GermanLocale german;
  EXPECT_EQ(QLocale().decimalPoint(), ",");  // the Qt default locale really is German
  // Only a note: without a German C locale the test still checks the Qt default locale.
  if (!german.cGerman()) std::printf("note: no de_DE C locale here; only the Qt default locale is German\n");
  EXPECT_EQ(ExpandValueList("0-1/0.5"), (QStringList{"0.0", "0.5", "1.0"}));
  EXPECT_EQ(ExpandValueList("1000-3000/1000"), (QStringList{"1000.0", "2000.0", "3000.0"}));
  EXPECT_THROW(ExpandValueList("0-1/0,5"), ValueListError);
}

// Bit 0 becomes the first character. 0xA0 has bits 5 and 7 set, giving '00000101'. Only the low
// eight bits count, so 0x1FF and -1 both give all ones.
TEST(ByteToBinaryText, LeastSignificantBitFirst) {
  const std::pair<int, const char*> cases[] = {
      {0x01, "10000000"},  {0xA0, "00000101"}, {0x00, "00000000"},
      {0x1FF, "11111111"}, {-1, "11111111"},   {0x80, "00000001"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ByteToBinaryText(value), QString(text)) << value;
}

}  // namespace
