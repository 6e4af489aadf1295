/*
 * Forwards SIGTERM, SIGINT and SIGHUP from a signal handler to the event loop through a
 * process-wide socket pair. The handler writes the signal number into one end, and a notifier on
 * the other end runs readPending, which emits received. Only one instance installs handlers, and
 * its destructor restores the earlier ones.
 */
#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDebug>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_fds[2] = {-1, -1};
// Indexed like kSignals, so the destructor restores each signal's own previous action.
struct sigaction g_previous[3];

int IndexOf(int signal) {
  for (int i = 0; i < 3; ++i)
    if (kSignals[i] == signal) return i;
  return -1;
}

extern "C" void OnSignal(int signal) {
  // errno is restored at the end because the interrupted code may be reading it.
  const int saved = errno;
  // Once is enough: the next one of the same kind takes its default action.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  const unsigned char byte = static_cast<unsigned char>(signal);
  // Both ends are non-blocking, so with a full buffer the byte is dropped rather than the handler
  // blocking.
  [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
  errno = saved;
}
}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (g_fds[0] >= 0) {
    qWarning() << "termination signals are already handled";
    return;
  }
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) {
    qWarning() << "no socket pair for termination signals:" << std::strerror(errno);
    // Reset so active() stays false and a later instance may try again.
    g_fds[0] = g_fds[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { readPending(); });
  for (int i = 0; i < 3; ++i) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0)
      qWarning() << "cannot handle signal" << kSignals[i] << ":" << std::strerror(errno);
  }
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  // Handlers go back before the sockets close, so a late signal never writes to a closed
  // descriptor.
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  delete notifier_;
  notifier_ = nullptr;
  ::close(g_fds[0]);
  ::close(g_fds[1]);
  g_fds[0] = g_fds[1] = -1;
}

void TerminationSignals::readPending() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(g_fds[1], bytes, sizeof bytes);
    // Drains until the non-blocking read finds nothing. Bytes that are not one of the three
    // signals are skipped.
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (IndexOf(bytes[i]) < 0) continue;
      qInfo() << "closing on signal" << bytes[i];
      emit received(bytes[i]);
    }
  }
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0)
    qWarning() << "cannot ignore SIGXFSZ:" << std::strerror(errno);
}
