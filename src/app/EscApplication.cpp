#include "app/EscApplication.h"

#include <QDebug>
#include <exception>

#include "app/DialogPrompts.h"

namespace {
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

bool EscApplication::deliverGuarded(const std::function<bool()>& deliver, Prompts& prompts) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    showException(prompts, QString::fromUtf8(e.what()));
  } catch (...) {
    // A thrown object that is no exception shows with an empty message.
    showException(prompts, QString());
  }
  return false;
}

bool EscApplication::notify(QObject* receiver, QEvent* event) {
  return deliverGuarded([&] { return QApplication::notify(receiver, event); }, DefaultPrompts());
}
