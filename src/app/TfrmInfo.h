#pragma once
// The information dialog behind ReportMessage: one text and an OK button.
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInfo(QWidget* owner);
  QLabel* Label1;
  QPushButton* btnOk;
  void btnOkClick();
};
