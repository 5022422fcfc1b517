#pragma once
// Wireshark's command-line dissector watching the loopback interface: each captured packet that
// passes the display filter comes back as the values of the fields asked for, in capture order.
// The sACN dissector is switched on (it is off by default). Start waits until tshark shows a
// probe packet the caller sends, so nothing sent afterwards is missed.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace torvane::test {

class TTshark {
  public:
    using TFields = std::vector<std::string>;

    // filter: a display filter; fields: what to print for each packet (frame.time_epoch first
    // is useful).
    TTshark(const std::string& filter, const std::vector<std::string>& fields) {
        std::vector<std::string> args = {"tshark", "-i",   "lo",
                                         "-l",     "-n",   "--enable-heuristic",
                                         "acn",    "-o",   "acn.dmx_enable:TRUE",
                                         "-Y",     filter, "-T",
                                         "fields", "-E",   "separator=/t"};
        for (const auto& field : fields) args.insert(args.end(), {"-e", field});
        int out[2];
        if (::pipe(out) != 0) return;
        Pid_ = ::fork();
        if (Pid_ == 0) {
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::close(out[0]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp("tshark", argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        Reader_ = std::thread([this, fd = out[0]] { Read(fd); });
    }
    ~TTshark() { Stop(); }

    // Sends probe until a packet passing pass() shows; false when none did in timeoutMs.
    bool Start(const std::function<void()>& probe, const std::function<bool(const TFields&)>& pass,
               int timeoutMs = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            probe();
            while (auto line = Next(100))
                if (pass(*line)) return true;
        }
        return false;
    }

    // The next packet's fields; none after timeoutMs or at the end.
    std::optional<TFields> Next(int timeoutMs) {
        std::unique_lock lock(Lock_);
        Arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return !Lines_.empty() || Ended_; });
        if (Lines_.empty()) return std::nullopt;
        TFields fields = std::move(Lines_.front());
        Lines_.pop_front();
        return fields;
    }

    // Ends the capture; the packets already shown stay readable with Next.
    void Stop() {
        if (Pid_ > 0) {
            ::kill(Pid_, SIGINT);
            int status = 0;
            ::waitpid(Pid_, &status, 0);
            Pid_ = -1;
        }
        if (Reader_.joinable()) Reader_.join();
    }

  private:
    void Read(int fd) {
        FILE* in = ::fdopen(fd, "r");
        char* line = nullptr;
        size_t size = 0;
        while (::getline(&line, &size, in) > 0) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            TFields fields;
            std::stringstream split(text);
            std::string field;
            while (std::getline(split, field, '\t')) fields.push_back(field);
            std::lock_guard lock(Lock_);
            Lines_.push_back(std::move(fields));
            Arrived_.notify_all();
        }
        ::free(line);
        ::fclose(in);
        std::lock_guard lock(Lock_);
        Ended_ = true;
        Arrived_.notify_all();
    }

    pid_t Pid_ = -1;
    std::thread Reader_;
    std::mutex Lock_;
    std::condition_variable Arrived_;
    std::deque<TFields> Lines_;  // guarded by Lock_
    bool Ended_ = false;         // guarded by Lock_
};

// Whether tshark is there to judge.
inline bool HaveTshark() {
    return std::system("command -v tshark >/dev/null 2>&1") == 0;
}

}  // namespace torvane::test
