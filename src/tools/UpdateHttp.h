#pragma once
// The HTTP client of the update dialog. Every call waits in a local event
// loop, so window events, timer ticks and clicks run meanwhile, and every
// wait is bounded: a transfer that stays silent for the time-out ends as a
// failure, and so does any answer outside 2xx.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace update {

struct HttpResult {
  bool ok = false;
  int status = 0;                       // HTTP status; 0 when none arrived
  QByteArray body;                      // GET into memory only
  std::optional<qint64> contentLength;  // HEAD only
  QString error;                        // why it failed, for the log
};

class UpdateHttp : public QObject {
  Q_OBJECT

 public:
  // Milliseconds of silence after which a transfer is given up.
  static constexpr int kTimeoutMs = 3000;
  // Largest body read into memory (version file, notes, signatures).
  static constexpr qint64 kMaxInMemory = 4 << 20;

  explicit UpdateHttp(QObject* parent = nullptr);
  ~UpdateHttp() override;

  // Process-wide time-out for the next transfers (tests shorten it);
  // 0 restores kTimeoutMs.
  static void SetTimeoutForTests(int ms);
  static int TimeoutMs();

  HttpResult get(const QUrl& url, qint64 maxBytes = kMaxInMemory);
  HttpResult head(const QUrl& url);
  // GET into a file; progress gets the bytes of this download so far. A
  // body longer than maxBytes fails as soon as it passes that size, and
  // nothing beyond it is written.
  HttpResult download(const QUrl& url, const QString& path, qint64 maxBytes,
                      const std::function<void(qint64)>& progress);

  bool busy() const { return running_ != nullptr; }
  // Ends the running transfer as a failure.
  void abort();

 private:
  HttpResult run(QNetworkReply* reply, const std::function<bool(QNetworkReply*)>& onData);
  QNetworkAccessManager* nam_;
  QNetworkReply* running_ = nullptr;
  bool aborted_ = false;
};

}  // namespace update
