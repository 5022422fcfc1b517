#pragma once
// The show's page and API on a Qt HTTP Server, and the live picture on Qt WebSockets: routes,
// access, JSON, the PNG of the panel and the live clients. Lives on the web server's own thread
// (TWebServer makes it there and deletes it there); a request that waits long (an upload's
// encode and check) runs on a worker and answers when done.
//
// The show's picture listener runs on the tick's thread: it puts the picture in a lock-free slot
// and, when no wake-up is on its way already, posts one to this thread. Each live client gets the
// newest picture, made into one WebSocket frame once and written to every client's socket; one
// with more than two pictures still unsent skips pictures, so a slow client never holds back the
// others or the show. A client that opens /api/live?status=1 also gets the
// show's status (as GET /api/status gives it) in text messages: at once when the movie, state or
// playlist position changes, else every tenth tick.

#include <QHttpServer>
#include <QPointer>
#include <QTimer>
#include <QWebSocketServer>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "show/ShowControl.h"
#include "web/LatestPicture.h"
#include "web/WebAccess.h"
#include "web/WebCounters.h"
#include "web/WebOptions.h"

class QWebSocket;
class QTcpSocket;

namespace torvane {

class TRequestGate;

class TWebService : public QObject {
    Q_OBJECT
  public:
    TWebService(TShowControl& show, std::string token, TWebCounters& counters);
    ~TWebService() override;

    // Listens; the port, or 0 and `error` set.
    uint16_t Listen(const TWebOptions& options, std::string& error);

  private:
    void AddRoutes();
    void AddPageRoutes();
    void AddPlaylistRoutes();
    // A refusal for a request without access (401/429) or that changes something from a
    // foreign page (403); nothing when it may go on.
    std::optional<QHttpServerResponse> Refusal(const QHttpServerRequest& request, bool changes);
    int UpgradeRefusal(const struct TRequestHead& head, const QHostAddress& peer);
    void AddLiveClient();
    void SendLatest();

    TShowControl& Show_;
    TWebCounters& Counters_;
    TWebAccess Access_;
    QHttpServer Http_;
    QWebSocketServer Live_;
    TRequestGate* Gate_ = nullptr;  // owned as a child
    struct TLiveClient {
        QPointer<QWebSocket> Socket;
        QPointer<QTcpSocket> Connection;  // the socket under it, whose unsent bytes count
        qint64 Unsent = 0;                // when the socket under it is not known
        bool Behind = false;              // skipped the newest picture; gets it once drained
        bool WantsStatus = false;  // opened with ?status=1: the show's status as text messages too
    };
    void SendStatus(uint64_t tick);
    // While no pictures come (paused, blanked, nothing to show), the status is still sent when
    // it changes, at most every StillStatusMs.
    void SendStillStatus();
    void SendStatusText(const QString& text);
    static constexpr int StillStatusMs = 250;
    void CatchUp(TLiveClient& client);
    // The picture as one WebSocket binary frame, made once and written to every client.
    static QByteArray BinaryFrame(const TPanelRgb& picture);
    void SendNewest(TLiveClient& client);
    qint64 UnsentOf(const TLiveClient& client) const;
    QByteArray Newest_;  // the newest picture sent or skipped, as a whole binary frame
    // The connections handed to the WebSocket server, until their WebSocket is made.
    QTcpSocket* TakeUpgraded(const QHostAddress& address, quint16 port);
    std::vector<QPointer<QTcpSocket>> Upgraded_;
    std::vector<std::unique_ptr<TLiveClient>> Clients_;
    TLatestPicture Latest_;
    std::atomic<bool> WakePending_{false};
    int Listener_ = -1;
    QByteArray StatusKey_;      // what of the status was last sent at once on a change
    uint64_t StatusTick_ = 0;   // the tick it was last sent at
    QString StatusSent_;        // the status last sent
    bool PictureSent_ = false;  // a picture went out since the last still round
    QTimer StillTimer_;
};

}  // namespace torvane
