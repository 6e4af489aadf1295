/*
 * Implements a vertical list of clickable items, each an image and a wrapping label. The list
 * holds the item order and the selected index, and an item reaches its list through its parent
 * widget. Inserting and removing keep the same item selected at its new position.
 */
#include "app/NavList.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

NavItem::NavItem(const QString& name, int tag, QWidget* parent)
    : QFrame(parent), image_(new QLabel(this)), label_(new QLabel(this)) {
  setObjectName(name);
  // tag() reads the value back from this dynamic property.
  setProperty("Tag", tag);
  setCursor(Qt::PointingHandCursor);
  setAutoFillBackground(true);
  setFixedHeight(46);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 3, 4, 3);
  row->setSpacing(6);
  image_->setFixedSize(32, 32);
  image_->setScaledContents(true);
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  row->addWidget(image_);
  row->addWidget(label_, 1);
  setSelected(false);
}

int NavItem::tag() const {
  return property("Tag").toInt();
}

NavListBox* NavItem::list() const {
  return qobject_cast<NavListBox*>(parentWidget());
}

void NavItem::setSelected(bool selected) {
  selected_ = selected;
  setFrameShape(selected ? QFrame::StyledPanel : QFrame::NoFrame);
  QPalette pal = palette();
  // Fully transparent when not selected, so what is behind the item shows through.
  pal.setColor(QPalette::Window, selected ? QColor(0xCC, 0xE4, 0xF7) : QColor(0, 0, 0, 0));
  setPalette(pal);
}

void NavItem::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
  NavListBox* owner = list();
  // The selection changes before either signal fires, so handlers see the new index.
  if (owner) owner->setItemIndex(owner->indexOf(this));
  emit clicked(this);
  if (owner) emit owner->itemClicked(this);
}

NavListBox::NavListBox(const QString& name, QWidget* parent)
    : QFrame(parent), layout_(new QVBoxLayout(this)) {
  setObjectName(name);
  setFrameShape(QFrame::StyledPanel);
  layout_->setContentsMargins(2, 2, 2, 2);
  layout_->setSpacing(2);
  // The trailing stretch keeps items at the top, and insert positions up to count() stay before
  // it.
  layout_->addStretch(1);
}

NavItem* NavListBox::item(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

int NavListBox::indexOf(const NavItem* item) const {
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i] == item) return i;
  return -1;
}

void NavListBox::takeItem(NavItem* item) {
  const int i = indexOf(item);
  if (i < 0) return;
  // The selected item is noted first so its index can be found again. For example, if the item at
  // 3 is selected and the item at 1 is removed, the selection moves to 2. Removing the selected
  // item leaves none selected.
  NavItem* selected = this->item(index_);
  items_.removeAt(i);
  layout_->removeWidget(item);
  item->setSelected(false);
  index_ = selected && selected != item ? indexOf(selected) : -1;
}

void NavListBox::insertItem(int position, NavItem* item) {
  if (!item) return;
  // An item already in a list, this one included, is taken out first so it is never listed twice.
  if (NavListBox* old = item->list()) old->takeItem(item);
  NavItem* selected = this->item(index_);
  // Out-of-range positions are clamped: -5 inserts at the front and 99 appends.
  position = qBound(0, position, count());
  item->setParent(this);
  items_.insert(position, item);
  layout_->insertWidget(position, item);
  item->show();
  index_ = selected ? indexOf(selected) : -1;
}

void NavListBox::setItemIndex(int index) {
  // Any out-of-range index clears the selection, and every item's look is reset to match.
  index_ = index >= 0 && index < count() ? index : -1;
  for (int i = 0; i < items_.size(); ++i) items_[i]->setSelected(i == index_);
}

void NavListBox::setBackgroundImage(const QPixmap& picture) {
  background_ = picture;
  update();
}

void NavListBox::paintEvent(QPaintEvent* event) {
  if (!background_.isNull()) {
    QPainter p(this);
    p.drawPixmap(rect(), background_);
  }
  QFrame::paintEvent(event);
}
