/*
 * A fixed-size information dialog: a centred, word-wrapped label holding one message and a default
 * OK button whose click accepts the dialog.
 */
#include "app/TfrmInfo.h"

#include <QLabel>
#include <QPushButton>

TfrmInfo::TfrmInfo(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Label1(new QLabel(this)),
      btnOk(new QPushButton(this)) {
  setObjectName("frmInfo");
  setFixedSize(314, 152);
  setWindowTitle(QString::fromUtf8("提示信息"));
  Label1->setObjectName("Label1");
  Label1->setGeometry(20, 30, 280, 60);
  // Plain text, so a message containing angle brackets or ampersands is shown literally rather
  // than read as markup.
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  Label1->setText(QString::fromUtf8("信息"));
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(117, 106, 80, 22);
  btnOk->setText(QString::fromUtf8("确定"));
  // As the default button it also answers Enter, so the dialog closes from the keyboard.
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TfrmInfo::btnOkClick() {
  accept();
}
