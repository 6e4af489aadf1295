/*
 * Runs each GET, HEAD or file download by handing the reply to run(), which spins a local
 * QEventLoop until the reply finishes. The wait can end early through the data callback refusing a
 * chunk, the fixed deadline, the cancel predicate polled every 100 ms, abort(), or a backstop for
 * a reply that never finishes. run() then maps what happened to one error text in a fixed order.
 * Only one reply runs per object at a time: running_ marks it.
 */
#include "tools/UpdateHttp.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace update {

namespace {
int g_timeoutMs = 0;
int g_smallDeadlineMs = 0;
int g_downloadFloorMs = 0;

QNetworkRequest MakeRequest(const QUrl& url) {
  QNetworkRequest request(url);
  // Qt's transfer timeout aborts the reply after this many milliseconds without data, which run()
  // reports as "no data"; the redirect policy follows redirects except from HTTPS down to HTTP.
  request.setTransferTimeout(UpdateHttp::TimeoutMs());
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // Sizes and bodies as the server sent them.
  request.setRawHeader("Accept-Encoding", "identity");
  return request;
}
}  // namespace

UpdateHttp::UpdateHttp(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {}

UpdateHttp::~UpdateHttp() {
  abort();
}

void UpdateHttp::SetTimeoutForTests(int ms) {
  g_timeoutMs = ms;
}

int UpdateHttp::TimeoutMs() {
  return g_timeoutMs > 0 ? g_timeoutMs : kTimeoutMs;
}

void UpdateHttp::SetDeadlinesForTests(int smallMs, int downloadFloorMs) {
  g_smallDeadlineMs = smallMs;
  g_downloadFloorMs = downloadFloorMs;
}

int UpdateHttp::SmallDeadlineMs() {
  return g_smallDeadlineMs > 0 ? g_smallDeadlineMs : kSmallDeadlineMs;
}

qint64 UpdateHttp::DownloadDeadlineMs(qint64 maxBytes) {
  return DownloadDeadlineMs(maxBytes, g_downloadFloorMs > 0 ? g_downloadFloorMs : kDownloadFloorMs);
}

qint64 UpdateHttp::DownloadDeadlineMs(qint64 maxBytes, qint64 floorMs) {
  const qint64 bytes = std::max<qint64>(maxBytes, 0);
  // Whole seconds first, so no size overflows the product.
  const qint64 rate = kSlowestBytesPerSecond;
  // Example: 10000 bytes at 4096 per second gives 2 whole seconds (2000 ms) plus ceil(1808 × 1000
  // / 4096) = 442 ms, so 32442 ms over the 30000 ms floor.
  return floorMs + bytes / rate * 1000 + ((bytes % rate) * 1000 + rate - 1) / rate;
}

void UpdateHttp::abort() {
  // The flag is cleared when run() starts, so an abort with no transfer running does not touch the
  // next one.
  aborted_ = true;
  if (running_) running_->abort();
}

HttpResult UpdateHttp::run(QNetworkReply* reply, const std::function<bool(QNetworkReply*)>& onData,
                           qint64 deadlineMs) {
  HttpResult result;
  // A second transfer on the same object is refused, and its reply is disposed of.
  if (running_) {
    reply->abort();
    reply->deleteLater();
    result.error = QStringLiteral("another transfer is running");
    return result;
  }
  aborted_ = false;
  running_ = reply;
  // The QPointer goes null if the reply is deleted while the loop runs; every later use checks it.
  QPointer<QNetworkReply> guard(reply);
  QEventLoop loop;
  bool refused = false;
  if (onData)
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
      if (!refused && !onData(reply)) {
        refused = true;
        reply->abort();
      }
    });
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The transfer time-out ends a silent transfer; this bound is the last
  // resort should a reply never finish at all.
  QTimer backstop;
  backstop.setSingleShot(true);
  connect(&backstop, &QTimer::timeout, &loop, [&] {
    if (guard && !guard->isFinished()) guard->abort();
    loop.quit();
  });
  // Restarted by each progress signal, so it fires only after 2 × timeout + 1 s without progress:
  // 7000 ms with the default 3000.
  auto restart = [&] { backstop.start(TimeoutMs() * 2 + 1000); };
  connect(reply, &QNetworkReply::downloadProgress, &loop, restart);
  restart();
  // However the bytes come, the transfer is over by its deadline.
  bool late = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::CoarseTimer);
  connect(&deadline, &QTimer::timeout, &loop, [&] {
    late = true;
    if (guard && !guard->isFinished()) guard->abort();
  });
  // QTimer takes an int, so a large download's deadline is clamped to INT_MAX ms.
  deadline.start(int(std::min<qint64>(deadlineMs, INT_MAX)));
  bool cancelled = false;
  QTimer watch;
  if (cancelWhen_) {
    connect(&watch, &QTimer::timeout, &loop, [&] {
      if (cancelled || !cancelWhen_()) return;
      cancelled = true;
      if (guard && !guard->isFinished()) guard->abort();
    });
    watch.start(100);
  }
  if (!reply->isFinished()) loop.exec();
  running_ = nullptr;
  if (!guard) {
    result.error = QStringLiteral("the transfer vanished");
    return result;
  }
  // Bytes still buffered when finished fired have not passed through readyRead, so they go to
  // onData once more.
  if (onData && !refused && reply->bytesAvailable() > 0 && !onData(reply)) refused = true;
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool ok2xx = result.status >= 200 && result.status < 300;
  // Order decides the message: flagged cancels, the deadline and refusal come first, so any abort
  // left unflagged, from the transfer timeout or the backstop, reads as "no data".
  if (aborted_ || cancelled)
    result.error = QStringLiteral("cancelled");
  else if (late)
    result.error = QStringLiteral("not done within %1 ms").arg(deadlineMs);
  else if (refused)
    result.error = QStringLiteral("the body could not be taken");
  else if (reply->error() == QNetworkReply::OperationCanceledError)
    result.error = QStringLiteral("no data for %1 ms").arg(TimeoutMs());
  else if (reply->error() != QNetworkReply::NoError)
    result.error = reply->errorString();
  else if (!ok2xx)
    result.error = QStringLiteral("HTTP status %1").arg(result.status);
  else
    result.ok = true;
  // Kept for a HEAD's announced size and for download()'s length check; a negative or unparsable
  // header leaves it unset.
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid()) {
    bool ok = false;
    const qint64 n = length.toLongLong(&ok);
    if (ok && n >= 0) result.contentLength = n;
  }
  reply->deleteLater();
  return result;
}

