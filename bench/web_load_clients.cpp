/*
 * Runs the web benchmarks' measurements across two processes. The benchmark restarts its own
 * executable with --clients; that child runs the WebSocket clients and status polls, and writes
 * its measurements to stdout as text lines once its stdin closes, which TClientsProcess::Stop
 * triggers and then parses. In the server's process, TPictureLog records each picture's tick, time
 * and content hash, ReportClients matches the child's receipts against it, and TFanOutClock times
 * the server's fan-out from the log's tick times. Both processes take times from CLOCK_MONOTONIC,
 * so their timestamps compare directly.
 */
#include "bench/web_load_clients.h"

#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

namespace torvane::bench {

namespace {

// A tick's slot is tick % 65536, so ticks 65536 apart share a slot and the later one overwrites
// it; at 50 ticks a second that is about 22 minutes.
constexpr std::size_t TickSlots = 1 << 16;

}  // namespace

int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    // If the file cannot be read, the three strings stay empty.
    return one + " " + five + " " + fifteen;
}

// values is taken by value, so sorting it leaves the caller's vector unchanged.
void Report(const char* what, std::vector<int64_t> values, double scale, const char* unit) {
    if (values.empty()) {
        std::printf("%-44s none\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) {
        // With 200 values, share 0.5 picks index 100 and 0.99 picks 198; the clamp keeps a share
        // of 1.0 in range.
        return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
    };
    std::printf("%-44s p50 %.3g  p99 %.3g  max %.3g %s  (%zu samples)\n", what,
                static_cast<double>(at(0.5)) * scale, static_cast<double>(at(0.99)) * scale,
                static_cast<double>(values.back()) * scale, unit, values.size());
}

const char* PriorityName(TWebServer::TPriority priority) {
    switch (priority) {
        case TWebServer::TPriority::RealTime:
            return "real-time";
        case TWebServer::TPriority::Raised:
            return "raised nice";
        case TWebServer::TPriority::Normal:
            // Normal breaks out to the return after the switch, which any other value also
            // reaches.
            break;
    }
    return "normal";
}

uint64_t PictureHash(const uint8_t* data, std::size_t size) {
    // Equal picture bytes give equal hashes in both processes, which is how a receipt is matched
    // to a logged picture.
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

// --- The clients' process ----------------------------------------------------------------

bool IsClientsProcess(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "--clients") == 0;
}

// --clients PORT TOKEN_FILE COUNT: prints "ready" once every client is connected, runs until its
// standard input closes, then prints each picture's receipt ("M NS HASH"), each status request's
// round trip ("R NS") and the failed requests ("F N").
int RunLiveClients(int argc, char** argv) {
    // Needs PORT, TOKEN_FILE and COUNT after --clients.
    if (argc < 5) return 2;
    QCoreApplication app(argc, argv);
    const QString base = QString("127.0.0.1:%1").arg(std::atoi(argv[2]));
    std::string token;
    // Only the token file's first line is used.
    std::getline(std::ifstream(argv[3]), token);
    const QByteArray bearer = QByteArray::fromStdString("Bearer " + token);
    const int count = std::atoi(argv[4]);

    std::vector<TClientsProcess::TReceipt> receipts;
    receipts.reserve(1 << 20);
    std::vector<int64_t> roundTrips;
    int failed = 0;
    QNetworkAccessManager network;
    QTimer requests;
    QObject::connect(&requests, &QTimer::timeout, [&] {
        QNetworkRequest request(QUrl("http://" + base + "/api/status"));
        request.setRawHeader("Authorization", bearer);
        const int64_t sent = NowNs();
        QNetworkReply* reply = network.get(request);
        // reply and sent are captured by value because each timeout makes its own; the reply is
        // deleted once it has finished.
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, sent] {
            if (reply->error() == QNetworkReply::NoError)
                roundTrips.push_back(NowNs() - sent);
            else
                ++failed;
            reply->deleteLater();
        });
    });
    int connected = 0;
    std::vector<std::unique_ptr<QWebSocket>> clients;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QObject::connect(
            socket.get(), &QWebSocket::binaryMessageReceived, [&](const QByteArray& m) {
                receipts.push_back(
                    {NowNs(),
                     PictureHash(reinterpret_cast<const uint8_t*>(m.constData()), m.size())});
            });
        QObject::connect(socket.get(), &QWebSocket::connected, [&] {
            // Requests start only when the last client connects; every 200 ms gives 5 a second.
            if (++connected < count) return;
            std::printf("ready\n");
            std::fflush(stdout);
            requests.start(200);
        });
        // Any live client dropping ends the run with status 1.
        QObject::connect(socket.get(), &QWebSocket::disconnected, [&app] {
            std::fprintf(stderr, "web clients: a live client was disconnected\n");
            app.exit(1);
        });
        QNetworkRequest request(QUrl("ws://" + base + "/api/live"));
        request.setRawHeader("Authorization", bearer);
        socket->open(request);
        clients.push_back(std::move(socket));
    }
    // Blocks on stdin until the parent closes its write end, then queues quit onto the
    // application's thread.
    std::thread stop([&app] {
        while (std::fgetc(stdin) != EOF) {
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = app.exec();
    requests.stop();
    // Drops every signal connection, so the sockets' teardown calls no handler and no app.exit.
    for (const auto& socket : clients) socket->disconnect();
    for (const auto& receipt : receipts)
        std::printf("M %lld %llu\n", static_cast<long long>(receipt.Ns),
                    static_cast<unsigned long long>(receipt.Hash));
    for (const int64_t ns : roundTrips) std::printf("R %lld\n", static_cast<long long>(ns));
    std::printf("F %d\n", failed);
    std::fflush(stdout);
    // Output is flushed just above because _Exit neither flushes streams nor runs destructors.
    if (status != 0) std::_Exit(status);  // the reader of standard input may still wait
    stop.join();
    return 0;
}

bool TClientsProcess::Start(uint16_t port, const std::string& tokenFile, int count) {
    // The child's stderr goes to ours; only its stdout is read.
    Process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same executable, so IsClientsProcess sends it into RunLiveClients.
    Process_.start(QCoreApplication::applicationFilePath(),
                   {"--clients", QString::number(port), QString::fromStdString(tokenFile),
                    QString::number(count)});
    if (!Process_.waitForStarted(-1)) return false;
    // Waits without a timeout for a whole line; false if the child ends first.
    while (!Process_.canReadLine()) {
        if (!Process_.waitForReadyRead(-1)) return false;
    }
    return Process_.readLine().trimmed() == "ready";
}

void TClientsProcess::Stop() {
    // Closing our write end gives the child EOF on stdin, which ends its run. Its output is read
    // only after it exits, and lines of any other shape are skipped.
    Process_.closeWriteChannel();
    Process_.waitForFinished(-1);
    const QList<QByteArray> lines = Process_.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3 && fields[0] == "M")
            Receipts.push_back({fields[1].toLongLong(), fields[2].toULongLong()});
        else if (fields.size() == 2 && fields[0] == "R")
            RoundTripsNs.push_back(fields[1].toLongLong());
        else if (fields.size() == 2 && fields[0] == "F")
            FailedRequests = fields[1].toInt();
    }
}

