#include "app/DialogPrompts.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {
// Real dialogs.
class DialogPrompts : public Prompts {
 public:
  void message(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
  bool askYesNo(QWidget* parent, const QString& title, const QString& text) override;
  QString openFileName(QWidget* parent, const QString& title, const QString& dir,
                       const QString& filter) override;
  QString saveFileName(QWidget* parent, const QString& title, const QString& dir,
                       const QString& filter) override;
  int execDialog(QDialog* dialog) override;
  void openExternal(const QUrl& url) override;
  bool openDocument(const QUrl& url) override;
};
}  // namespace

void DialogPrompts::message(QWidget* parent, const QString& title, const QString& text, Icon icon) {
  QMessageBox box(parent);
  box.setWindowTitle(title);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  switch (icon) {
    case Icon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case Icon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case Icon::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
    case Icon::Question:
      box.setIcon(QMessageBox::Question);
      break;
  }
  box.exec();
}

bool DialogPrompts::askYesNo(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, QString(), QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  return box.exec() == QMessageBox::Yes;
}

QString DialogPrompts::openFileName(QWidget* parent, const QString& title, const QString& dir,
                                    const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QString DialogPrompts::saveFileName(QWidget* parent, const QString& title, const QString& dir,
                                    const QString& filter) {
  return QFileDialog::getSaveFileName(parent, title, dir, filter);
}

int DialogPrompts::execDialog(QDialog* dialog) {
  return dialog ? dialog->exec() : QDialog::Rejected;
}

void DialogPrompts::openExternal(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

bool DialogPrompts::openDocument(const QUrl& url) {
  return QDesktopServices::openUrl(url);
}

Prompts& DefaultPrompts() {
  static DialogPrompts prompts;
  return prompts;
}
