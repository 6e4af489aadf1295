#pragma once
// The widgets the parameter pages were built with, by item index. Finding
// them by object name searched every widget of the window for each look-up;
// the handlers look up items on every combo change and every fill.
#include <QPointer>
#include <array>
#include <vector>

#include "params/ProfileRecords.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

class ItemWidgetRegistry {
 public:
  // An item of the pages as built, in page order.
  struct BuiltItem {
    int index = 0;
    int mode = 0;  // the effective mode it was built for
  };

  // Forgets every widget and the build order (the pages are being replaced).
  void clear();

  // An item of the build joins the build order (once). False, and nothing
  // kept, for an index outside the item table.
  bool addItem(int index, int mode);
  // Each widget is held weakly: one deleted some other way reads back as
  // null. An index outside the item table keeps nothing.
  void setCaption(int index, QLabel* label);               // "lItemN"
  void setCombo(int index, QComboBox* combo);              // "cbItemN"
  void setValue(int index, QWidget* value);                // "eItemN"
  void setValueLabel(int index, QLabel* label);            // "leItemN"
  void setModeSelector(QComboBox* mode, QLineEdit* name);  // "cbMode", "eName"

  // Null for an index outside the table, an item not built, or a widget
  // gone since.
  QLabel* caption(int index) const;
  QComboBox* combo(int index) const;
  // The spin box, curve hex box, track bar or read-out box.
  QWidget* value(int index) const;
  QLabel* valueLabel(int index) const;
  QComboBox* modeCombo() const;
  QLineEdit* nameBox() const;

  const std::vector<BuiltItem>& builtItems() const { return built_; }

 private:
  struct Slot {
    QPointer<QLabel> caption;
    QPointer<QComboBox> combo;
    QPointer<QWidget> value;
    QPointer<QLabel> valueLabel;
  };
  const Slot* find(int index) const;
  Slot* find(int index);

  std::array<Slot, kMaxItems> items_{};
  std::vector<BuiltItem> built_;
  QPointer<QComboBox> mode_;
  QPointer<QLineEdit> name_;
};
