// The web server under load while a show plays: 20 live clients and 5 API requests a second
// against a fake show ticking at 50 ticks a second (each picture carries its tick in its first
// pixel), one client that stops reading, then 200 idle connections held open while a new client
// asks for the status. Prints:
//   live picture lag behind the panel in ticks (p50 / p99 / max) over the 20 clients
//   tick to wire (p50 / p99 / max) in microseconds: the tick to the picture handed to every live
//     client's socket on the server's thread
//   tick to client receipt (p50 / p99 / max) in microseconds: the picture's tick to the client's
//     event loop in this process, an upper bound of tick to wire
//   API request round trips (p50 / p99 / max) in milliseconds
//   tick lateness of the show (p50 / p99 / max) in microseconds, idle and under load
//   pictures sent and skipped (the stalled client's)
//   the new client's status answer with 200 idle connections open, and its time
// Usage: web_live_load [SECONDS]  (default 10 for each phase)

#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/support/FakeShow.h"
#include "web/AccessToken.h"
#include "web/WebServer.h"

using namespace torvane;

namespace {

int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

template <class T>
void Report(const char* what, std::vector<T> values, double scale, const char* unit) {
    if (values.empty()) {
        std::printf("%-44s none\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
    };
    std::printf("%-44s p50 %.3g  p99 %.3g  max %.3g %s  (%zu samples)\n", what, at(0.5) * scale,
                at(0.99) * scale, values.back() * scale, unit, values.size());
}

void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string folder =
        std::filesystem::temp_directory_path() / ("web-bench-" + RandomHex(4));
    std::filesystem::create_directory(folder);

    test::TFakeShow show({"dawn.img", "noon.img", "dusk.img"}, folder);
    show.StampTicks(true);
    std::array<std::atomic<int64_t>, 1 << 16> tickTimes{};
    show.AddPictureListener([&](const TPanelRgb&, uint64_t tick) {
        tickTimes[tick % tickTimes.size()].store(NowNs(), std::memory_order_relaxed);
    });
    TWebOptions options;
    options.TokenFile = folder + "/token";
    TWebServer server(show, options);
    std::mutex wireLock;
    std::vector<int64_t> wireNs;  // guarded by wireLock
    server.Counters().OnSent = [&](uint64_t tick) {
        const int64_t ticked = tickTimes[tick % tickTimes.size()].load();
        std::lock_guard lock(wireLock);
        if (ticked > 0 && tick > 0) wireNs.push_back(NowNs() - ticked);
    };
    if (!server.Start()) {
        std::fprintf(stderr, "web_live_load: %s\n", server.Error().c_str());
        return 1;
    }
    const std::string token = LoadOrCreateToken(options.TokenFile).Token;
    const QByteArray bearer = QByteArray::fromStdString("Bearer " + token);
    const QString base = QString("127.0.0.1:%1").arg(server.Port());

    show.StartTicking();
    RunFor(seconds * 1000);  // the show alone
    const std::size_t idleTicks = show.Lateness().size();

    // 20 live clients.
    std::vector<int64_t> lagTicks, receiptNs;
    std::vector<std::unique_ptr<QWebSocket>> clients;
    for (int i = 0; i < 20; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QObject::connect(
            socket.get(), &QWebSocket::binaryMessageReceived, [&](const QByteArray& m) {
                const int64_t now = NowNs();
                const uint64_t stamped =
                    test::TFakeShow::StampedTick(reinterpret_cast<const uint8_t*>(m.constData()));
                const uint64_t current = show.Ticks() & 0xFFFFFF;
                lagTicks.push_back(static_cast<int64_t>((current - stamped) & 0xFFFFFF));
                const int64_t ticked = tickTimes[stamped % tickTimes.size()].load();
                if (ticked > 0) receiptNs.push_back(now - ticked);
            });
        QNetworkRequest request(QUrl("ws://" + base + "/api/live"));
        request.setRawHeader("Authorization", bearer);
        socket->open(request);
        clients.push_back(std::move(socket));
    }
    // One client that stops reading after its handshake, with a small receive buffer.
    QTcpSocket stalled;
    stalled.setReadBufferSize(1);
    stalled.connectToHost(QHostAddress::LocalHost, server.Port());
    stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    stalled.write("GET /api/live HTTP/1.1\r\nHost: " + base.toLatin1() +
                  "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nAuthorization: " +
                  bearer + "\r\n\r\n");
    // 5 API requests a second.
    QNetworkAccessManager network;
    std::vector<int64_t> requestNs;
    int failedRequests = 0;
    QTimer requests;
    QObject::connect(&requests, &QTimer::timeout, [&] {
        QNetworkRequest request(QUrl("http://" + base + "/api/status"));
        request.setRawHeader("Authorization", bearer);
        const int64_t sent = NowNs();
        QNetworkReply* reply = network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, sent] {
            if (reply->error() == QNetworkReply::NoError)
                requestNs.push_back(NowNs() - sent);
            else
                ++failedRequests;
            reply->deleteLater();
        });
    });
    requests.start(200);
    RunFor(seconds * 1000);
    requests.stop();
    const std::vector<int64_t> lateness = show.Lateness();

    std::printf("web_live_load: %d s per phase, 50 ticks a second, %zu live clients\n", seconds,
                clients.size());
    Report("live picture lag (ticks)", lagTicks, 1, "ticks");
    {
        std::lock_guard lock(wireLock);
        Report("tick to wire (us)", std::vector<int64_t>(wireNs), 1e-3, "us");
    }
    Report("tick to client receipt (us)", receiptNs, 1e-3, "us");
    Report("API round trip, 5 a second (ms)", requestNs, 1e-6, "ms");
    std::printf("%-44s %d\n", "API requests failed", failedRequests);
    Report("tick lateness, show alone (us)",
           std::vector<int64_t>(lateness.begin(), lateness.begin() + idleTicks), 1e-3, "us");
    Report("tick lateness, under load (us)",
           std::vector<int64_t>(lateness.begin() + idleTicks, lateness.end()), 1e-3, "us");
    std::printf("%-44s sent %llu, skipped %llu (the stalled client's)\n", "pictures",
                static_cast<unsigned long long>(server.Counters().PicturesSent.load()),
                static_cast<unsigned long long>(server.Counters().PicturesSkipped.load()));

    // 200 idle connections: 100 that send nothing, 100 that stop in the middle of a head.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 200; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.Port());
        if (i % 2) socket->write("GET /api/status HTTP/1.1\r\nHost: x\r\n");
        idle.push_back(std::move(socket));
    }
    RunFor(1000);
    int connected = 0;
    for (const auto& socket : idle) connected += socket->state() == QAbstractSocket::ConnectedState;
    QNetworkRequest request(QUrl("http://" + base + "/api/status"));
    request.setRawHeader("Authorization", bearer);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("%-44s %d open; new client's status: HTTP %d in %.1f ms\n", "200 idle connections",
                connected, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                static_cast<double>(timer.nsecsElapsed()) / 1e6);

    show.StopTicking();
    clients.clear();
    std::filesystem::remove_all(folder);
    return 0;
}
