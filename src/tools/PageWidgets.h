#pragma once
// Makers of the named controls the tool pages are built from: lang.ini
// texts and tests find each control by its object name.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QString>

namespace page_widgets {

inline QLabel* label(const QString& name, QWidget* parent, const QString& text = QString()) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  return l;
}

inline QPushButton* button(const QString& name, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  return b;
}

inline QLineEdit* edit(const QString& name, QWidget* parent, bool readOnly = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  return e;
}

inline QSpinBox* number(const QString& name, QWidget* parent, int min, int max, int value) {
  auto* n = new QSpinBox(parent);
  n->setObjectName(name);
  n->setRange(min, max);
  n->setValue(value);
  n->setSingleStep(1);
  return n;
}

}  // namespace page_widgets
