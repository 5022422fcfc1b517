// panel_output_latency: how long the panel output takes from the tick to the last packet of the
// frame leaving, seen from the receiver, and how much processor time the output costs.
//
//   panel_output_latency [--ticks N] [--rate 50|55]     (default 30000 ticks, both rates)
//
// The engine's periodic timer ticks; on each tick a new panel frame (the worst case: every frame
// held one tick) goes to TPanelOutput, which sends it to two panels on loopback: as sACN (16 data
// packets and the synchronization packet, universe discovery on, repeats and keep-alive on) and
// as DDP (six packets, the last with the push flag). The frame carries its tick number in its
// first pixels. The receiver takes each packet's kernel receive time (SO_TIMESTAMPNS); the time
// of a frame's synchronization packet (sACN) or push packet (DDP) less the tick's time is the
// frame's latency. Processor time: the process's, less the receiver thread's, per second of
// output.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "common/Panel.h"
#include "output/PanelOutput.h"
#include "platform/PosixTimerService.h"

namespace {

using namespace torvane;

int64_t Nanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// A frame of colour codes, each level sent as 0..3 (levels=0,1,2,3). The tick number goes into
// pixels 0..5 of the top row, six bits each.
struct TStampedFrame {
    TPanelFrame Frame;

    TStampedFrame() {
        Frame.Coded = true;
        for (int i = 0; i < PanelPixels; ++i)
            Frame.Codes[i] = static_cast<uint8_t>((i * 7) % PanelColours);
    }
    void Stamp(uint32_t tick) {
        for (int i = 0; i < 6; ++i) Frame.Codes[i] = static_cast<uint8_t>((tick >> (6 * i)) & 63);
    }
};

// The tick number back from universe 1's first 18 channels (levels 0..3 sent as 0..3).
uint32_t TickOf(const uint8_t* values) {
    uint32_t tick = 0;
    for (int i = 0; i < 6; ++i) {
        const uint32_t code = values[3 * i] | values[3 * i + 1] << 2 | values[3 * i + 2] << 4;
        tick |= code << (6 * i);
    }
    return tick;
}

struct TResult {
    std::vector<int64_t> LatencyNs, DdpLatencyNs;
    long Lost = 0, DdpLost = 0;
    double CpuMsPerSecond = 0;
};

int BoundSocket(sockaddr_in& address) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1, buffer = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return fd;
}

// One datagram and its kernel receive time.
ssize_t ReceiveStamped(int fd, uint8_t* data, std::size_t size, int64_t& at) {
    char control[256];
    iovec io{data, size};
    msghdr message{};
    message.msg_iov = &io, message.msg_iovlen = 1;
    message.msg_control = control, message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &message, MSG_DONTWAIT);
    at = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); n > 0 && c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec t;
            std::memcpy(&t, CMSG_DATA(c), sizeof t);
            at = t.tv_sec * 1'000'000'000LL + t.tv_nsec;
        }
    }
    return n;
}

