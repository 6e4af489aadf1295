#include "app/DialogPrompts.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "app/DesktopOpener.h"

namespace {
// Real dialogs.
class DialogPrompts : public Prompts {
 public:
  void message(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
  bool askYesNo(QWidget* parent, const QString& title, const QString& text) override;
  QString openFileName(QWidget* parent, const QString& title, const QString& dir,
                       const QString& filter) override;
  QString saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter,
                       const QString& defaultSuffix) override;
  int execDialog(QDialog* dialog) override;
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
                                    const QString& filter, const QString& defaultSuffix) {
  // The replace question is asked here, about the name the dialog hands
  // back with its suffix: a desktop's own save dialog asks about the name
  // as typed, before the suffix is added, and so would not see an existing
  // "backup.txt" when "backup" was typed.
  QFileDialog dialog(parent, title, dir, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Each round is the user's: a no opens the dialog again on that name.
  while (dialog.exec() == QDialog::Accepted) {
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty()) return QString();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return path;
    QMessageBox box(QMessageBox::Warning, dialog.windowTitle(), QString(), QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setText(QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()));
    if (box.exec() == QMessageBox::Yes) return path;
    dialog.selectFile(path);
  }
  return QString();
}

int DialogPrompts::execDialog(QDialog* dialog) {
  return dialog ? dialog->exec() : QDialog::Rejected;
}

bool DialogPrompts::openDocument(const QUrl& url) {
  // Qt hands the page to xdg-open and does not wait for it, so an opener
  // that finds no browser would go unnoticed: it is run and heard here.
  QString why;
  switch (OpenOnDesktop(url, &why)) {
    case DesktopOpen::Opened:
      return true;
    case DesktopOpen::Failed:
      qWarning().noquote() << "desktop:" << url.toString() << why;
      return false;
    case DesktopOpen::NoOpener:
      break;
  }
  return QDesktopServices::openUrl(url);
}

Prompts& DefaultPrompts() {
  static DialogPrompts prompts;
  return prompts;
}