// --- The pictures on show ----------------------------------------------------------------

TPictureLog::TPictureLog() : TickTimes_(std::make_unique<std::atomic<int64_t>[]>(TickSlots)) {
    Entries_.reserve(1 << 20);
}

void TPictureLog::Record(uint64_t tick, const uint8_t* rgb, std::size_t size) {
    const int64_t now = NowNs();
    // The slot is read by TickTime on the server's thread without Lock_, hence the atomic.
    TickTimes_[tick % TickSlots].store(now, std::memory_order_relaxed);
    const uint64_t hash = PictureHash(rgb, size);
    std::lock_guard lock(Lock_);
    // Entries are appended in tick order with non-decreasing times, which the binary search in
    // Match relies on.
    Entries_.push_back({tick, now, hash});
}

int64_t TPictureLog::TickTime(uint64_t tick) const {
    return TickTimes_[tick % TickSlots].load(std::memory_order_relaxed);
}

bool TPictureLog::Match(int64_t receivedNs, uint64_t hash, int64_t& lagTicks,
                        int64_t& latencyNs) const {
    std::lock_guard lock(Lock_);
    // newest is the first entry logged after the receipt; every entry before it was on show when
    // the picture arrived.
    const auto newest =
        std::upper_bound(Entries_.begin(), Entries_.end(), receivedNs,
                         [](int64_t ns, const TEntry& entry) { return ns < entry.Ns; });
    if (newest == Entries_.begin()) return false;
    const uint64_t newestTick = std::prev(newest)->Tick;
    // Walks back to the newest entry with the same hash, so a held frame matches its latest tick.
    // Example: ticks 10, 11 and 12 with hashes A, A and B, and a receipt of A after 12, match tick
    // 11 with a lag of 1.
    for (auto it = newest; it != Entries_.begin();) {
        --it;
        if (it->Hash != hash) continue;
        lagTicks = static_cast<int64_t>(newestTick - it->Tick);
        latencyNs = receivedNs - it->Ns;
        return true;
    }
    return false;
}

