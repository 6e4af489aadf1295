#include "device/TfrmHid.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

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
    for (int i = 0; i < source->count(); ++i) HidList->addItem(ChooserLine(source->item(i)->text()));
  connect(HidList, &QListWidget::itemDoubleClicked, this, [this] { HidListDblClick(); });
  if (owner) move(owner->geometry().center() - rect().center());
}

QString TfrmHid::ChooserLine(const QString& adapterLine) {
  return adapterLine + (adapterLine.contains(QLatin1String("FS")) ? QStringLiteral("    VORTELIN")
                                                                  : QStringLiteral("    LCD Program Box"));
}

void TfrmHid::HidListDblClick() {
  const int index = HidList->currentRow();
  if (index < 0) return;  // no line under the click: stay open
  done(index + 1);
}

void TfrmHid::reject() {
  done(kSystemCloseResult);
}
