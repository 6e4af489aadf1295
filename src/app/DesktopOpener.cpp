/*
 * Runs xdg-open on one URL as a child process and runs a local event loop until the child ends,
 * fails to start, or a single-shot timer fires. The handlers share the stack flag ended and the
 * complaint buffer. After the loop, a child that is still running is let go and counts as Opened.
 * A child that has ended is judged by its start error, then a crash, then its exit code, with its
 * stderr added to the reason.
 */
#include "app/DesktopOpener.h"

#include <QDebug>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace {
// Enough of the opener's complaint for the log.
constexpr qsizetype kKeptComplaint = 2000;

// Appends only as much of more as keeps complaint within kKeptComplaint bytes: with 1990 bytes
// kept, 10 more are taken, and once full the max with 0 takes none.
void Keep(QByteArray& complaint, const QByteArray& more) {
  complaint += more.left(std::max<qsizetype>(0, kKeptComplaint - complaint.size()));
}
}  // namespace

DesktopOpen OpenOnDesktop(const QUrl& url, QString* why, int waitMs) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return DesktopOpen::NoOpener;
  auto process = std::make_unique<QProcess>();
  process->setProgram(opener);
  // A local file goes as a plain path, anything else in fully encoded form, as the only argument.
  process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
  // The child gets no input and its stdout is discarded; only stderr is read, for the complaint.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  QByteArray complaint;
  bool ended = false;
  QEventLoop loop;
  QObject::connect(process.get(), &QProcess::finished, &loop, [&] {
    ended = true;
    loop.quit();
  });
  QObject::connect(process.get(), &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
    // Only a failed start ends the wait here; for other errors the loop waits on finished or the
    // timer.
    if (error != QProcess::FailedToStart) return;
    ended = true;
    loop.quit();
  });
  QObject::connect(process.get(), &QProcess::readyReadStandardError, &loop,
                   [&] { Keep(complaint, process->readAllStandardError()); });
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  process->start();
  bound.start(waitMs);
  // A start that fails at once has already set ended, and the loop is then not entered at all.
  if (!ended) loop.exec();

  if (!ended) {
    // A browser runs in the opener's place: it goes on by itself, what it
    // says is dropped, and its end frees it (a failure then is logged).
    QProcess* running = process.release();
    // Stderr is still drained, so the detached child's output does not pile up unread.
    QObject::connect(running, &QProcess::readyReadStandardError, running,
                     [running] { running->readAllStandardError(); });
    QObject::connect(running, &QProcess::finished, running, [running](int code, QProcess::ExitStatus status) {
      if (status != QProcess::NormalExit || code != 0)
        qWarning("desktop: xdg-open ended with status %d after the wait for it", code);
      running->deleteLater();
    });
    return DesktopOpen::Opened;
  }
  QString failure;
  if (process->error() == QProcess::FailedToStart)
    failure = QStringLiteral("xdg-open did not start: %1").arg(process->errorString());
  else if (process->exitStatus() != QProcess::NormalExit)
    failure = QStringLiteral("xdg-open crashed");
  else if (process->exitCode() != 0)
    failure = QStringLiteral("xdg-open ended with status %1").arg(process->exitCode());
  // A normal exit with status 0 within the wait.
  if (failure.isEmpty()) return DesktopOpen::Opened;
  // Takes whatever stderr was still unread when the loop stopped.
  Keep(complaint, process->readAllStandardError());
  if (!complaint.trimmed().isEmpty())
    failure += QStringLiteral(": ") + QString::fromLocal8Bit(complaint.trimmed());
  if (why) *why = failure;
  return DesktopOpen::Failed;
}
