/*
 * Answers one HTTP request per connection from a route table keyed by path. Each socket's bytes
 * collect in its own buffer until a blank line ends the header. The request line is then logged in
 * requests and the matching route chosen. The reply is written at once or trickled by a timer, and
 * the connection is closed afterwards. stop() aborts the sockets still alive and drops their
 * buffers.
 */
#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QTimer>
#include <memory>

namespace {
QByteArray Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      // Unlisted statuses still get a well-formed status line.
      return "Status";
  }
}
}  // namespace

LocalHttpServer::LocalHttpServer() {
  connect(&server_, &QTcpServer::newConnection, this, [this] { onConnection(); });
}

LocalHttpServer::~LocalHttpServer() {
  stop();
}

bool LocalHttpServer::start() {
  // port_ starts at 0, so the system picks a free port; a start() after stop() asks for that same
  // port again.
  if (!server_.listen(QHostAddress::LocalHost, port_)) return false;
  port_ = server_.serverPort();
  return true;
}

void LocalHttpServer::stop() {
  server_.close();
  for (auto& s : sockets_)
    if (s) s->abort();
  sockets_.clear();
  pending_.clear();
}

QString LocalHttpServer::base() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void LocalHttpServer::onConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    sockets_.emplace_back(socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A deleted socket's buffer goes, and its QPointer in sockets_ turns null.
    connect(socket, &QObject::destroyed, this, [this, socket] { pending_.remove(socket); });
  }
}

void LocalHttpServer::onData(QTcpSocket* socket) {
  QByteArray& buffer = pending_[socket];
  buffer += socket->readAll();
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  // Only the header is read; any bytes after it stay in the buffer.
  if (end < 0) return;
  const QByteArray head = buffer.left(end);
  buffer.remove(0, end + 4);
  // "GET /a HTTP/1.1" gives method GET and path /a. A query string stays in the path, so lookup is
  // exact.
  const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
  if (line.size() < 2) {
    socket->abort();
    return;
  }
  const QString method = QString::fromLatin1(line[0]);
  const QString path = QString::fromLatin1(line[1]);
  requests << method + QLatin1Char(' ') + path;

  Route route;
  if (auto it = routes_.constFind(path); it != routes_.constEnd())
    route = *it;
  else
    route = Route{404,
                  "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1>"
                  "<p>The requested URL was not found on this server.</p></body></html>\n"};
  // A stalled request keeps its socket open until the client or stop() ends it.
  if (route.stall) return;  // read, never answered

  const bool isHead = method == QLatin1String("HEAD");
  QByteArray reply = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + Reason(route.status) + "\r\n";
  reply += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
  // A GET with truncateAt 10 on a 100-byte body still announces 100; a HEAD with headLength 5000
  // announces 5000 and sends nothing.
  const qsizetype announced = isHead && route.headLength >= 0 ? route.headLength : route.body.size();
  if (!(isHead && route.headWithoutLength))
    reply += "Content-Length: " + QByteArray::number(announced) + "\r\n";
  reply += "\r\n";
  const QByteArray body =
      isHead ? QByteArray() : (route.truncateAt >= 0 ? route.body.left(route.truncateAt) : route.body);
  // Trickling needs both settings positive and a body to send.
  if (route.trickleBytes <= 0 || route.trickleMs <= 0 || body.isEmpty()) {
    socket->write(reply + body);
    socket->disconnectFromHost();
    return;
  }
  socket->write(reply);
  // One piece per tick; the timer lives with the socket and stops at the
  // end of the body, so the loop ends either way.
  auto* timer = new QTimer(socket);
  // Shared so every timer tick advances one counter.
  auto sent = std::make_shared<qsizetype>(0);
  connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body, step = route.trickleBytes] {
    socket->write(body.mid(*sent, step));
    *sent += step;
    // A 10-byte body with step 4 goes out as 4, 4, 2 (mid clamps), then sent reaches 12 and the
    // timer stops.
    if (*sent >= body.size()) {
      timer->stop();
      socket->disconnectFromHost();
    }
  });
  timer->start(route.trickleMs);
}
