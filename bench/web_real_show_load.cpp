// The web server under load on the real show: a TShow (engine, panel output, no sound) plays the
// demo list on a show thread of its own, as torvane-tool show runs it, while 20 live clients read
// the pictures and 5 API status requests a second come in. Prints:
//   live picture lag behind the panel in ticks (p50 / p99 / max) over the 20 clients: the ticks
//     between a picture going on show and the newest tick when a client receives it
//   tick to wire (p50 / p99 / max) in microseconds: the tick's picture to it handed to every live
//     client's socket on the server's thread
//   API request round trips (p50 / p99 / max) in milliseconds
//   the engine's missed ticks, alone and under load
// Usage: web_real_show_load DEMO_LIST [SECONDS]  (default 10 for each phase)

#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/AudioPlayWave.h"
#include "platform/MessageQueue.h"
#include "platform/PosixTimerService.h"
#include "show/Show.h"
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
        std::printf("%-40s none\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
    };
    std::printf("%-40s p50 %.3g  p99 %.3g  max %.3g %s  (%zu samples)\n", what, at(0.5) * scale,
                at(0.99) * scale, values.back() * scale, unit, values.size());
}

void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

uint64_t Hash(const uint8_t* data, std::size_t size) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

// The show's thread: makes the show, plays the list and runs its messages until stopped.
class TShowThread {
  public:
    explicit TShowThread(const std::string& list) {
        std::promise<void> ready;
        Thread_ = std::thread([this, list, &ready] {
            TMessageQueue window;
            TPosixTimerService timers;
            TShow::TSetup setup;
            setup.Window = &window;
            setup.Timers = &timers;
            TShow show(std::move(setup));
            show.Start({list}, TTickRate::Rate50());
            Show_ = &show;
            ready.set_value();
            while (!Stop_) {
                if (auto message = window.WaitTake(std::chrono::milliseconds(20)))
                    show.Handle(*message);
                while (auto more = window.TryTake()) show.Handle(*more);
                show.Poll();
                // The engine counts since the last movie change: the increases add up.
                const int32_t misses = show.State().Statistics.Misses;
                if (misses > LastMisses_) Misses_ += misses - LastMisses_;
                LastMisses_ = misses;
            }
            show.RefuseCalls();
            while (!Released_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            show.End();
        });
        ready.get_future().wait();
    }
    ~TShowThread() {
        Stop_ = true;
        Released_ = true;
        Thread_.join();
    }
    TShow& Show() { return *Show_; }
    // Front ends stopped: the show may end.
    void Release() { Stop_ = true; }
    int32_t Misses() const { return Misses_; }

  private:
    std::thread Thread_;
    TShow* Show_ = nullptr;
    std::atomic<bool> Stop_{false}, Released_{false};
    std::atomic<int32_t> Misses_{0};
    int32_t LastMisses_ = 0;  // show's thread
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: web_real_show_load DEMO_LIST [SECONDS]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const std::string folder =
        std::filesystem::temp_directory_path() / ("web-real-bench-" + RandomHex(4));
    std::filesystem::create_directory(folder);

    TShowThread thread(std::filesystem::absolute(argv[1]).string());
    TShow& show = thread.Show();
    // Each picture's tick and time, and the tick of each picture's content (the newest tick
    // that showed it: a held frame names its last tick, so the lag is never overstated).
    std::array<std::atomic<int64_t>, 1 << 16> tickTimes{};
    std::atomic<uint64_t> newestTick{0};
    std::mutex picturesLock;
    std::unordered_map<uint64_t, uint64_t> pictureTicks;  // guarded by picturesLock
    const int listener = show.AddPictureListener([&](const TPanelRgb& picture, uint64_t tick) {
        tickTimes[tick % tickTimes.size()].store(NowNs(), std::memory_order_relaxed);
        newestTick.store(tick, std::memory_order_relaxed);
        std::lock_guard lock(picturesLock);
        pictureTicks[Hash(picture.data(), picture.size())] = tick;
    });

    TWebOptions options;
    options.TokenFile = folder + "/token";
    auto server = std::make_unique<TWebServer>(show, options);
    std::mutex wireLock;
    std::vector<int64_t> wireNs;  // guarded by wireLock
    server->Counters().OnSent = [&](uint64_t tick) {
        const int64_t ticked = tickTimes[tick % tickTimes.size()].load();
        std::lock_guard lock(wireLock);
        if (ticked > 0 && tick > 0) wireNs.push_back(NowNs() - ticked);
    };
    if (!server->Start()) {
        std::fprintf(stderr, "web_real_show_load: %s\n", server->Error().c_str());
        return 1;
    }
    const QByteArray bearer =
        QByteArray::fromStdString("Bearer " + LoadOrCreateToken(options.TokenFile).Token);
    const QString base = QString("127.0.0.1:%1").arg(server->Port());

    const int32_t missesBefore = thread.Misses();
    RunFor(seconds * 1000);  // the show alone
    const int32_t missesAlone = thread.Misses() - missesBefore;
    {
        std::lock_guard lock(wireLock);
        wireNs.clear();
    }

    std::vector<int64_t> lagTicks;
    int unmatched = 0;
    std::vector<std::unique_ptr<QWebSocket>> clients;
    for (int i = 0; i < 20; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QObject::connect(socket.get(), &QWebSocket::binaryMessageReceived,
                         [&](const QByteArray& m) {
                             const uint64_t now = newestTick.load(std::memory_order_relaxed);
                             const uint64_t hash =
                                 Hash(reinterpret_cast<const uint8_t*>(m.constData()), m.size());
                             std::lock_guard lock(picturesLock);
                             const auto found = pictureTicks.find(hash);
                             if (found == pictureTicks.end() || found->second > now)
                                 ++unmatched;
                             else
                                 lagTicks.push_back(static_cast<int64_t>(now - found->second));
                         });
        QNetworkRequest request(QUrl("ws://" + base + "/api/live"));
        request.setRawHeader("Authorization", bearer);
        socket->open(request);
        clients.push_back(std::move(socket));
    }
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
    const int32_t missesLoaded = thread.Misses();
    requests.start(200);
    RunFor(seconds * 1000);
    requests.stop();
    const int32_t missesUnderLoad = thread.Misses() - missesLoaded;

    std::printf(
        "web_real_show_load: %d s per phase, the real show at 50 ticks a second, %zu live "
        "clients\n",
        seconds, clients.size());
    Report("live picture lag (ticks)", lagTicks, 1, "ticks");
    std::printf("%-40s %d\n", "pictures not matched to a tick", unmatched);
    {
        std::lock_guard lock(wireLock);
        Report("tick to wire (us)", std::vector<int64_t>(wireNs), 1e-3, "us");
    }
    Report("API round trip, 5 a second (ms)", requestNs, 1e-6, "ms");
    std::printf("%-40s %d\n", "API requests failed", failedRequests);
    std::printf("%-40s alone %d, under load %d\n", "engine's missed ticks", missesAlone,
                missesUnderLoad);

    clients.clear();
    show.RefuseCalls();
    server.reset();
    show.RemovePictureListener(listener);
    thread.Release();
    std::filesystem::remove_all(folder);
    return 0;
}
