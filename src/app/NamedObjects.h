#pragma once
// Every named object under a root, found in one walk. The language pass
// looks up a hundred fixed controls by name; a findChild per control walks
// the whole window each time, which is most of that pass on a window whose
// pages are built.
#include <QHash>
#include <QObject>
#include <QString>

class NamedObjects {
 public:
  // For every name, the object findChild(name) on root would return: the
  // walk visits in its order (a parent's children before their children)
  // and keeps the first object met under each name.
  explicit NamedObjects(const QObject* root);

  QObject* find(const QString& name) const { return objects_.value(name); }

 private:
  void visit(const QObject* parent);
  QHash<QString, QObject*> objects_;
};
