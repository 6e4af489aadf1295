#pragma once
// The one seam for everything that asks the user or hands something to the
// desktop: message boxes, yes/no questions, file dialogs, the modal show of
// our own dialogs (information box, adapter chooser, about box) and opening
// links. The program uses DialogPrompts; tests answer from a script so no
// modal loop ever blocks them. The interface needs no widget, so plain
// flows can ask through it; the real dialogs sit with the UI.
#include <QFileInfo>
#include <QString>

class QDialog;
class QUrl;
class QWidget;

class Prompts {
 public:
  enum class Icon { Information, Warning, Critical, Question };
  virtual ~Prompts() = default;

  virtual void message(QWidget* parent, const QString& title, const QString& text, Icon icon) = 0;
  // true for yes.
  virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
  // Empty when cancelled. filter in Qt form ("INI File (*.txt)").
  virtual QString openFileName(QWidget* parent, const QString& title, const QString& dir,
                               const QString& filter) = 0;
  // The name of the file that will be written: defaultSuffix ("txt", no
  // dot) added as WithDefaultSuffix adds it. When that file exists, the
  // user has said yes to replacing it; empty when cancelled.
  virtual QString saveFileName(QWidget* parent, const QString& title, const QString& dir,
                               const QString& filter, const QString& defaultSuffix) = 0;
  // Shows one of our dialogs modally and returns its result code
  // (QDialog::Accepted / Rejected, or what the dialog's own buttons set).
  virtual int execDialog(QDialog* dialog) = 0;
  // Hands a link or local document to the desktop (browser, viewer); false
  // when the desktop has nothing that opens it, so the caller can say so.
  virtual bool openDocument(const QUrl& url) = 0;
};

// A chosen file name as a save dialog completes it: a name without a dot
// gets "." + suffix; one with a dot, or an empty suffix, stays as it is.
inline QString WithDefaultSuffix(const QString& path, const QString& suffix) {
  const QFileInfo info(path);
  if (path.isEmpty() || suffix.isEmpty() || info.isDir() || info.fileName().contains(QLatin1Char('.')))
    return path;
  return path + QLatin1Char('.') + suffix;
}
