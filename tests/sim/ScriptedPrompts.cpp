/*
 * Stands in for the window's prompts: each call is appended to calls, and its answer is taken from
 * the front of the matching queue, or from the default once that queue is empty. count and last
 * search the record.
 */
#include "sim/ScriptedPrompts.h"

#include <QFileInfo>
#include <QLabel>

void ScriptedPrompts::message(QWidget*, const QString& title, const QString& text, Icon) {
  calls.push_back({"message", title, text});
}

bool ScriptedPrompts::askYesNo(QWidget*, const QString& title, const QString& text) {
  calls.push_back({"yesno", title, text});
  if (yesNo.empty()) return defaultYesNo;
  const bool answer = yesNo.front();
  yesNo.pop_front();
  return answer;
}

QString ScriptedPrompts::openFileName(QWidget*, const QString& title, const QString&, const QString&) {
  calls.push_back({"open", title, QString()});
  if (files.empty()) return QString();
  QString f = files.front();
  files.pop_front();
  return f;
}

// Each queued name gets the default suffix before it is checked. A name that is empty or free is
// returned, and an existing file or a dangling link both count as taken. For a taken name a
// "replace" call is recorded and its answer decides; a refusal moves on to the next name. An
// exhausted queue returns an empty name, as a cancel does.
QString ScriptedPrompts::saveFileName(QWidget*, const QString& title, const QString&, const QString&,
                                      const QString& defaultSuffix) {
  calls.push_back({"save", title, QString()});
  while (!files.empty()) {
    const QString f = WithDefaultSuffix(files.front(), defaultSuffix);
    files.pop_front();
    if (f.isEmpty() || (!QFileInfo(f).exists() && !QFileInfo(f).isSymLink())) return f;
    calls.push_back({"replace", title, f});
    bool yes = defaultReplace;
    if (!replace.empty()) {
      yes = replace.front();
      replace.pop_front();
    }
    if (yes) return f;
  }
  return QString();
}

// The scripted answer may change the dialog before returning. setResult makes dialog->result()
// agree with the returned value.
int ScriptedPrompts::execDialog(QDialog* dialog) {
  QString text;
  if (auto* label = dialog->findChild<QLabel*>("Label1")) text = label->text();
  calls.push_back({"dialog", dialog->windowTitle(), text});
  int result = defaultDialogResult;
  if (!dialogs.empty()) {
    auto answer = dialogs.front();
    dialogs.pop_front();
    result = answer(dialog);
  }
  dialog->setResult(result);
  return result;
}

bool ScriptedPrompts::openDocument(const QUrl& url) {
  opened.push_back(url);
  return externalOpens;
}

int ScriptedPrompts::count(const QString& kind) const {
  int n = 0;
  for (const Call& c : calls) n += c.kind == kind;
  return n;
}

// Searches backwards, so the most recent call of that kind is returned.
ScriptedPrompts::Call ScriptedPrompts::last(const QString& kind) const {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it)
    if (it->kind == kind) return *it;
  return {};
}
