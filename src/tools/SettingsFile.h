#pragma once
// The exported settings file: a readable part for people followed by an ini
// section that the import reads back. Plain values in and out: the window
// takes a snapshot of its item widgets, this turns it into the file's bytes,
// and turns a file back into the values each widget should take.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class IniFile;

// One item of the walk over the pages' group lists, as its widgets stand.
struct ExportedItem {
  int index = 0;  // 0-based item index; the file counts from 1
  int mode = 0;   // effective mode
  QString caption;
  // Option combo (every mode but 5, 6, 7, 10).
  bool hasCombo = false;
  QStringList entries;
  int selected = -1;
  // Track bar (5, 6) or spin box (1, 2).
  bool hasNumber = false;
  double minimum = 0, maximum = 0, value = 0;
  // Curve hex text (3, 4, 8, 9, 11).
  bool hasHex = false;
  QString hex;
  // The device's value where the widget only stands in for it (a kept
  // value): the entry index it would have, which the list lacks, and the
  // number the track bar or spin box cannot show. The file is the user's
  // backup, so it carries these rather than the stand-ins.
  std::optional<int> keptEntry;
  std::optional<double> keptNumber;
};

struct ExportTexts {
  QString top = QStringLiteral("------------ESC Info------------");
  QString controller = QStringLiteral("Controller: ");
  QString hardware = QStringLiteral("Hardware version: ");
  QString firmware = QStringLiteral("Firmware version: ");
  QString bottom = QStringLiteral("------------Setting------------");
  QString mode = QStringLiteral("Mode: ");
  QString name = QStringLiteral("Name: ");
};

struct ExportSnapshot {
  QString controller, hardware, firmware;
  bool siteEnabled = false;
  QString modeText;                 // selected entry of the mode selector
  QString name;                     // the name box
  std::vector<ExportedItem> items;  // in walk order
};

constexpr int kDefaultColWidth = 30;
constexpr int kDefaultColNumber = 3;

// The ini section's name: the three identity texts joined by single blanks.
QString SettingsSectionName(const QString& controller, const QString& hardware, const QString& firmware);

// A number as the file writes it: one digit after a ".", whatever the locale.
QString SettingsNumber(double value);
// Reads "." and "," as the decimal separator; nullopt when not a number.
std::optional<double> ParseSettingsNumber(const QString& text);

// The option rows of one combo: cells padded to colWidth bytes of UTF-8,
// colNumber cells a row, "(+)" behind the selected entry. colWidth below 1
// or colNumber below 1 take their defaults.
QStringList OptionRows(const QStringList& entries, int selected, int colWidth, int colNumber);

// The whole file: UTF-8 without a byte-order mark, CR LF line ends.
QByteArray BuildSettingsFile(const ExportSnapshot& snapshot, const ExportTexts& texts, int colWidth,
                             int colNumber);

// What the file carries for an item: the value of key n of a combo (its
// entry number, 0 for none) and the number of a track bar or spin box.
int ExportedChoice(const ExportedItem& item);
double ExportedNumber(const ExportedItem& item);

// Whether the file holds the device's section with a key "1".
bool ImportMatches(const IniFile& file, const QString& section);

// What the import sets on the name box.
struct ImportedName {
  // nullopt when the file has no name, holds exactly what the export writes
  // for the name shown now, or its name is refused.
  std::optional<QString> name;
  // The name line is not UTF-8 text (a file saved in another encoding):
  // there is no name to take, so the device's name stays.
  bool refused = false;
};

// The name to set from file, read from bytes (the file's bytes file was
// loaded from).
ImportedName PlanNameImport(const IniFile& file, const QByteArray& bytes, const QString& section,
                            const QString& shownName);

// What the import sets on one item. Unset fields leave that widget alone.
struct ImportedItem {
  int index = 0;
  std::optional<int> selected;   // combo index
  std::optional<double> number;  // track bar or spin box value
  std::optional<QString> hex;    // curve text
  bool refused = false;          // a value did not fit: the item keeps it
};

// One item against its widgets as they stand now. A value the file holds
// that is what the export writes for the item now is left alone, so an
// unchanged kept value keeps the device's bytes. Any other value is checked
// against the item (entries, limits, curve length); one that does not fit
// refuses the item, which keeps what it shows. curveBytes(mode) gives the
// byte length of a curve of that mode.
ImportedItem PlanItemImport(const IniFile& file, const QString& section, const ExportedItem& now,
                            int (*curveBytes)(int mode));

// "n.[caption]", as the readable part names an item.
QString ItemLabel(const ExportedItem& item);
