/*
 * Holds weak pointers to each item's widgets in a fixed table of kMaxItems slots, plus the mode
 * selector and the name box, and keeps the build order apart. Setters and getters both go through
 * find, which checks the index, so writes to an out-of-range index are dropped and reads give
 * null.
 */
#include "params/ItemWidgetRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

void ItemWidgetRegistry::clear() {
  // Value-initializing the array nulls every slot's pointers at once.
  items_ = {};
  built_.clear();
  mode_ = nullptr;
  name_ = nullptr;
}

const ItemWidgetRegistry::Slot* ItemWidgetRegistry::find(int index) const {
  // Valid indexes run from 0 to kMaxItems - 1, so kMaxItems itself is already outside.
  return index >= 0 && index < kMaxItems ? &items_[static_cast<size_t>(index)] : nullptr;
}

ItemWidgetRegistry::Slot* ItemWidgetRegistry::find(int index) {
  return index >= 0 && index < kMaxItems ? &items_[static_cast<size_t>(index)] : nullptr;
}

bool ItemWidgetRegistry::addItem(int index, int mode) {
  if (!find(index)) return false;
  const bool known =
      std::any_of(built_.begin(), built_.end(), [index](const BuiltItem& b) { return b.index == index; });
  if (!known) built_.push_back({index, mode});
  return true;
}

void ItemWidgetRegistry::setCaption(int index, QLabel* label) {
  if (Slot* s = find(index)) s->caption = label;
}

void ItemWidgetRegistry::setCombo(int index, QComboBox* combo) {
  if (Slot* s = find(index)) s->combo = combo;
}

void ItemWidgetRegistry::setValue(int index, QWidget* value) {
  if (Slot* s = find(index)) s->value = value;
}

void ItemWidgetRegistry::setValueLabel(int index, QLabel* label) {
  if (Slot* s = find(index)) s->valueLabel = label;
}

void ItemWidgetRegistry::setModeSelector(QComboBox* mode, QLineEdit* name) {
  mode_ = mode;
  name_ = name;
}

QLabel* ItemWidgetRegistry::caption(int index) const {
  const Slot* s = find(index);
  // QPointer::data() gives null once the widget has been deleted.
  return s ? s->caption.data() : nullptr;
}

QComboBox* ItemWidgetRegistry::combo(int index) const {
  const Slot* s = find(index);
  return s ? s->combo.data() : nullptr;
}

QWidget* ItemWidgetRegistry::value(int index) const {
  const Slot* s = find(index);
  return s ? s->value.data() : nullptr;
}

QLabel* ItemWidgetRegistry::valueLabel(int index) const {
  const Slot* s = find(index);
  return s ? s->valueLabel.data() : nullptr;
}

QComboBox* ItemWidgetRegistry::modeCombo() const {
  return mode_.data();
}

QLineEdit* ItemWidgetRegistry::nameBox() const {
  return name_.data();
}
