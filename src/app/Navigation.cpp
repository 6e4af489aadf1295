/*
 * Decides the page, help column and follow-up flags for a navigation Tag, and builds the window
 * caption with its English date form. Each function works only on its arguments, so calls share no
 * state and need no order.
 */
#include "app/Navigation.h"

// Most tags map to page tag+1. Tag 3 gives 11 when the controller name holds either marker. Tag 7
// gives 12 for Module2..4, no page for Module5 and 8 otherwise. Tag 10 gives 13 only for Module5
// with "VORTELIN". Unknown tags stay at page 0.
NavDecision navigate(int tag, const QString& e, ModuleMode checked) {
  NavDecision d;
  const bool governorDevice =
      e.contains(QLatin1String("Calvoren_HV_V4")) || e.contains(QLatin1String("Calvoren_V4"));
  const bool multiChannel =
      checked == ModuleMode::Module2 || checked == ModuleMode::Module3 || checked == ModuleMode::Module4;
  switch (tag) {
    case 0:
      d.page = 1;
      break;
    case 1:
      d.page = 2;
      break;
    case 2:
      d.page = 3;
      break;
    case 3:
      d.page = governorDevice ? 11 : 4;
      break;
    case 4:
      d.page = 5;
      break;
    case 5:
      d.page = 6;
      break;
    case 6:
      d.page = 7;
      break;
    case 7:
      if (multiChannel)
        d.page = 12;
      else if (checked != ModuleMode::Module5)
        d.page = 8;
      break;
    case 8:
      d.page = 9;
      break;
    case 9:
      d.page = 10;
      break;
    case 10:
      if (checked == ModuleMode::Module5 && e.contains(QLatin1String("VORTELIN"))) d.page = 13;
      break;
    default:
      break;
  }
  d.helpVisible = (tag >= 1 && tag <= 7) || tag == 9;
  d.speedCalc = d.page == 10;
  d.governor = d.page == 11;
  return d;
}

bool DemoEntryVisible(const QString& demo) {
  const QString t = demo.trimmed();
  // Any decimal number counts, so "0.0" hides the entry as "0" does.
  bool ok = false;
  const double n = t.toDouble(&ok);
  if (ok) return n != 0;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return true;
}

QString EnglishDatabaseDate(const QString& v) {
  const int hyphen = v.indexOf(QLatin1Char('-'));
  // Example: "2023-05-17" has its hyphen at 4, so head is "05-17" and the result is "05-17-2023".
  // Without a hyphen, the first five characters are used instead.
  const QString head = hyphen >= 0 ? v.mid(hyphen + 1, 5) : v.left(5);
  return head + QLatin1Char('-') + v.left(4);
}

QString WindowCaption(bool chinese, const QString& title, const QString& softwareVersion,
                      const QString& databaseVersion) {
  const QString head = title + QLatin1Char(' ') + softwareVersion + QLatin1String("      Database: ");
  if (chinese) return head + databaseVersion;
  return head + EnglishDatabaseDate(databaseVersion) + QLatin1String("(MM-DD-YY)");
}