// --- The figures ------------------------------------------------------------------------

void TFanOutClock::Attach(TWebCounters& counters, const TPictureLog& log) {
    // WokenNs_ is written and read only on the server's thread, so it takes no lock.
    counters.OnWoken = [this](uint64_t) { WokenNs_ = NowNs(); };
    counters.OnSent = [this, &log](uint64_t tick) {
        const int64_t now = NowNs();
        const int64_t ticked = log.TickTime(tick);
        // A time of 0 means the slot was never written.
        if (ticked <= 0 || tick == 0) return;
        std::lock_guard lock(Lock_);
        WireNs_.push_back(now - ticked);
        // The wake-up and the fan-out sum to the wire time: (woken - ticked) + (now - woken).
        WakeNs_.push_back(WokenNs_ - ticked);
        FanOutNs_.push_back(now - WokenNs_);
    };
}

// Called between phases so that only the loaded phase's figures remain.
void TFanOutClock::Clear() {
    std::lock_guard lock(Lock_);
    WireNs_.clear();
    WakeNs_.clear();
    FanOutNs_.clear();
}

void TFanOutClock::ReportFigures() {
    std::lock_guard lock(Lock_);
    Report("tick to wire (us)", WireNs_, 1e-3, "us");
    Report("  of which the wake-up (us)", WakeNs_, 1e-3, "us");
    Report("  of which the fan-out (us)", FanOutNs_, 1e-3, "us");
}

void ReportClients(const TClientsProcess& clients, const TPictureLog& log) {
    std::vector<int64_t> lag, latency;
    int unmatched = 0;
    for (const auto& receipt : clients.Receipts) {
        int64_t ticks = 0, ns = 0;
        // Receipts with no matching logged picture are counted, not added to the figures.
        if (!log.Match(receipt.Ns, receipt.Hash, ticks, ns)) {
            ++unmatched;
            continue;
        }
        lag.push_back(ticks);
        latency.push_back(ns);
    }
    Report("live picture lag (ticks)", lag, 1, "ticks");
    std::printf("%-44s %d\n", "pictures not matched to a tick", unmatched);
    Report("tick to receipt, clients' process (us)", latency, 1e-3, "us");
    Report("API round trip, 5 a second (ms)", clients.RoundTripsNs, 1e-6, "ms");
    std::printf("%-44s %d\n", "API requests failed", clients.FailedRequests);
}

// --- The timers --------------------------------------------------------------------------

TProbedTimerService::TProbedTimerService() : TProbedTimerService(std::make_shared<TRecords>()) {}

TProbedTimerService::TProbedTimerService(std::shared_ptr<TRecords> records)
    : TPosixTimerService([records](unsigned periodMs, int64_t lateNs) {
          std::lock_guard lock(records->Lock);
          records->Lateness[periodMs].push_back(lateNs);
      }),
      Records_(std::move(records)) {}

std::vector<int64_t> TProbedTimerService::TakeLateness() {
    std::lock_guard lock(Records_->Lock);
    std::vector<int64_t> fastest;
    // The map is ordered by period, so begin is the fastest timer; the other periods' records are
    // dropped by the clear.
    if (!Records_->Lateness.empty()) fastest = std::move(Records_->Lateness.begin()->second);
    Records_->Lateness.clear();
    return fastest;
}

}  // namespace torvane::bench
