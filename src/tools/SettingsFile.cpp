#include "tools/SettingsFile.h"

#include <QRegularExpression>
#include <cmath>

#include "app/IniFile.h"
#include "params/Profile.h"

namespace {

constexpr char kCrLf[] = "\r\n";

QString TrimBlanksAndControls(const QString& s) {
  int from = 0, to = s.size();
  while (from < to && s[from].unicode() <= 0x20) ++from;
  while (to > from && s[to - 1].unicode() <= 0x20) --to;
  return s.mid(from, to - from);
}

bool IsHex(const QString& s) {
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
  return hex.match(s).hasMatch();
}

// A name on one line: a line break in it (a device's name is any 15 bytes)
// would start an entry of its own in the ini part.
QString OneLine(const QString& text) {
  QString t = text;
  for (QChar& c : t)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return t;
}

// What an import reads back for a value the export wrote.
QString AsReadBack(const QString& value) {
  IniFile file;
  file.loadFromBytes("[v]\r\nv=" + OneLine(value).toUtf8() + "\r\n");
  return file.readString(QStringLiteral("v"), QStringLiteral("v"), QString());
}

}  // namespace

QString SettingsSectionName(const QString& controller, const QString& hardware, const QString& firmware) {
  return controller + QLatin1Char(' ') + hardware + QLatin1Char(' ') + firmware;
}

QString SettingsNumber(double value) {
  // The C locale of QString::number: a file written under a "," locale must
  // read back anywhere.
  QString s = QString::number(value, 'f', 1);
  if (s == QLatin1String("-0.0")) s = QStringLiteral("0.0");
  return s;
}

