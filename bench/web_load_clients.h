#pragma once
// What the web benchmarks share: the live clients and the status requests in a child process of
// their own (the real clients are phones on other machines; a child process keeps their work off
// the server's process, though it still runs on the same cores), the log of the pictures put on
// show that their receipts are matched against, a timer service that records the ticks'
// lateness, and the figures' printing.
//
// Threads: TPictureLog::Record and the timer's probe run on the tick's thread, everything else on
// the benchmark's main thread.

#include <QProcess>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/PosixTimerService.h"
#include "web/WebCounters.h"
#include "web/WebServer.h"

namespace torvane::bench {

int64_t NowNs();
// Runs the calling thread's event loop for the time.
void RunFor(int milliseconds);
// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
std::string LoadAverage();
// One row: p50, p99 and max of the values times scale, in unit.
void Report(const char* what, std::vector<int64_t> values, double scale, const char* unit);

const char* PriorityName(TWebServer::TPriority priority);

// With "--clients" as its first argument a benchmark runs as the clients' child process:
// RunLiveClients is its main.
bool IsClientsProcess(int argc, char** argv);
int RunLiveClients(int argc, char** argv);

// Each picture the show put on show: its tick, when and its content, so that a picture a client
// received is matched to the newest tick that showed it (a held frame is never counted late).
class TPictureLog {
  public:
    TPictureLog();
    void Record(uint64_t tick, const uint8_t* rgb, std::size_t size);
    // When the tick's picture was put on show (0: not logged).
    int64_t TickTime(uint64_t tick) const;
    // A received picture: the ticks it was behind the newest picture on show when it arrived,
    // and the time from its tick to its receipt; false when no logged picture matches.
    bool Match(int64_t receivedNs, uint64_t hash, int64_t& lagTicks, int64_t& latencyNs) const;

  private:
    struct TEntry {
        uint64_t Tick;
        int64_t Ns;
        uint64_t Hash;
    };
    mutable std::mutex Lock_;
    std::vector<TEntry> Entries_;  // guarded by Lock_
    std::unique_ptr<std::atomic<int64_t>[]> TickTimes_;
};

uint64_t PictureHash(const uint8_t* data, std::size_t size);

// The live clients and the status requests in a child process of this benchmark.
class TClientsProcess {
  public:
    // Starts `count` live clients and 5 status requests a second against the server; returns
    // once every client is connected, or false when the process failed.
    bool Start(uint16_t port, const std::string& tokenFile, int count);
    // Stops the clients and reads what they measured.
    void Stop();

    struct TReceipt {
        int64_t Ns;
        uint64_t Hash;
    };
    std::vector<TReceipt> Receipts;
    std::vector<int64_t> RoundTripsNs;
    int FailedRequests = 0;

  private:
    QProcess Process_;
};

// Times each picture on the server's thread: tick to wire (the tick to the picture handed to every
// live client's socket), split into the wake-up (the tick to the server's thread taking it) and
// the fan-out (taking it to handed to every socket).
class TFanOutClock {
  public:
    // Set before the server starts.
    void Attach(TWebCounters& counters, const TPictureLog& log);
    void Clear();
    void ReportFigures();

  private:
    std::mutex Lock_;
    std::vector<int64_t> WireNs_, WakeNs_, FanOutNs_;  // guarded by Lock_
    int64_t WokenNs_ = 0;                              // server's thread
};

// The clients' figures: each picture's lag behind the newest one on show, the tick to its
// receipt in the clients' process, and the status requests' round trips.
void ReportClients(const TClientsProcess& clients, const TPictureLog& log);

// Periodic timers that record how late each tick of the fastest timer woke.
class TProbedTimerService : public TPosixTimerService {
  public:
    TProbedTimerService();
    // The lateness of the fastest timer's ticks recorded since the last call.
    std::vector<int64_t> TakeLateness();

  private:
    // Held by the probe too, so that it outlives the timers' threads.
    struct TRecords {
        std::mutex Lock;
        std::map<unsigned, std::vector<int64_t>> Lateness;  // by period; guarded by Lock
    };
    explicit TProbedTimerService(std::shared_ptr<TRecords> records);

    std::shared_ptr<TRecords> Records_;
};

}  // namespace torvane::bench
