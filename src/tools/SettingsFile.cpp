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
  if (t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.'))) t.replace(QLatin1Char(','), QLatin1Char('.'));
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
  lines << t.top << t.controller + s.controller << t.hardware + s.hardware << t.firmware + s.firmware << QString()
        << t.bottom;
  if (s.siteEnabled) {
    lines << QLatin1Char('[') + t.mode + QLatin1Char(']') << s.modeText << QString()
          << QLatin1Char('[') + t.name + QLatin1Char(']') << s.name;
    entries << QStringLiteral("name=") + s.name;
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
      lines << OptionRows(it.entries, it.selected, colWidth, colNumber);
      entries << n + QLatin1Char('=') + QString::number(it.selected >= 0 ? it.selected + 1 : 0);
    }
    if (it.hasNumber) {
      lines << QStringLiteral("Min:") + SettingsNumber(it.minimum) << QStringLiteral("Max:") + SettingsNumber(it.maximum)
            << QStringLiteral("Val:") + SettingsNumber(it.value);
      if (it.hasCombo)
        entries << n + QStringLiteral("t=") + SettingsNumber(it.value);
      else
        entries << n + QLatin1Char('=') + SettingsNumber(it.value);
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

ImportPlan PlanSettingsImport(const IniFile& file, const QString& section, const ExportSnapshot& current,
                              int (*curveBytes)(int mode)) {
  ImportPlan plan;
  if (file.readString(section, QStringLiteral("1"), QString()).isEmpty()) return plan;
  plan.matches = true;
  if (current.siteEnabled) plan.name = file.readString(section, QStringLiteral("name"), current.name);
  for (const ExportedItem& it : current.items) {
    if (it.mode == kModeHidden || it.mode == kModeReadout) continue;
    const QString n = QString::number(it.index + 1);
    ImportedItem in;
    in.index = it.index;
    bool refused = false;
    if (it.hasCombo) {
      bool ok = false;
      const int v = file.readString(section, n, QString()).trimmed().toInt(&ok);
      // 0 (nothing chosen) or a number past the entries has no entry to
      // show: the item keeps its choice rather than send an undefined one.
      if (ok && v >= 1 && v <= it.entries.size())
        in.selected = v - 1;
      else
        refused = true;
    }
    if (it.hasNumber) {
      const QString key = it.hasCombo ? n + QLatin1Char('t') : n;
      const auto v = ParseSettingsNumber(file.readString(section, key, QString()));
      if (v && *v >= it.minimum - 1e-9 && *v <= it.maximum + 1e-9)
        in.number = *v;
      else
        refused = true;
    }
    if (it.hasHex) {
      const QString hex = file.readString(section, n + QLatin1Char('t'), QString()).trimmed();
      if (hex.size() == 2 * curveBytes(it.mode) && IsHex(hex))
        in.hex = hex.toUpper();
      else
        refused = true;
    }
    if (refused) plan.refused << n + QStringLiteral(".[") + it.caption + QLatin1Char(']');
    plan.items.push_back(in);
  }
  return plan;
}
