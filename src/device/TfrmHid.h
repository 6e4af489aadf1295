#pragma once
// The adapter chooser shown when more than one adapter is plugged in. Its
// result is the chosen line + 1; closed by the system it gives 2.
#include <QDialog>

class QListWidget;

class TfrmHid : public QDialog {
  Q_OBJECT
 public:
  TfrmHid(QListWidget* source, QWidget* owner);
  QListWidget* HidList = nullptr;
  void HidListDblClick();
  static constexpr int kSystemCloseResult = 2;

  // The chooser line for an adapter line of the main window.
  static QString ChooserLine(const QString& adapterLine);

 public slots:
  void reject() override;
};
