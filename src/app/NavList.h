#pragma once
// The navigation list: a column of items, each a picture and a caption.
// Items move between the shown list and a hidden holder list, so the list
// is built from our own item widgets rather than a model view.
#include <QFrame>
#include <QPixmap>
#include <QVector>

class QLabel;
class QVBoxLayout;
class NavListBox;

class NavItem : public QFrame {
  Q_OBJECT

 public:
  // Tag is stored as the int property "Tag".
  NavItem(const QString& name, int tag, QWidget* parent = nullptr);
  int tag() const;
  QLabel* image() const { return image_; }
  QLabel* label() const { return label_; }
  NavListBox* list() const;
  void setSelected(bool selected);

 signals:
  void clicked(NavItem* item);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLabel* image_;
  QLabel* label_;
  bool selected_ = false;
};

class NavListBox : public QFrame {
  Q_OBJECT

 public:
  explicit NavListBox(const QString& name, QWidget* parent = nullptr);

  int count() const { return static_cast<int>(items_.size()); }
  NavItem* item(int index) const;
  int indexOf(const NavItem* item) const;
  // Takes the item from whatever list holds it and puts it at position
  // (clamped to 0..count()).
  void insertItem(int position, NavItem* item);
  void addItem(NavItem* item) { insertItem(count(), item); }
  // Removes the item from this list without deleting it (parent kept).
  void takeItem(NavItem* item);

  // Selected row, -1 for none.
  int itemIndex() const { return index_; }
  void setItemIndex(int index);

  void setBackgroundImage(const QPixmap& picture);

 signals:
  // A click on an item: the item is selected, then this is emitted.
  void itemClicked(NavItem* item);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class NavItem;
  QVBoxLayout* layout_;
  QVector<NavItem*> items_;
  int index_ = -1;
  QPixmap background_;
};
