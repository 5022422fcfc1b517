/*
 * Serves the show's page, JSON API and live picture stream on the web server's thread. Each API
 * request passes Refusal (origin and token) before it reaches TShowControl. Uploads are copied out
 * and handled on a one-thread pool, which answers through a future. Pictures from the show's
 * listener land in Latest_, and a queued SendLatest turns the newest into one WebSocket frame that
 * goes to each live client; clients with more than MaxUnsent bytes waiting skip it and catch up
 * once drained. Status text for clients that asked for it goes out from SendLatest on a change or
 * every tenth tick, and from a timer while no pictures come.
 */
#include "web/WebService.h"

#include <filesystem>
#include <utility>

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThreadPool>
#include <QWebSocket>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>

#include "web/MovieUpload.h"
#include "web/RequestGate.h"
#include "web/ShowJson.h"

namespace torvane {

namespace {

using TStatus = QHttpServerResponse::StatusCode;

// A live client with more than this still unsent skips pictures.
constexpr qint64 MaxUnsent = 2 * static_cast<qint64>(PanelPixels * 3);

// Every JSON answer goes through here; the status is 200 unless one is given.
QHttpServerResponse Json(const QJsonObject& object, TStatus status = TStatus::Ok) {
    return QHttpServerResponse(object, status);
}

// Errors are JSON objects with a single "error" text, so the page can read every failure the same
// way.
QHttpServerResponse Error(TStatus status, const QString& message) {
    return Json(QJsonObject{{"error", message}}, status);
}

// A failed show reply becomes 400 carrying the show's reason; a good one becomes {"ok": true}.
QHttpServerResponse Reply(const TShowReply& reply) {
    if (reply.Ok) return Json(QJsonObject{{"ok", true}});
    return Error(TStatus::BadRequest, QString::fromStdString(reply.Reason));
}

// Gives nothing both when the body is not JSON and when it is JSON but not an object: a body of
// [1] parses yet gives nothing, so callers answer 400 in both cases.
std::optional<QJsonObject> BodyObject(const QHttpServerRequest& request) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// Reads a page file from the Qt resources built into the program; a file that cannot be opened is
// answered with 404 and no body.
QHttpServerResponse Asset(const QString& path, const QByteArray& type) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QHttpServerResponse(TStatus::NotFound);
    QHttpServerResponse response(type, file.readAll());
    // The page runs only its own script and style, talks only to this server, in no frame.
    response.addHeader("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' "
                       "data:; connect-src 'self'; form-action 'none'; frame-ancestors 'none'; "
                       "base-uri 'none'");
    return response;
}

// The QImage wraps the picture's bytes without copying them, three bytes a pixel with rows
// PanelWidth * 3 apart, so picture must stay alive until save returns; the PNG is written into an
// in-memory buffer.
QByteArray PanelPng(const TPanelRgb& picture) {
    QImage image(picture.data(), PanelWidth, PanelHeight, PanelWidth * 3, QImage::Format_RGB888);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Uploads are encoded and checked one at a time, away from the server's thread.
QThreadPool& UploadPool() {
    // Made on first use and kept for the rest of the process; with one thread, a second upload
    // waits until the first is done, and the destructor's waitForDone covers every upload still
    // queued.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

}  // namespace

TWebService::TWebService(TShowControl& show, std::string token, TWebCounters& counters)
    : Show_(show),
      Counters_(counters),
      Access_(std::move(token)),
      Live_(QStringLiteral("torvane"), QWebSocketServer::NonSecureMode) {
    AddRoutes();
    connect(&Live_, &QWebSocketServer::newConnection, this, &TWebService::AddLiveClient);
    connect(&StillTimer_, &QTimer::timeout, this, &TWebService::SendStillStatus);
    // The still timer starts here and fires every StillStatusMs for as long as the service lives.
    StillTimer_.start(StillStatusMs);
    // Runs on the tick's thread, so it only stores into Latest_ and posts. The exchange makes only
    // the first picture since the last SendLatest post a wake-up: three pictures stored before
    // this thread wakes post one call, and that call sends only the third.
    Listener_ = Show_.AddPictureListener([this](const TPanelRgb& picture, uint64_t tick) {
        Latest_.Put(picture, tick);
        if (!WakePending_.exchange(true, std::memory_order_acq_rel))
            QMetaObject::invokeMethod(this, &TWebService::SendLatest, Qt::QueuedConnection);
    });
}

TWebService::~TWebService() {
    // Removed first so that no new picture posts a wake-up to an object being destroyed.
    Show_.RemovePictureListener(Listener_);
    // An upload being checked adds its movie to the show when it passes: it ends before the show
    // may (the host refuses the show's calls first, so the addition does not wait).
    UploadPool().waitForDone();
    // abort() says disconnected at once, whose handler would edit the list being walked.
    const std::vector<std::unique_ptr<TLiveClient>> clients = std::move(Clients_);
    // The moved-from vector is emptied, so a disconnected handler that still ran would find
    // nothing to erase.
    Clients_.clear();
    for (const auto& client : clients) {
        // Each socket's signals to this object are cut before abort, so no handler touches a
        // record that is about to be freed.
        if (client->Connection) client->Connection->disconnect(this);
        if (!client->Socket) continue;
        client->Socket->disconnect(this);
        client->Socket->abort();
    }
}

uint16_t TWebService::Listen(const TWebOptions& options, std::string& error) {
    // The gate decides WebSocket upgrades through UpgradeRefusal. Each upgraded TCP socket is
    // recorded in Upgraded_ before it goes to Live_, so AddLiveClient can find it by peer address
    // and port and watch its write buffer. Entries whose socket is gone are pruned on each new
    // upgrade.
    Gate_ = new TRequestGate(
        [this](const TRequestHead& head, const QHostAddress& peer) {
            return UpgradeRefusal(head, peer);
        },
        [this](QTcpSocket* socket) {
            std::erase_if(Upgraded_, [](const QPointer<QTcpSocket>& s) { return s.isNull(); });
            Upgraded_.emplace_back(socket);
            Live_.handleConnection(socket);
        },
        this);
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(options.Address))) {
        error = "'" + options.Address + "' is not an IP address";
        return 0;
    }
    if (!Gate_->listen(address, options.Port)) {
        error = "cannot listen on " + options.Address + ":" + std::to_string(options.Port) + ": " +
                Gate_->errorString().toStdString();
        return 0;
    }
    // Set after listen succeeds: up to 1024 connections may wait to be accepted.
    Gate_->setListenBacklogSize(1024);
    Gate_->setMaxPendingConnections(1024);
    // Http_ takes its requests from the gate's connections. The port returned is the one actually
    // bound, so asking for port 0 gives back the port the system chose.
    Http_.bind(Gate_);
    return Gate_->serverPort();
}