TResult Run(TTickRate rate, long ticks) {
    sockaddr_in address{}, ddpAddress{};
    const int fd = BoundSocket(address), ddp = BoundSocket(ddpAddress);

    std::vector<int64_t> tickAt(static_cast<size_t>(ticks) + 1, 0), lastAt(tickAt.size(), 0),
        ddpAt(tickAt.size(), 0);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> receiverCpu{0};
    std::thread receiver([&] {
        uint32_t current = 0, ddpCurrent = 0;
        uint8_t data[2048];
        while (!stop) {
            pollfd p[2] = {{fd, POLLIN, 0}, {ddp, POLLIN, 0}};
            if (poll(p, 2, 100) <= 0) continue;
            int64_t at = 0;
            for (ssize_t n; (n = ReceiveStamped(fd, data, sizeof data, at)) > 0;) {
                if (n == 49) {  // the synchronization packet: the frame's last
                    // the frame's first sending; its repeats come later on purpose
                    if (current > 0 && current < lastAt.size() && lastAt[current] == 0)
                        lastAt[current] = at;
                } else if (n > 126 && (data[113] << 8 | data[114]) == 1) {
                    current = TickOf(data + 126);
                }
            }
            for (ssize_t n; (n = ReceiveStamped(ddp, data, sizeof data, at)) > 10;) {
                const uint32_t offset = data[4] << 24 | data[5] << 16 | data[6] << 8 | data[7];
                if (offset == 0) ddpCurrent = TickOf(data + 10);
                if ((data[0] & 1) && ddpCurrent > 0 && ddpCurrent < ddpAt.size() &&
                    ddpAt[ddpCurrent] == 0)
                    ddpAt[ddpCurrent] = at;
            }
        }
        receiverCpu = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    });

    TPanelOutput output(nullptr);
    const TOutputTarget target = *ParseOutputUrl(
        "sacn://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/1?levels=0,1,2,3");
    const TOutputTarget ddpTarget = *ParseOutputUrl(
        "ddp://127.0.0.1:" + std::to_string(ntohs(ddpAddress.sin_port)) + "?levels=0,1,2,3");
    output.Configure({target, ddpTarget}, TCid{});
    usleep(200000);

    TStampedFrame picture;
    std::atomic<long> tick{0};
    TPosixTimerService timers;
    const int64_t cpuBefore = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    const int64_t wallBefore = Nanoseconds(CLOCK_MONOTONIC);
    const uint32_t id = timers.SetEvent(static_cast<unsigned>(rate.TickMs()), [&] {
        const long t = tick + 1;
        if (t > ticks) return;
        picture.Stamp(static_cast<uint32_t>(t));
        tickAt[t] = Nanoseconds(CLOCK_REALTIME);
        output.ShowFrame(picture.Frame);
        tick = t;
    });
    while (tick < ticks) usleep(50000);
    timers.KillEvent(id);
    usleep(100000);
    const int64_t wall = Nanoseconds(CLOCK_MONOTONIC) - wallBefore;
    output.Stop();
    stop = true;
    receiver.join();
    const int64_t cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore - receiverCpu;
    close(fd);
    close(ddp);

    TResult result;
    for (long t = 1; t <= ticks; ++t) {
        if (lastAt[t] == 0) {
            ++result.Lost;
        } else {
            result.LatencyNs.push_back(lastAt[t] - tickAt[t]);
        }
        if (ddpAt[t] == 0) {
            ++result.DdpLost;
        } else {
            result.DdpLatencyNs.push_back(ddpAt[t] - tickAt[t]);
        }
    }
    result.CpuMsPerSecond = cpu / 1e6 / (wall / 1e9);
    return result;
}

void Print(TTickRate rate, long ticks, TResult r) {
    std::sort(r.LatencyNs.begin(), r.LatencyNs.end());
    std::sort(r.DdpLatencyNs.begin(), r.DdpLatencyNs.end());
    const auto quantile = [](const std::vector<int64_t>& v, double q) {
        return v.empty() ? 0.0
                         : v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))] / 1000.0;
    };
    const auto at = [&](double q) { return quantile(r.LatencyNs, q); };
    std::printf(
        "rate %s: %ld ticks, %zu frames measured, %ld not received; tick to last packet p50 %.0f "
        "us p99 %.0f us max %.0f us; processor %.1f ms per second of output (%.2f %% of a core)\n",
        std::string(rate.Name()).c_str(), ticks, r.LatencyNs.size(), r.Lost, at(0.5), at(0.99),
        r.LatencyNs.empty() ? 0.0 : r.LatencyNs.back() / 1000.0, r.CpuMsPerSecond,
        r.CpuMsPerSecond / 10);
    std::printf(
        "rate %s: DDP %zu frames measured, %ld not received; tick to push packet p50 %.0f us "
        "p99 %.0f us max %.0f us\n",
        std::string(rate.Name()).c_str(), r.DdpLatencyNs.size(), r.DdpLost,
        quantile(r.DdpLatencyNs, 0.5), quantile(r.DdpLatencyNs, 0.99),
        r.DdpLatencyNs.empty() ? 0.0 : r.DdpLatencyNs.back() / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    long ticks = 30000;
    std::vector<TTickRate> rates = {TTickRate::Rate50(), TTickRate::Rate55()};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--ticks") == 0) ticks = std::max(1L, std::atol(argv[i + 1]));
        if (std::strcmp(argv[i], "--rate") == 0)
            rates = {TTickRate::Parse(argv[i + 1]).value_or(TTickRate::Rate50())};
    }
    for (const TTickRate rate : rates) {
        Print(rate, ticks, Run(rate, ticks));
        std::fflush(stdout);
    }
    return 0;
}