HttpResult UpdateHttp::get(const QUrl& url, qint64 maxBytes) {
  QByteArray body;
  HttpResult r = run(
      nam_->get(MakeRequest(url)),
      [&](QNetworkReply* reply) {
        // Appended before the test, so a body over maxBytes fails at the first chunk that passes
        // it; the body is returned only on success.
        body += reply->readAll();
        return body.size() <= maxBytes;
      },
      SmallDeadlineMs());
  if (r.ok) r.body = body;
  return r;
}

HttpResult UpdateHttp::head(const QUrl& url) {
  return run(nam_->head(MakeRequest(url)), nullptr, SmallDeadlineMs());
}

HttpResult UpdateHttp::download(const QUrl& url, const QString& path, qint64 maxBytes,
                                const std::function<void(qint64)>& progress) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    HttpResult r;
    r.error = QStringLiteral("cannot write the download: %1").arg(file.errorString());
    return r;
  }
  qint64 written = 0;
  bool tooLarge = false;
  HttpResult r = run(
      nam_->get(MakeRequest(url)),
      [&](QNetworkReply* reply) {
        const QByteArray chunk = reply->readAll();
        // The chunk that would pass maxBytes is dropped whole, so the file never holds more than
        // maxBytes.
        if (written + chunk.size() > maxBytes) {
          tooLarge = true;
          return false;
        }
        if (file.write(chunk) != chunk.size()) return false;
        written += chunk.size();
        if (progress) progress(written);
        return true;
      },
      DownloadDeadlineMs(maxBytes));
  // Flushed whatever the outcome, so a failed flush turns even a successful transfer into a
  // failure.
  if (!file.flush()) {
    r.ok = false;
    if (r.error.isEmpty()) r.error = QStringLiteral("cannot write the download");
  }
  file.close();
  if (tooLarge) {
    r.ok = false;
    r.error = QStringLiteral("the body is larger than %1 bytes").arg(maxBytes);
    return r;
  }
  // A body shorter than the length the server announced is a broken
  // transfer, whatever the socket said.
  if (r.ok && r.contentLength && *r.contentLength != written) {
    r.ok = false;
    r.error = QStringLiteral("the body ended after %1 of %2 bytes").arg(written).arg(*r.contentLength);
  }
  return r;
}

}  // namespace update