std::optional<QHttpServerResponse> TWebService::Refusal(const QHttpServerRequest& request,
                                                        bool changes) {
    // Only changing requests get the origin check, so reads depend on the token alone; the token
    // comes from the Authorization header or the cookie, and the peer's address goes to Check,
    // which can answer TooMany (429).
    if (changes && TWebAccess::ForeignOrigin(request.value("Origin"), request.value("Host")))
        return Error(TStatus::Forbidden, "requests from another site are refused");
    switch (Access_.Check(request.value("Authorization"), request.value("Cookie"),
                          request.remoteAddress().toString().toStdString())) {
        case TAccess::Allowed:
            return std::nullopt;
        case TAccess::TooMany:
            return Error(TStatus::TooManyRequests, "too many wrong tokens; wait a minute");
        case TAccess::Unauthorized:
            break;
    }
    return Error(TStatus::Unauthorized, "log in with the show's token");
}

// Applies Refusal's rules to the WebSocket handshake, read from the raw request head with
// lower-case header names. Only /api/live may upgrade, and always with the origin check. The
// result is an HTTP status code, where 0 lets the upgrade go on.
int TWebService::UpgradeRefusal(const TRequestHead& head, const QHostAddress& peer) {
    if (head.Path != "/api/live") return 404;
    if (TWebAccess::ForeignOrigin(head.Header("origin"), head.Header("host"))) return 403;
    switch (Access_.Check(head.Header("authorization"), head.Header("cookie"),
                          peer.toString().toStdString())) {
        case TAccess::Allowed:
            return 0;
        case TAccess::TooMany:
            return 429;
        case TAccess::Unauthorized:
            break;
    }
    return 401;
}

