#pragma once
// Between a curve item's hex text and its editor: which editor, its scale,
// labels and limits from the profile and the linked items, the curve's
// values and control points, and the hex text again after OK. Plain logic;
// the window only reads the linked combos and shows the dialogs.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "params/ProfileRecords.h"

class CurveModel256;
class CurveModel64;
class WaveTableModel;

// The selected entry of a linked option combo (index -1: none selected).
struct LinkedCombo {
  int selected = -1;
  QString selectedText;
};
// Looks up the option combo of an item; nullopt when there is none.
using LinkedComboLookup = std::function<std::optional<LinkedCombo>(int item)>;

// Why an editor does not open: a lang.ini text key of section common and
// its built-in text.
struct CurveRefusal {
  QString key;
  QString text;
};

struct CurveOpening {
  int mode = 0;  // 3, 4, 8, 9 or 11
  int bytes = 0;
  std::vector<uint8_t> original;  // the decoded hex text
  int pointLimit = 16;
  int low = 0, high = 0;  // RPM limits (modes 3, 9)
  int lockIndex = 0;      // mode 9
  int valueScale = 64;    // mode 11: the byte that value 256 stands for
  float yScale = 1.0f;
  float yOffset = 0.0f;
  QStringList xLabels, yLabels;  // 9 each, left to right and top to bottom
  QString detail;
  // Link numbers filled in for empty ones; the caller keeps them with the item.
  QString locklink, minlink, maxlink;
  // Values as the editor showed them at first; an entry the user leaves at
  // its first value is written back with its original bytes.
  std::vector<double> loaded;
};

// Prepares the editor of a curve item (tag = its index). Refuses hex text
// that is not exactly the curve's length, a missing or unreadable linked
// combo of an RPM curve, and RPM limits that are equal or inverted.
std::variant<CurveOpening, CurveRefusal> PrepareCurveEditor(const ITEM& item, int tag, const QString& hex,
                                                            bool chinese, const LinkedComboLookup& combos);

// Exactly `bytes` bytes of hex text, or nullopt.
std::optional<std::vector<uint8_t>> DecodeCurveHex(const QString& hex, int bytes);

// Fill the editor models (modes 8 and 9; 11; 3 and 4) and note the loaded values.
void LoadCurveEditor(CurveModel256& m, CurveOpening& o);
void LoadCurveEditor(CurveModel64& m, CurveOpening& o);
void LoadCurveEditor(WaveTableModel& m, CurveOpening& o);

// The hex text of the edited curve: what the editor shows. An OK without an
// edit gives the text back; after an edit an entry keeps its original bytes
// only where they show the value on the page (the RPM curve and the
// wave tables may show a loaded entry otherwise: locked, raised to its left
// neighbour, limited to the range).
QString CurveEditorResult(const CurveModel256& m, const CurveOpening& o);
QString CurveEditorResult(const CurveModel64& m, const CurveOpening& o);
QString CurveEditorResult(const WaveTableModel& m, const CurveOpening& o);
