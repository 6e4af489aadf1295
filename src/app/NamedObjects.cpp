/*
 * Collects every named descendant of root into a hash in one recursive walk.
 */
#include "app/NamedObjects.h"

NamedObjects::NamedObjects(const QObject* root) {
  objects_.reserve(1024);
  visit(root);
}

void NamedObjects::visit(const QObject* parent) {
  const QObjectList& children = parent->children();
  for (QObject* child : children) {
    const QString name = child->objectName();
    if (!name.isEmpty() && !objects_.contains(name)) objects_.insert(name, child);
  }
  // All of a parent's children are recorded before any of their own children.
  for (QObject* child : children) visit(child);
}