void TWebService::AddRoutes() {
    using Method = QHttpServerRequest::Method;
    AddPageRoutes();
    AddPlaylistRoutes();
    // Every response gets these headers, refusals and page files included: nothing is cached,
    // content types are not guessed and no referrer is sent.
    Http_.afterRequest([](QHttpServerResponse&& response) {
        response.addHeader("Cache-Control", "no-store");
        response.addHeader("X-Content-Type-Options", "nosniff");
        response.addHeader("Referrer-Policy", "no-referrer");
        return std::move(response);
    });

    Http_.route("/api/login", Method::Post, [this](const QHttpServerRequest& request) {
        // The origin is checked before the token, so a page from another site cannot probe tokens.
        // A good token yields a session id, which is sent back as a cookie.
        if (TWebAccess::ForeignOrigin(request.value("Origin"), request.value("Host")))
            return Error(TStatus::Forbidden, "requests from another site are refused");
        const auto body = BodyObject(request);
        if (!body || !(*body)["token"].isString())
            return Error(TStatus::BadRequest, "send {\"token\": \"...\"}");
        std::string session;
        switch (Access_.Login((*body)["token"].toString().toStdString(),
                              request.remoteAddress().toString().toStdString(), session)) {
            case TAccess::TooMany:
                return Error(TStatus::TooManyRequests, "too many wrong tokens; wait a minute");
            case TAccess::Unauthorized:
                return Error(TStatus::Unauthorized, "wrong token");
            case TAccess::Allowed:
                break;
        }
        QHttpServerResponse response = Json(QJsonObject{{"ok", true}});
        response.addHeader("Set-Cookie", TWebAccess::SessionCookie(session));
        return response;
    });
    Http_.route("/api/logout", Method::Post, [this](const QHttpServerRequest& request) {
        // Logging out needs access like any change; the session is dropped and the browser's
        // cookie is overwritten with one made for no session.
        if (auto refused = Refusal(request, true)) return std::move(*refused);
        Access_.Logout(request.value("Cookie"));
        QHttpServerResponse response = Json(QJsonObject{{"ok", true}});
        response.addHeader("Set-Cookie", TWebAccess::SessionCookie({}));
        return response;
    });
    Http_.route("/api/status", Method::Get, [this](const QHttpServerRequest& request) {
        if (auto refused = Refusal(request, false)) return std::move(*refused);
        return Json(StatusJson(Show_.Status()));
    });
    Http_.route("/api/command", Method::Post, [this](const QHttpServerRequest& request) {
        if (auto refused = Refusal(request, true)) return std::move(*refused);
        const auto body = BodyObject(request);
        // A missing body and an unknown command name both give 400; a value that is missing or not
        // a number is sent to the show as 0.
        const auto command = body ? ShowCommandNamed((*body)["command"].toString()) : std::nullopt;
        if (!command) return Error(TStatus::BadRequest, "unknown command");
        return Reply(Show_.Command(*command, (*body)["value"].toDouble(0)));
    });
    Http_.route("/api/panel.png", Method::Get, [this](const QHttpServerRequest& request) {
        if (auto refused = Refusal(request, false)) return std::move(*refused);
        // Each request encodes a fresh snapshot of the show's picture as PNG on this thread.
        return QHttpServerResponse("image/png", PanelPng(Show_.Picture()));
    });
    Http_.route("/api/schedule", Method::Get, [this](const QHttpServerRequest& request) {
        if (auto refused = Refusal(request, false)) return std::move(*refused);
        QString date = request.query().queryItemValue("date");
        // Without ?date= the request asks for today's local date in ISO form (year-month-day); a
        // date the show rejects gives 400 with the show's reason.
        if (date.isEmpty()) date = QDate::currentDate().toString(Qt::ISODate);
        TShowReply reply;
        const auto items = Show_.Schedule(date.toStdString(), reply);
        if (!reply.Ok) return Error(TStatus::BadRequest, QString::fromStdString(reply.Reason));
        return Json(QJsonObject{{"date", date}, {"items", ScheduleJson(items)}});
    });
    Http_.route("/api/movies", Method::Post, [this](const QHttpServerRequest& request) {
        // Everything the worker needs is read here on the server's thread and copied into the
        // task: the refusal's code and body, the query, the show's movie folder and rate, and the
        // body only when the request is allowed. A refused upload still goes through the pool so
        // that every answer has the same future type; a status of 0 means go on.
        std::optional<QHttpServerResponse> refused = Refusal(request, true);
        const QUrlQuery query = request.query();
        const std::string name = query.queryItemValue("name", QUrl::FullyDecoded).toStdString();
        const bool replace = query.queryItemValue("replace") == "1";
        const std::string folder = Show_.MovieFolder();
        const TTickRate rate = Show_.Rate();
        const int status = refused ? static_cast<int>(refused->statusCode()) : 0;
        const QByteArray refusal = refused ? refused->data() : QByteArray();
        const QByteArray body = refused ? QByteArray() : request.body();
        TShowControl& show = Show_;
        // QHttpServer answers when the future completes, so the server's thread keeps serving
        // other requests while the encode and check run.
        return QtConcurrent::run(&UploadPool(), [=, &show] {
            if (status != 0)
                return QHttpServerResponse("application/json", refusal,
                                           static_cast<TStatus>(status));
            const TUploadResult result = UploadMovie(
                name, replace, std::string_view(body.constData(), body.size()), folder, rate);
            QJsonArray lines;
            for (const std::string& line : result.Lines) lines.append(QString::fromStdString(line));
            QJsonObject answer{{"lines", lines}, {"figures", result.Figures}};
            if (!result.Saved.empty()) {
                answer["saved"] = QString::fromStdString(result.Saved);
                // A movie that passed joins the show's playlist; a replaced one already in it
                // plays anew where it stands.
                const std::string path =
                    (std::filesystem::path(folder) / result.Saved).lexically_normal().string();
                const auto playlist = show.Playlist();
                const bool listed =
                    std::any_of(playlist.begin(), playlist.end(),
                                [&path](const TShowEntry& e) { return e.Name == path; });
                // An entry that is already listed is not added again, and "added" then takes the
                // default reply's Ok.
                const TShowReply added = listed ? TShowReply{} : show.AddNames({path});
                answer["added"] = added.Ok;
                if (!added.Ok) answer["addError"] = QString::fromStdString(added.Reason);
            }
            // The HTTP status is the one the upload chose; the lines and figures are included
            // whatever that status is.
            return Json(answer, static_cast<TStatus>(result.Status));
        });
    });
}