std::optional<double> ParseSettingsNumber(const QString& text) {
  QString t = text.trimmed();
  if (t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.')))
    t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

QStringList OptionRows(const QStringList& entries, int selected, int colWidth, int colNumber) {
  if (colWidth < 1) colWidth = kDefaultColWidth;
  if (colNumber < 1) colNumber = kDefaultColNumber;
  QStringList rows;
  QByteArray buffer;
  const qsizetype limit = static_cast<qsizetype>(colNumber - 1) * colWidth;
  for (int j = 0; j < entries.size(); ++j) {
    QByteArray cell = entries[j].toUtf8();
    if (j == selected) cell += "(+)";
    buffer += cell;
    if (j != entries.size() - 1 && cell.size() < colWidth) buffer += QByteArray(colWidth - cell.size(), ' ');
    if (j % colNumber == colNumber - 1 || buffer.size() > limit) {
      rows << TrimBlanksAndControls(QString::fromUtf8(buffer));
      buffer.clear();
    }
  }
  if (!buffer.isEmpty()) {
    const QString last = TrimBlanksAndControls(QString::fromUtf8(buffer));
    if (!last.isEmpty()) rows << last;
  }
  return rows;
}

QByteArray BuildSettingsFile(const ExportSnapshot& s, const ExportTexts& t, int colWidth, int colNumber) {
  QStringList lines;
  QStringList entries;  // key=value lines of the ini section
  lines << t.top << t.controller + s.controller << t.hardware + s.hardware << t.firmware + s.firmware
        << QString() << t.bottom;
  if (s.siteEnabled) {
    lines << QLatin1Char('[') + t.mode + QLatin1Char(']') << s.modeText << QString()
          << QLatin1Char('[') + t.name + QLatin1Char(']') << OneLine(s.name);
    entries << QStringLiteral("name=") + OneLine(s.name);
  }
  lines << QString();
  for (const ExportedItem& it : s.items) {
    const QString n = QString::number(it.index + 1);
    if (it.mode == kModeHidden || it.mode == kModeReadout) {
      lines << QString();
      continue;
    }
    lines << n + QStringLiteral(".[") + it.caption + QLatin1Char(']');
    if (it.hasCombo) {
      // A kept value has no entry of its own: no entry is marked.
      lines << OptionRows(it.entries, it.keptEntry ? -1 : it.selected, colWidth, colNumber);
      entries << n + QLatin1Char('=') + QString::number(ExportedChoice(it));
    }
    if (it.hasNumber) {
      const QString value = SettingsNumber(ExportedNumber(it));
      lines << QStringLiteral("Min:") + SettingsNumber(it.minimum)
            << QStringLiteral("Max:") + SettingsNumber(it.maximum) << QStringLiteral("Val:") + value;
      entries << n + (it.hasCombo ? QStringLiteral("t=") : QStringLiteral("=")) + value;
    }
    if (it.hasHex) entries << n + QStringLiteral("t=") + it.hex;
    lines << QString();
  }
  lines << QLatin1Char('[') + SettingsSectionName(s.controller, s.hardware, s.firmware) + QLatin1Char(']');
  lines << entries;
  QByteArray out;
  for (const QString& line : lines) out += line.toUtf8() + kCrLf;
  return out;
}

int ExportedChoice(const ExportedItem& item) {
  if (item.keptEntry) return *item.keptEntry + 1;
  return item.selected >= 0 ? item.selected + 1 : 0;
}

double ExportedNumber(const ExportedItem& item) {
  return item.keptNumber.value_or(item.value);
}

QString ItemLabel(const ExportedItem& item) {
  return QString::number(item.index + 1) + QStringLiteral(".[") + item.caption + QLatin1Char(']');
}

bool ImportMatches(const IniFile& file, const QString& section) {
  return !file.readString(section, QStringLiteral("1"), QString()).isEmpty();
}

ImportedName PlanNameImport(const IniFile& file, const QByteArray& bytes, const QString& section,
                            const QString& shownName) {
  ImportedName in;
  const QString key = QStringLiteral("name");
  // The file reads with replacement characters where it is not UTF-8; as a
  // name they would reach the device. Only the name is free text: any
  // other value with such bytes is no number or hex and is refused anyway.
  if (const auto raw = IniFile::valueBytes(bytes, section, key); raw && FirstInvalidUtf8(*raw) >= 0) {
    in.refused = true;
    return in;
  }
  if (!file.hasKey(section, key)) return in;
  const QString name = file.readString(section, key, QString());
  if (name != AsReadBack(shownName)) in.name = name;
  return in;
}

ImportedItem PlanItemImport(const IniFile& file, const QString& section, const ExportedItem& it,
                            int (*curveBytes)(int mode)) {
  ImportedItem in;
  in.index = it.index;
  if (it.mode == kModeHidden || it.mode == kModeReadout) return in;
  const QString n = QString::number(it.index + 1);
  if (it.hasCombo) {
    bool ok = false;
    const int v = file.readString(section, n, QString()).trimmed().toInt(&ok);
    // 0 (nothing chosen) or a number past the entries has no entry to
    // show: unless it is the item's own value, the item keeps its choice
    // rather than send an undefined one.
    const bool unchanged = ok && v == ExportedChoice(it);
    if (!unchanged && ok && v >= 1 && v <= it.entries.size())
      in.selected = v - 1;
    else if (!unchanged)
      in.refused = true;
  }
  if (it.hasNumber) {
    const QString key = it.hasCombo ? n + QLatin1Char('t') : n;
    const auto v = ParseSettingsNumber(file.readString(section, key, QString()));
    const bool unchanged = v && v == ParseSettingsNumber(SettingsNumber(ExportedNumber(it)));
    if (!unchanged && v && *v >= it.minimum - 1e-9 && *v <= it.maximum + 1e-9)
      in.number = *v;
    else if (!unchanged)
      in.refused = true;
  }
  if (it.hasHex) {
    const QString hex = file.readString(section, n + QLatin1Char('t'), QString()).trimmed();
    const bool unchanged = hex.compare(it.hex.trimmed(), Qt::CaseInsensitive) == 0;
    if (!unchanged && hex.size() == 2 * curveBytes(it.mode) && IsHex(hex))
      in.hex = hex.toUpper();
    else if (!unchanged)
      in.refused = true;
  }
  return in;
}
