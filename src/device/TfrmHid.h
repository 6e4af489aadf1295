#pragma once
// The adapter chooser shown when more than one adapter is plugged in. Its
// result is the chosen line + 1; closed by the system it gives 2.
#include <QDialog>
#include <QString>

class QListWidget;

class TfrmHid : public QDialog {
  Q_OBJECT
 public:
  // The source lines carry their adapter's path as item data (Qt::UserRole).
  TfrmHid(QListWidget* source, QWidget* owner);
  QListWidget* HidList = nullptr;
  void HidListDblClick();
  static constexpr int kSystemCloseResult = 2;

  // The chooser line for an adapter line of the main window.
  static QString ChooserLine(const QString& adapterLine);

  // Adapters that come and go while the chooser shows. Once fewer than two
  // lines are left there is nothing to choose: it closes with nothing picked.
  void AddAdapter(const QString& adapterLine, const QString& path);
  void DropAdapter(const QString& path);

  // The path of the adapter a result picks; empty when its line is gone.
  QString PickedAdapter(int result) const;

 public slots:
  void reject() override;

 private:
  void AddLine(const QString& adapterLine, const QString& path);
  // Set once a line came or went: a result may then name a line as it was.
  bool linesChanged_ = false;
};