void TWebService::AddPageRoutes() {
    using Method = QHttpServerRequest::Method;
    // The page and its script and style need no token, so the login form can load before the user
    // has logged in.
    Http_.route("/", Method::Get,
                [] { return Asset(":/web/index.html", "text/html; charset=utf-8"); });
    Http_.route("/app.js", Method::Get,
                [] { return Asset(":/web/app.js", "text/javascript; charset=utf-8"); });
    Http_.route("/app.css", Method::Get,
                [] { return Asset(":/web/app.css", "text/css; charset=utf-8"); });
}

void TWebService::AddPlaylistRoutes() {
    using Method = QHttpServerRequest::Method;
    // Reading the playlist needs access but skips the origin check.
    Http_.route("/api/playlist", Method::Get, [this](const QHttpServerRequest& request) {
        if (auto refused = Refusal(request, false)) return std::move(*refused);
        return Json(QJsonObject{{"entries", PlaylistJson(Show_.Playlist())}});
    });
    Http_.route("/api/playlist", Method::Post, [this](const QHttpServerRequest& request) {
        if (auto refused = Refusal(request, true)) return std::move(*refused);
        const auto body = BodyObject(request);
        if (!body || !(*body)["names"].isArray())
            return Error(TStatus::BadRequest, "send {\"names\": [...]}");
        std::vector<std::string> names;
        // Every name must be text; a single name that is not rejects the whole list before any
        // name is added.
        for (const QJsonValue& name : (*body)["names"].toArray()) {
            if (!name.isString()) return Error(TStatus::BadRequest, "names are texts");
            names.push_back(name.toString().toStdString());
        }
        return Reply(Show_.AddNames(names));
    });
    // The <arg> is parsed as an int position; the show checks its range, and a refusal comes back
    // as 400 with the show's reason.
    Http_.route("/api/playlist/<arg>", Method::Delete,
                [this](int position, const QHttpServerRequest& request) {
                    if (auto refused = Refusal(request, true)) return std::move(*refused);
                    return Reply(Show_.RemoveEntry(position));
                });
    Http_.route("/api/playlist/<arg>/play", Method::Post,
                [this](int position, const QHttpServerRequest& request) {
                    if (auto refused = Refusal(request, true)) return std::move(*refused);
                    return Reply(Show_.PlayEntry(position));
                });
    Http_.route("/api/playlist/<arg>/move", Method::Post,
                [this](int position, const QHttpServerRequest& request) {
                    if (auto refused = Refusal(request, true)) return std::move(*refused);
                    const auto body = BodyObject(request);
                    // The "to" field must be a JSON number before it is passed on as an int.
                    if (!body || !(*body)["to"].isDouble())
                        return Error(TStatus::BadRequest, "send {\"to\": M}");
                    return Reply(Show_.MoveEntry(position, (*body)["to"].toInt()));
                });
}

