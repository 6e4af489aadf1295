#pragma once
// The application object. An exception that escapes an event handler is
// shown in a message box and the program goes on, as the user of a
// configurator expects: one failed click must not end the run.
#include <QApplication>
#include <QString>
#include <functional>

class Prompts;

class EscApplication : public QApplication {
  Q_OBJECT

 public:
  EscApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Runs deliver; an exception it throws is shown through prompts and
  // reported as "not handled" (false). While one box is showing, further
  // exceptions are only logged, so a handler that fails on every event
  // cannot pile up boxes.
  static bool deliverGuarded(const std::function<bool()>& deliver, Prompts& prompts);

  // Qt's own texts (the standard buttons of message boxes, the file
  // dialogs) in the window's language, on whatever application object
  // runs: Chinese loads Qt's Chinese translations from folder, English
  // takes them away. Without the translations Qt stays English, and that is
  // logged once; false then.
  static bool UseQtLanguage(bool chinese, const QString& folder = QtTranslationsFolder());
  // Where Qt's translations are installed.
  static QString QtTranslationsFolder();
};
