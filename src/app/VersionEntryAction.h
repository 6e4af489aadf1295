#pragma once
// An entry of the supported-devices menu. Its Tag (place in the menu) and
// Hint (profile section) are properties of the class rather than dynamic
// ones: a large lang.ini has hundreds of entries, and each dynamic property
// costs an allocation and an event at start-up. They read and write
// through property() as before.
#include <QAction>

class VersionEntryAction : public QAction {
  Q_OBJECT
  Q_PROPERTY(int Tag MEMBER tag_)
  Q_PROPERTY(QString Hint MEMBER hint_)

 public:
  VersionEntryAction(const QString& caption, int tag, const QString& hint, QObject* parent)
      : QAction(caption, parent), tag_(tag), hint_(hint) {}

 private:
  int tag_;
  QString hint_;
};