void TWebService::AddLiveClient() {
    // Takes every connection that is ready, since one signal may stand for several connections.
    while (Live_.hasPendingConnections()) {
        QWebSocket* socket = Live_.nextPendingConnection();
        socket->setParent(this);
        auto client = std::make_unique<TLiveClient>();
        client->Socket = socket;
        // Matches the raw TCP socket recorded at the upgrade and makes it a child of the
        // WebSocket, so both are deleted together.
        client->Connection = TakeUpgraded(socket->peerAddress(), socket->peerPort());
        if (client->Connection) client->Connection->setParent(socket);
        client->WantsStatus = QUrlQuery(socket->requestUrl()).queryItemValue("status") == "1";
        TLiveClient* raw = client.get();
        // Unsent is counted down only here; it matters only when no raw connection was found.
        connect(socket, &QWebSocket::bytesWritten, this, [raw](qint64 written) {
            raw->Unsent = std::max<qint64>(0, raw->Unsent - written);
        });
        if (raw->Connection)
            connect(raw->Connection, &QTcpSocket::bytesWritten, this,
                    [this, raw] { CatchUp(*raw); });
        // Signals are cut before the record is erased, because the erase frees raw, which these
        // lambdas hold; the socket itself is deleted later, outside its own signal.
        connect(socket, &QWebSocket::disconnected, this, [this, socket, raw] {
            // Nothing may reach the client's record once it is gone.
            socket->disconnect(this);
            if (raw->Connection) raw->Connection->disconnect(this);
            std::erase_if(Clients_, [socket](const auto& c) { return c->Socket == socket; });
            Counters_.LiveClients = Clients_.size();
            socket->deleteLater();
        });
        // A new client gets the current picture at once instead of waiting for the next tick, and
        // the status too if it asked for it.
        const TPanelRgb picture = Show_.Picture();
        socket->sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(picture.data()),
                                             static_cast<qsizetype>(picture.size())));
        raw->Unsent += static_cast<qint64>(picture.size());
        if (raw->WantsStatus)
            socket->sendTextMessage(QString::fromUtf8(
                QJsonDocument(StatusJson(Show_.Status())).toJson(QJsonDocument::Compact)));
        Clients_.push_back(std::move(client));
        Counters_.LiveClients = Clients_.size();
    }
}

void TWebService::SendLatest() {
    // The flag is cleared before taking, so a picture stored after this point posts a new wake-up.
    // If it were cleared after Take, a picture stored in between would wait with no wake-up
    // coming.
    WakePending_.store(false, std::memory_order_release);
    TPanelRgb picture;
    uint64_t tick = 0;
    // Returns with nothing to do when an earlier wake-up already took the picture.
    if (!Latest_.Take(picture, tick)) return;
    if (Counters_.OnWoken) Counters_.OnWoken(tick);
    // The frame is made even when every client is skipped, so CatchUp can send it later. With
    // MaxUnsent at two pictures, a client with three pictures' bytes still queued skips this one
    // and is marked Behind.
    Newest_ = BinaryFrame(picture);
    for (auto& client : Clients_) {
        if (!client->Socket) continue;
        if (UnsentOf(*client) > MaxUnsent) {
            ++Counters_.PicturesSkipped;
            client->Behind = true;
            continue;
        }
        SendNewest(*client);
    }
    if (Counters_.OnSent) Counters_.OnSent(tick);
    // Tells the still timer that this round's status already went out with the pictures.
    PictureSent_ = true;
    SendStatus(tick);
}

