/*
 * Routes every event delivery through a guard that turns an escaped exception into a critical
 * message box, and switches Qt's own translations between Chinese and English. notify wraps
 * QApplication::notify in deliverGuarded with the process-wide prompts. UseQtLanguage keeps one
 * translator in function statics, where installed and loadedFrom record whether it is active and
 * which folder it was loaded from.
 */
#include "app/EscApplication.h"

#include <QDebug>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QSet>
#include <QTranslator>
#include <exception>

#include "app/DialogPrompts.h"

namespace {
// Set while a box is on screen; the box's own loop delivers events, which may throw again and come
// back here.
bool g_showing = false;

void showException(Prompts& prompts, const QString& text) {
  if (g_showing) {
    qWarning().noquote() << "exception while another is shown:" << text;
    return;
  }
  g_showing = true;
  try {
    prompts.message(nullptr, QCoreApplication::applicationName(), text, Prompts::Icon::Critical);
  } catch (...) {
    qWarning().noquote() << "exception box failed for:" << text;
  }
  g_showing = false;
}
}  // namespace

EscApplication::EscApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString EscApplication::QtTranslationsFolder() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool EscApplication::UseQtLanguage(bool chinese, const QString& folder) {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is nothing to own the translator.
  if (!app) return false;
  // One translator, owned by the application; installed only while Chinese
  // is chosen. Each install or removal sends every widget a language
  // change, so nothing is done when the language stays.
  static QPointer<QTranslator> translator;
  static bool installed = false;
  static QString loadedFrom;
  // The QPointer becomes null when the application that owned the translator is gone; the state
  // then starts over on a new translator.
  if (!translator) {
    translator = new QTranslator(app);
    installed = false;
    loadedFrom.clear();
  }
  if (!chinese) {
    if (installed) QCoreApplication::removeTranslator(translator);
    installed = false;
    return true;
  }
  // A new folder removes the old translations before loading; after a failed load the translator
  // stays removed, so Qt shows English.
  if (loadedFrom != folder) {
    if (installed) QCoreApplication::removeTranslator(translator);
    installed = false;
    loadedFrom.clear();
    const QString name = QStringLiteral("qtbase_zh_CN");
    if (!translator->load(name, folder)) {
      // Each missing path is warned about only once per process.
      static QSet<QString> told;
      const QString path = QDir(folder).filePath(name + QStringLiteral(".qm"));
      if (!told.contains(path)) {
        told.insert(path);
        qWarning().noquote() << "Qt's Chinese texts are not at" << path
                             << "- its dialogs and buttons stay English";
      }
      return false;
    }
    loadedFrom = folder;
  }
  // A refused install leaves installed false, so the next call tries again.
  if (!installed) installed = QCoreApplication::installTranslator(translator);
  return installed;
}

bool EscApplication::deliverGuarded(const std::function<bool()>& deliver, Prompts& prompts) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    showException(prompts, QString::fromUtf8(e.what()));
  } catch (...) {
    // A thrown object that is no exception shows with an empty message.
    showException(prompts, QString());
  }
  // After a shown exception the event counts as not handled.
  return false;
}

bool EscApplication::notify(QObject* receiver, QEvent* event) {
  return deliverGuarded([&] { return QApplication::notify(receiver, event); }, DefaultPrompts());
}
