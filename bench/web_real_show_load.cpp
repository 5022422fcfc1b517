// The web server under load on the real show: a TShow (engine, panel output, no sound) plays the
// demo list on a show thread of its own, as torvane-tool show runs it, while 20 live clients read
// the pictures and 5 API status requests a second come in, from a child process of this program
// on the same cores. Prints, with the load average and how the server's thread is scheduled:
//   live picture lag behind the panel in ticks (p50 / p99 / max) over the 20 clients: the ticks
//     between a picture going on show and the newest picture on show when a client receives it
//   tick to wire (p50 / p99 / max) in microseconds: the tick's picture to it handed to every live
//     client's socket on the server's thread, and its two parts: the wake-up and the fan-out
//   tick to receipt in the clients' process, and the API requests' round trips
//   the tick timer's lateness and the engine's missed ticks, alone and under load
// Usage: web_real_show_load DEMO_LIST [SECONDS]  (default 10 for each phase)

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "bench/web_load_clients.h"
#include "engine/AudioPlayWave.h"  // the show owns one: its destructor needs the whole type
#include "platform/MessageQueue.h"
#include "show/Show.h"
#include "web/AccessToken.h"
#include "web/WebServer.h"

using namespace torvane;
using namespace torvane::bench;

namespace {

// The show's thread: makes the show, plays the list and runs its messages until stopped.
class TShowThread {
  public:
    explicit TShowThread(const std::string& list) {
        std::promise<void> ready;
        Thread_ = std::thread([this, list, &ready] {
            TMessageQueue window;
            TShow::TSetup setup;
            setup.Window = &window;
            setup.Timers = &Timers_;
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
    TProbedTimerService& Timers() { return Timers_; }

  private:
    TProbedTimerService Timers_;  // outlives the show
    std::thread Thread_;
    TShow* Show_ = nullptr;
    std::atomic<bool> Stop_{false}, Released_{false};
    std::atomic<int32_t> Misses_{0};
    int32_t LastMisses_ = 0;  // show's thread
};

}  // namespace

int main(int argc, char** argv) {
    if (IsClientsProcess(argc, argv)) return RunLiveClients(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: web_real_show_load DEMO_LIST [SECONDS]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const std::string folder =
        std::filesystem::temp_directory_path() / ("web-real-bench-" + RandomHex(4));
    std::filesystem::create_directory(folder);
    const std::string loadBefore = LoadAverage();

    TShowThread thread(std::filesystem::absolute(argv[1]).string());
    TShow& show = thread.Show();
    TPictureLog pictures;
    const int listener = show.AddPictureListener([&](const TPanelRgb& picture, uint64_t tick) {
        pictures.Record(tick, picture.data(), picture.size());
    });

    TWebOptions options;
    options.TokenFile = folder + "/token";
    auto server = std::make_unique<TWebServer>(show, options);
    TFanOutClock clock;
    clock.Attach(server->Counters(), pictures);
    if (!server->Start()) {
        std::fprintf(stderr, "web_real_show_load: %s\n", server->Error().c_str());
        return 1;
    }

    thread.Timers().TakeLateness();
    const int32_t missesBefore = thread.Misses();
    RunFor(seconds * 1000);  // the show alone
    const int32_t missesAlone = thread.Misses() - missesBefore;
    const std::vector<int64_t> latenessAlone = thread.Timers().TakeLateness();
    clock.Clear();

    TClientsProcess clients;
    if (!clients.Start(server->Port(), options.TokenFile, 20)) {
        std::fprintf(stderr, "web_real_show_load: the clients' process failed\n");
        return 1;
    }
    thread.Timers().TakeLateness();
    const int32_t missesLoaded = thread.Misses();
    RunFor(seconds * 1000);
    const int32_t missesUnderLoad = thread.Misses() - missesLoaded;
    const std::vector<int64_t> latenessLoaded = thread.Timers().TakeLateness();
    clients.Stop();

    std::printf(
        "web_real_show_load: %d s per phase, the real show at 50 ticks a second, 20 live clients "
        "in a child process on the same cores\n",
        seconds);
    std::printf("%-44s %s before, %s after\n", "load average", loadBefore.c_str(),
                LoadAverage().c_str());
    std::printf("%-44s %s\n", "server's thread", PriorityName(server->Priority()));
    ReportClients(clients, pictures);
    clock.ReportFigures();
    Report("tick lateness, show alone (us)", latenessAlone, 1e-3, "us");
    Report("tick lateness, under load (us)", latenessLoaded, 1e-3, "us");
    std::printf("%-44s alone %d, under load %d\n", "engine's missed ticks", missesAlone,
                missesUnderLoad);

    show.RefuseCalls();
    server.reset();
    show.RemovePictureListener(listener);
    thread.Release();
    std::filesystem::remove_all(folder);
    return 0;
}