QByteArray TWebService::BinaryFrame(const TPanelRgb& picture) {
    // One unmasked final binary frame (a server never masks): the 16-bit length form fits the
    // panel's picture.
    static_assert(std::tuple_size_v<TPanelRgb> > 125 && std::tuple_size_v<TPanelRgb> <= 0xFFFF);
    constexpr std::size_t size = std::tuple_size_v<TPanelRgb>;
    // Four header bytes, then the picture: 0x82 sets FIN with the binary opcode, and 126 announces
    // a 16-bit length. A size of 0x1234, for example, is written as the bytes 0x12 then 0x34.
    QByteArray frame(static_cast<qsizetype>(4 + size), Qt::Uninitialized);
    frame[0] = static_cast<char>(0x82);  // FIN, binary
    frame[1] = static_cast<char>(126);   // the length follows in two bytes, high byte first
    frame[2] = static_cast<char>(size >> 8);
    frame[3] = static_cast<char>(size & 0xFF);
    std::memcpy(frame.data() + 4, picture.data(), size);
    return frame;
}

void TWebService::SendNewest(TLiveClient& client) {
    // Behind is cleared even for a socket that is no longer connected, so CatchUp stops retrying
    // it.
    client.Behind = false;
    if (client.Socket->state() != QAbstractSocket::ConnectedState) return;
    if (client.Connection) {
        // Every client's socket shares the one frame: QIODevice keeps a chunk this large by
        // reference in its write buffer instead of copying it. QWebSocket writes each of its own
        // frames whole, so this frame never lands inside one of them.
        client.Connection->write(Newest_);
    } else {
        // Without the raw socket, QWebSocket frames the payload itself, so the four header bytes
        // are dropped and only the payload is counted as unsent.
        client.Socket->sendBinaryMessage(Newest_.sliced(4));
        client.Unsent += Newest_.size() - 4;
    }
    ++Counters_.PicturesSent;
}

// A connection is found by its peer address and port, then erased so it matches one client only;
// entries whose socket is gone are passed over.
QTcpSocket* TWebService::TakeUpgraded(const QHostAddress& address, quint16 port) {
    for (auto it = Upgraded_.begin(); it != Upgraded_.end(); ++it) {
        if (*it && (*it)->peerPort() == port && (*it)->peerAddress() == address) {
            QTcpSocket* found = *it;
            Upgraded_.erase(it);
            return found;
        }
    }
    return nullptr;
}

qint64 TWebService::UnsentOf(const TLiveClient& client) const {
    // Reads the real write buffer when the raw socket is known, and otherwise the estimate kept in
    // Unsent.
    return client.Connection ? client.Connection->bytesToWrite() : client.Unsent;
}

void TWebService::CatchUp(TLiveClient& client) {
    // Only a Behind client that has drained to MaxUnsent or less gets the newest frame; others
    // wait for the next bytesWritten.
    if (!client.Behind || !client.Socket || UnsentOf(client) > MaxUnsent) return;
    SendNewest(client);
}

void TWebService::SendStatus(uint64_t tick) {
    // No status work is done at all when no client asked for the status.
    if (std::none_of(Clients_.begin(), Clients_.end(),
                     [](const auto& c) { return c->WantsStatus; }))
        return;
    const QJsonObject status = StatusJson(Show_.Status());
    QJsonObject key = status;
    // The key leaves out the fields that change during play, so a change in the rest is sent at
    // once; otherwise at least 10 ticks must pass. If the last send was at tick 100 with the same
    // key, tick 105 sends nothing and tick 110 sends.
    for (const char* moving : {"frame", "position", "outputs"}) key.remove(moving);
    const QByteArray keyText = QJsonDocument(key).toJson(QJsonDocument::Compact);
    if (keyText == StatusKey_ && tick < StatusTick_ + 10) return;
    StatusKey_ = keyText;
    StatusTick_ = tick;
    SendStatusText(QString::fromUtf8(QJsonDocument(status).toJson(QJsonDocument::Compact)));
}

void TWebService::SendStillStatus() {
    // A picture round since the last timer tick has already sent any status change, and the flag
    // is reset for the next round.
    if (std::exchange(PictureSent_, false)) return;  // the pictures carry the status
    if (std::none_of(Clients_.begin(), Clients_.end(),
                     [](const auto& c) { return c->WantsStatus; }))
        return;
    const QString text =
        QString::fromUtf8(QJsonDocument(StatusJson(Show_.Status())).toJson(QJsonDocument::Compact));
    // Sends only when the text differs from the last status sent by either path.
    if (text != StatusSent_) SendStatusText(text);
}

void TWebService::SendStatusText(const QString& text) {
    StatusSent_ = text;
    for (auto& client : Clients_) {
        if (!client->Socket || !client->WantsStatus) continue;
        client->Socket->sendTextMessage(text);
        client->Unsent += text.size();
    }
}

}  // namespace torvane
