#pragma once
// Answers every question of the window from a script and records what was
// asked, so tests never sit in a modal loop.
#include <QDialog>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

#include "app/Prompts.h"

class ScriptedPrompts : public Prompts {
 public:
  struct Call {
    QString kind;  // "message", "yesno", "open", "save", "replace", "dialog"
    QString title;
    // message text; for a dialog the text of its Label1, if any; for
    // "replace" the file that would be replaced
    QString text;
  };
  std::vector<Call> calls;
  std::vector<QUrl> opened;
  // Whether the desktop opens what it is handed.
  bool externalOpens = true;

  // Answers, taken in order; when a queue is empty the default answers.
  std::deque<bool> yesNo;
  bool defaultYesNo = false;
  std::deque<QString> files;
  // A save is asked whether to replace a file that exists under the name it
  // writes (the chosen name with its default suffix): yes takes that name,
  // no goes on to the next name in files, as a user who types another one.
  std::deque<bool> replace;
  bool defaultReplace = false;
  // A dialog answer may fill the dialog (choose a row) and returns its result.
  std::deque<std::function<int(QDialog*)>> dialogs;
  int defaultDialogResult = QDialog::Accepted;

  void message(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
  bool askYesNo(QWidget* parent, const QString& title, const QString& text) override;
  QString openFileName(QWidget* parent, const QString& title, const QString& dir,
                       const QString& filter) override;
  QString saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter,
                       const QString& defaultSuffix) override;
  int execDialog(QDialog* dialog) override;
  // Notes the page or document in opened; it opened when externalOpens is set.
  bool openDocument(const QUrl& url) override;

  int count(const QString& kind) const;
  // The last call of that kind; an empty Call when there was none.
  Call last(const QString& kind) const;
};
