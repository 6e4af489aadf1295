#pragma once
// The HTTP client of the update dialog. Every call waits in a local event
// loop, so window events, timer ticks and clicks run meanwhile, and every
// wait is bounded twice: a transfer that stays silent for the time-out ends
// as a failure, and so does one that is not done by its deadline (a server
// that trickles a byte now and then is never silent), and any answer
// outside 2xx.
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
  // Deadline of a small transfer (HEAD, version file, signature, notes).
  static constexpr int kSmallDeadlineMs = 8000;
  // A download's deadline: the floor plus its size at the slowest rate
  // still taken for a working line. The rate is low (about 32 kbit/s), so
  // a slow but steady line finishes; a dead one is ended by the silence
  // time-out long before.
  static constexpr int kDownloadFloorMs = 30000;
  static constexpr qint64 kSlowestBytesPerSecond = 4 * 1024;

  explicit UpdateHttp(QObject* parent = nullptr);
  ~UpdateHttp() override;

  // Process-wide time-out for the next transfers (tests shorten it);
  // 0 restores kTimeoutMs.
  static void SetTimeoutForTests(int ms);
  static int TimeoutMs();
  // The same for the deadlines (small transfers, download floor); 0 each
  // restores the constants.
  static void SetDeadlinesForTests(int smallMs, int downloadFloorMs);
  static int SmallDeadlineMs();
  static qint64 DownloadDeadlineMs(qint64 maxBytes);
  // The deadline of a download of maxBytes over floorMs, the size's time
  // rounded up to the millisecond.
  static qint64 DownloadDeadlineMs(qint64 maxBytes, qint64 floorMs);

  HttpResult get(const QUrl& url, qint64 maxBytes = kMaxInMemory);
  HttpResult head(const QUrl& url);
  // GET into a file; progress gets the bytes of this download so far. A
  // body longer than maxBytes fails as soon as it passes that size, and
  // nothing beyond it is written; the deadline grows with maxBytes.
  HttpResult download(const QUrl& url, const QString& path, qint64 maxBytes,
                      const std::function<void(qint64)>& progress);

  bool busy() const { return running_ != nullptr; }
  // Ends the running transfer as a failure.
  void abort();
  // Asked a few times a second during every transfer; true ends it as a
  // failure (the program is closing).
  void setCancelWhen(std::function<bool()> cancelled) { cancelWhen_ = std::move(cancelled); }

 private:
  HttpResult run(QNetworkReply* reply, const std::function<bool(QNetworkReply*)>& onData, qint64 deadlineMs);
  std::function<bool()> cancelWhen_;
  QNetworkAccessManager* nam_;
  QNetworkReply* running_ = nullptr;
  bool aborted_ = false;
};

}  // namespace update
