#include "tools/CalcText.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {
CalcConversionError notValid(const QString& text, const char* what) {
  return CalcConversionError(
      QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(what)).toStdString());
}

QString printed(const char* format, int precision, long double x) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, format, precision, x);
  if (n < 0) return QString();
  if (n < static_cast<int>(sizeof buffer)) return QString::fromLatin1(buffer, n);
  // Only a fixed form of a huge value gets here.
  QByteArray big(n + 1, '\0');
  std::snprintf(big.data(), big.size(), format, precision, x);
  return QString::fromLatin1(big.constData(), n);
}
}  // namespace

bool TryInteger(const QString& text, int* value) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  qsizetype i = 0;
  bool negative = false;
  if (t[0] == u'+' || t[0] == u'-') {
    negative = t[0] == u'-';
    ++i;
  }
  if (i == t.size()) return false;
  qint64 v = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    if (v > qint64(std::numeric_limits<int>::max()) + 1) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max()) return false;
  *value = static_cast<int>(v);
  return true;
}

bool TryReal(const QString& text, double* value) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  // Only digits, one sign, a point and an exponent: no "inf", "nan" or hex.
  for (QChar c : t)
    if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E')
      return false;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

int ToInteger(const QString& text) {
  int v = 0;
  if (!TryInteger(text, &v)) throw notValid(text, "integer");
  return v;
}

double ToReal(const QString& text) {
  double v = 0;
  if (!TryReal(text, &v)) throw notValid(text, "floating point");
  return v;
}

long double RoundHalfEven(long double x) {
  // The program never leaves the default mode, round to nearest, halves to even.
  return std::nearbyint(x);
}

long double RoundTwoDecimals(long double x) {
  return RoundHalfEven(x * 100.0L) / 100.0L;
}

QString FixedText(long double x, int decimals) {
  QString s = printed("%.*Lf", decimals, x);
  // Minus zero, or a small negative value that rounds to zero, prints "-0.0".
  if (s.startsWith(u'-')) {
    bool zero = true;
    for (qsizetype i = 1; i < s.size(); ++i) zero = zero && (s[i] == u'0' || s[i] == u'.');
    if (zero) s.remove(0, 1);
  }
  return s;
}

QString GeneralText(long double x, int digits) {
  if (x == 0) x = 0;
  QString s = printed("%.*Lg", digits, x);
  const qsizetype e = s.indexOf(u'e');
  if (e < 0) return s;
  // C writes "1.5e-05" and "1e+20"; the pages show "1.5E-5" and "1E20".
  QString mantissa = s.left(e);
  QString exponent = s.mid(e + 1);
  const bool negative = exponent.startsWith(u'-');
  exponent.remove(0, 1);
  while (exponent.size() > 1 && exponent.startsWith(u'0')) exponent.remove(0, 1);
  return mantissa + u'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
}
