// The web server under load while a show plays: 20 live clients and 5 API requests a second, from
// a child process of this program on the same cores, against a fake show ticking at 50 ticks a
// second (each picture carries its tick in its first pixel); one client in this process that
// stops reading; then 200 idle connections held open while a new client asks for the status.
// Prints, with the load average and how the server's thread is scheduled:
//   live picture lag behind the panel in ticks (p50 / p99 / max) over the 20 clients
//   tick to wire (p50 / p99 / max) in microseconds: the tick to the picture handed to every live
//     client's socket on the server's thread, and its two parts: the wake-up and the fan-out
//   tick to receipt in the clients' process, and the API requests' round trips
//   tick lateness of the show (p50 / p99 / max) in microseconds, alone and under load
//   pictures sent and skipped (the stalled client's)
//   the new client's status answer with 200 idle connections open, and its time
// Usage: web_live_load [SECONDS]  (default 10 for each phase)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/web_load_clients.h"
#include "tests/support/FakeShow.h"
#include "web/AccessToken.h"
#include "web/WebServer.h"

using namespace torvane;
using namespace torvane::bench;

int main(int argc, char** argv) {
    if (IsClientsProcess(argc, argv)) return RunLiveClients(argc, argv);
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string folder =
        std::filesystem::temp_directory_path() / ("web-bench-" + RandomHex(4));
    std::filesystem::create_directory(folder);
    const std::string loadBefore = LoadAverage();

    test::TFakeShow show({"dawn.img", "noon.img", "dusk.img"}, folder);
    show.StampTicks(true);
    TPictureLog pictures;
    show.AddPictureListener([&](const TPanelRgb& picture, uint64_t tick) {
        pictures.Record(tick, picture.data(), picture.size());
    });
    TWebOptions options;
    options.TokenFile = folder + "/token";
    TWebServer server(show, options);
    TFanOutClock clock;
    clock.Attach(server.Counters(), pictures);
    if (!server.Start()) {
        std::fprintf(stderr, "web_live_load: %s\n", server.Error().c_str());
        return 1;
    }
    const std::string token = LoadOrCreateToken(options.TokenFile).Token;
    const QByteArray bearer = QByteArray::fromStdString("Bearer " + token);
    const QString base = QString("127.0.0.1:%1").arg(server.Port());

    show.StartTicking();
    RunFor(seconds * 1000);  // the show alone
    clock.Clear();

    TClientsProcess clients;
    if (!clients.Start(server.Port(), options.TokenFile, 20)) {
        std::fprintf(stderr, "web_live_load: the clients' process failed\n");
        return 1;
    }
    const std::size_t idleTicks = show.Lateness().size();
    // One client that stops reading after its handshake, with a small receive buffer.
    QTcpSocket stalled;
    stalled.setReadBufferSize(1);
    stalled.connectToHost(QHostAddress::LocalHost, server.Port());
    stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    stalled.write("GET /api/live HTTP/1.1\r\nHost: " + base.toLatin1() +
                  "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nAuthorization: " +
                  bearer + "\r\n\r\n");
    RunFor(seconds * 1000);
    const std::vector<int64_t> lateness = show.Lateness();
    clients.Stop();

    std::printf(
        "web_live_load: %d s per phase, 50 ticks a second, 20 live clients in a child process "
        "on the same cores\n",
        seconds);
    std::printf("%-44s %s before, %s after\n", "load average", loadBefore.c_str(),
                LoadAverage().c_str());
    std::printf("%-44s %s\n", "server's thread", PriorityName(server.Priority()));
    ReportClients(clients, pictures);
    clock.ReportFigures();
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
    QNetworkAccessManager network;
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
    std::filesystem::remove_all(folder);
    return 0;
}
