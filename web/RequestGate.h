#pragma once
// The listening socket in front of the HTTP server. It looks at the head of each connection's
// first request before the HTTP library reads it, for what the library (Qt HTTP Server 6.4) has
// no hook: a WebSocket upgrade is answered 404, 401, 403 or 429 before any handshake, and an
// allowed one goes to the live picture's WebSocket server; a body announced above the limit is
// answered 413 before a byte of it is read, a chunked one 411. Every other connection goes on to
// the HTTP server untouched. On every connection, more bytes waiting than a request may have
// closes it (a second request on a kept-alive connection has no gate of its own).
// Threads: the server's thread only. Owns the sockets it holds until they are handed on.

#include <QTcpServer>
#include <functional>

class QTcpSocket;

namespace torvane {

struct TRequestHead {
    QByteArray Method;
    QByteArray Path;  // without the query
    QByteArray Header(const QByteArray& lowerName) const;
    QList<QPair<QByteArray, QByteArray>> Headers;  // names in lower case
};

class TRequestGate : public QTcpServer {
    Q_OBJECT
  public:
    static constexpr qint64 MaxBody = 512ll * 1024 * 1024;
    static constexpr qint64 MaxHead = 16 * 1024;

    // Answers an upgrade: 0 to let it through to the WebSocket server, or the refusal's status.
    using TUpgradeCheck = std::function<int(const TRequestHead& head, const QHostAddress& peer)>;
    using TUpgradeHandOver = std::function<void(QTcpSocket* socket)>;

    TRequestGate(TUpgradeCheck check, TUpgradeHandOver handOver, QObject* parent = nullptr);

    // Parses the head of a request (up to its blank line); false when it is not one.
    static bool ParseHead(const QByteArray& head, TRequestHead& parsed);

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    void Inspect(QTcpSocket* socket);
    void Refuse(QTcpSocket* socket, int status);
    void HandOver(QTcpSocket* socket);

    TUpgradeCheck Check_;
    TUpgradeHandOver HandOver_;
};

}  // namespace torvane
