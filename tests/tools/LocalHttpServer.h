#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update tests, run on the
// test's own event loop. It serves fixed bodies by path and can misbehave
// on purpose: any status with a plausible body, a stall (the request is
// read and never answered), a body cut short of its announced length, and
// HEAD answers without a length or with a length of its own, and a body
// that trickles out a few bytes at a time. Unknown paths get a 404 page.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

class LocalHttpServer : public QObject {
 public:
  struct Route {
    int status = 200;
    QByteArray body;
    bool stall = false;
    qsizetype truncateAt = -1;  // send only this many body bytes, then close
    bool headWithoutLength = false;
    qsizetype headLength = -1;  // HEAD announces this instead of the body's size
    // Body sent trickleBytes at a time, one piece every trickleMs (0: at once).
    int trickleBytes = 0;
    int trickleMs = 0;
  };

  LocalHttpServer();
  ~LocalHttpServer() override;

  // Listens on a free port of 127.0.0.1.
  bool start();
  // Stops listening and drops every connection (a server that is down).
  void stop();
  QString base() const;  // "http://127.0.0.1:<port>"
  QString url(const QString& path) const { return base() + path; }

  void set(const QString& path, const Route& route) { routes_[path] = route; }
  void serve(const QString& path, const QByteArray& body) { routes_[path] = Route{200, body}; }
  Route& route(const QString& path) { return routes_[path]; }
  void remove(const QString& path) { routes_.remove(path); }

  // "GET /path" / "HEAD /path" in the order they arrived.
  QStringList requests;
  int count(const QString& request) const { return int(requests.count(request)); }

 private:
  void onConnection();
  void onData(QTcpSocket* socket);
  QTcpServer server_;
  quint16 port_ = 0;
  QHash<QString, Route> routes_;
  QHash<QTcpSocket*, QByteArray> pending_;
  std::vector<QPointer<QTcpSocket>> sockets_;
};
