#pragma once
// The program's answers to Prompts: real message boxes, file dialogs and
// the desktop's opener.
#include "app/Prompts.h"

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

// The process-wide real implementation.
Prompts& DefaultPrompts();
