/*
 * Holds each accepted socket until its first request head is complete, reading it with peek so the
 * bytes stay for whoever reads next. Inspect then does one of three things: it refuses the
 * connection with a small JSON answer, gives an allowed WebSocket upgrade to HandOver_, or queues
 * the socket for the HTTP server through addPendingConnection. Each path first drops the gate's
 * readyRead handler, so Inspect never runs again for that socket.
 */
#include "web/RequestGate.h"

#include <sys/socket.h>

#include <QTcpSocket>
#include <QTimer>

namespace torvane {

namespace {

QByteArray StatusText(int status) {
    // Any status not listed gets the phrase 'Error', in both the status line and the body.
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
    }
    return "Error";
}

}  // namespace

// Returns the first header with that exact name, or an empty array; names must be given in lower
// case, as ParseHead stores them.
QByteArray TRequestHead::Header(const QByteArray& lowerName) const {
    for (const auto& [name, value] : Headers)
        if (name == lowerName) return value;
    return {};
}

TRequestGate::TRequestGate(TUpgradeCheck check, TUpgradeHandOver handOver, QObject* parent)
    : QTcpServer(parent), Check_(std::move(check)), HandOver_(std::move(handOver)) {}

bool TRequestGate::ParseHead(const QByteArray& head, TRequestHead& parsed) {
    // Lines are split on '\n'; trimmed() then removes each '\r'.
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty()) return false;
    const QList<QByteArray> request = lines.front().trimmed().split(' ');
    if (request.size() != 3 || !request[2].startsWith("HTTP/")) return false;
    parsed.Method = request[0];
    // The path stops before the first '?', so '/a?x=1' gives '/a'.
    parsed.Path =
        request[1].left(request[1].indexOf('?') < 0 ? request[1].size() : request[1].indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        // The head ends in a CRLF, so the split leaves an empty last piece, and that ends the
        // loop.
        if (line.isEmpty()) break;
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one starting with a colon, makes the whole head invalid (400).
        if (colon <= 0) return false;
        parsed.Headers.append(
            {line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

void TRequestGate::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Inspect(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void TRequestGate::Inspect(QTcpSocket* socket) {
    // Peeking leaves the bytes unread for the server that takes the socket next.
    const QByteArray peeked = socket->peek(MaxHead);
    const qsizetype end = peeked.indexOf("\r\n\r\n");
    if (end < 0) {
        // MaxHead bytes with no blank line are refused with 431; fewer bytes just wait for more.
        if (peeked.size() >= MaxHead) Refuse(socket, 431);
        return;
    }
    TRequestHead head;
    if (!ParseHead(peeked.left(end + 2), head)) return Refuse(socket, 400);
    if (head.Header("upgrade").toLower().contains("websocket")) {
        const int refusal = Check_(head, socket->peerAddress());
        if (refusal != 0) return Refuse(socket, refusal);
        // Both the gate's handlers and the auto-delete are removed, leaving the socket's lifetime
        // to the WebSocket side.
        disconnect(socket, nullptr, this, nullptr);
        disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A small kernel buffer: a client that stops reading shows as unsent bytes within a
        // few pictures, so the server skips pictures for it instead of queueing seconds.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 32 * 1024);
        return HandOver_(socket);
    }
    bool number = true;
    const QByteArray length = head.Header("content-length");
    // A non-numeric length gets 400 and one above MaxBody gets 413; a request with no length
    // passes.
    if (!length.isEmpty() && (length.toLongLong(&number) > MaxBody || !number))
        return Refuse(socket, number ? 413 : 400);
    if (head.Header("transfer-encoding").toLower().contains("chunked")) return Refuse(socket, 411);
    HandOver(socket);
}

void TRequestGate::Refuse(QTcpSocket* socket, int status) {
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // Whatever the client still sends is read and dropped, and the connection is shut for
    // writing once the answer is out: closing with unread bytes would reset the connection and
    // lose the answer.
    socket->readAll();
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
        if (socket->bytesToWrite() == 0)
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
    });
    // Bounds how long a refused connection can linger if the client never closes it.
    QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
    const QByteArray body = "{\"error\":\"" + StatusText(status) + "\"}";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + StatusText(status) +
                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

void TRequestGate::HandOver(QTcpSocket* socket) {
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // Nothing a request may carry is bigger than its head and the largest body.
    connect(socket, &QTcpSocket::readyRead, this, [socket] {
        // bytesAvailable counts what the HTTP server has not yet read, so the bound applies to
        // buffered bytes, not to the connection's total.
        if (socket->bytesAvailable() > MaxBody + MaxHead) socket->abort();
    });
    addPendingConnection(socket);
    emit newConnection();
    emit socket->readyRead();  // what came before the server was listening
}

}  // namespace torvane
