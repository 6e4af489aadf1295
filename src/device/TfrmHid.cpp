/*
 * Builds a frameless dialog listing the main window's adapter lines, each item carrying its
 * adapter path as data. The dialog ends with the double-clicked row plus one, or with
 * kSystemCloseResult when the system closes it. AddAdapter and DropAdapter keep the list current
 * while it shows and mark it as changed. PickedAdapter maps a result back to a path.
 */
#include "device/TfrmHid.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

TfrmHid::TfrmHid(QListWidget* source, QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmHid"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(350, 191);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* caption = new QLabel(QStringLiteral("请选择连接设备"), this);
  caption->setObjectName(QStringLiteral("Panel1"));
  caption->setFixedHeight(30);
  caption->setAlignment(Qt::AlignCenter);
  caption->setFrameShape(QFrame::Panel);
  layout->addWidget(caption);
  HidList = new QListWidget(this);
  HidList->setObjectName(QStringLiteral("HidList"));
  layout->addWidget(HidList);
  if (source)
    for (int i = 0; i < source->count(); ++i)
      AddLine(source->item(i)->text(), source->item(i)->data(Qt::UserRole).toString());
  connect(HidList, &QListWidget::itemDoubleClicked, this, [this] { HidListDblClick(); });
  // Centres the dialog over its owner.
  if (owner) move(owner->geometry().center() - rect().center());
}

QString TfrmHid::ChooserLine(const QString& adapterLine) {
  // A line containing "FS" gets the VORTELIN suffix; every other line is labelled as an LCD
  // program box.
  return adapterLine + (adapterLine.contains(QLatin1String("FS")) ? QStringLiteral("    VORTELIN")
                                                                  : QStringLiteral("    LCD Program Box"));
}

void TfrmHid::AddLine(const QString& adapterLine, const QString& path) {
  auto* item = new QListWidgetItem(ChooserLine(adapterLine), HidList);
  item->setData(Qt::UserRole, path);
}

void TfrmHid::AddAdapter(const QString& adapterLine, const QString& path) {
  // A path already listed is ignored and does not mark the list as changed.
  for (int i = 0; i < HidList->count(); ++i)
    if (HidList->item(i)->data(Qt::UserRole).toString() == path) return;
  AddLine(adapterLine, path);
  linesChanged_ = true;
}

void TfrmHid::DropAdapter(const QString& path) {
  bool dropped = false;
  // Going backwards keeps takeItem from shifting rows not yet checked, so every line with this
  // path goes.
  for (int i = HidList->count() - 1; i >= 0; --i) {
    if (HidList->item(i)->data(Qt::UserRole).toString() != path) continue;
    delete HidList->takeItem(i);
    dropped = true;
  }
  if (!dropped) return;
  linesChanged_ = true;
  // done(0) becomes line -1 in PickedAdapter; since the list has changed, that gives an empty
  // path.
  if (HidList->count() < 2) done(0);
}

QString TfrmHid::PickedAdapter(int result) const {
  const int count = HidList->count();
  if (count == 0) return QString();
  int line = result - 1;
  // Whatever an unchanged chooser answered, a listed line is taken; after a
  // change a line beyond the list is one that has gone.
  if (!linesChanged_) line = std::clamp(line, 0, count - 1);
  return line >= 0 && line < count ? HidList->item(line)->data(Qt::UserRole).toString() : QString();
}

void TfrmHid::HidListDblClick() {
  const int index = HidList->currentRow();
  if (index < 0) return;  // no line under the click: stay open
  // Row 0 ends the dialog with 1, because 0 is kept for closing with nothing picked.
  done(index + 1);
}

void TfrmHid::reject() {
  done(kSystemCloseResult);
}
