#include "app/TfrmProgress.h"

#include <QLabel>
#include <QProgressBar>

TfrmProgress::TfrmProgress(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      Label1(new QLabel(this)),
      ProgressBar1(new QProgressBar(this)) {
  setObjectName("frmProgress");
  setFixedSize(350, 91);
  setStyleSheet("#frmProgress { border: 1px solid #7A96B4; background: #F4F7FB; }");
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);
  Label1->move(22, 25);
  Label1->setText("Progress Status:Please Waiting");
  Label1->adjustSize();
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(22, 50, 304, 18);
  ProgressBar1->setOrientation(Qt::Horizontal);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
}

void TfrmProgress::start(const QString& text, int maximum) {
  Label1->setText(text);
  Label1->adjustSize();
  ProgressBar1->setMaximum(maximum);
  ProgressBar1->setValue(0);
}

void TfrmProgress::setPosition(int value) {
  if (value == ProgressBar1->value()) return;
  // A bar drawn at once (in the Fusion style most of a millisecond for
  // this one) holds up the operation between two of its exchanges; while
  // updates are off, setValue only asks for a paint.
  ProgressBar1->setUpdatesEnabled(false);
  ProgressBar1->setValue(value);
  ProgressBar1->setUpdatesEnabled(true);
}

bool ProgressDialogUi::progressOpen() const {
  return form_ && form_->ProgressBar1;
}
int ProgressDialogUi::progressValue() const {
  return form_->ProgressBar1->value();
}
int ProgressDialogUi::progressMaximum() const {
  return form_->ProgressBar1->maximum();
}
void ProgressDialogUi::raiseProgress() {
  if (!form_) return;
  form_->show();
  form_->raise();
}
