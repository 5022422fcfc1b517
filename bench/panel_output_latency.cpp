// panel_output_latency: how long the panel output takes from the tick to the last packet of the
// frame leaving, seen from the receiver, and how much processor time the output costs.
//
//   panel_output_latency [--ticks N] [--rate 50|55]     (default 30000 ticks, both rates)
//
// The engine's periodic timer ticks; on each tick a new IMG frame (the worst case: every frame
// held one tick) goes to TPanelOutput, which sends it as sACN to a UDP socket on loopback: 16
// data packets and the synchronization packet. The frame carries its tick number in its first
// pixels. The receiver takes each packet's kernel receive time (SO_TIMESTAMPNS), and the time of
// a frame's synchronization packet less the tick's time is the frame's latency. Processor time:
// the process's, less the receiver thread's, per second of output.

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
#include "common/PictureTypes.h"
#include "engine/BitmapPicture.h"
#include "output/PanelOutput.h"
#include "platform/PosixTimerService.h"
#include "show/PanelFeed.h"

namespace {

using namespace torvane;

int64_t Nanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// An IMG frame as the decoder hands it to drawing: header, 256 colours, rows bottom first. The
// tick number goes into pixels 0..5 of the top row, six bits each.
struct TImgPicture {
    TBitmapInfoHeader Header;
    TRGBQuad Colours[256];
    uint8_t Rows[2560];

    TImgPicture() {
        Header.Width = 64, Header.Height = 40, Header.BitCount = 8;
        for (int c = 0; c < 64; ++c)
            Colours[PanelColourBase + c] = {static_cast<uint8_t>(((c >> 4) & 3) * 85),
                                            static_cast<uint8_t>(((c >> 2) & 3) * 85),
                                            static_cast<uint8_t>((c & 3) * 85), 0};
        for (int i = 0; i < 2560; ++i)
            Rows[i] = static_cast<uint8_t>(PanelColourBase + (i * 7) % 64);
    }
    void Stamp(uint32_t tick) {
        uint8_t* top = Rows + 39 * 64;
        for (int i = 0; i < 6; ++i)
            top[i] = static_cast<uint8_t>(PanelColourBase + ((tick >> (6 * i)) & 63));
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
    std::vector<int64_t> LatencyNs;
    long Lost = 0;
    double CpuMsPerSecond = 0;
};

TResult Run(TTickRate rate, long ticks) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1, buffer = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);

    std::vector<int64_t> tickAt(static_cast<size_t>(ticks) + 1, 0), lastAt(tickAt.size(), 0);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> receiverCpu{0};
    std::thread receiver([&] {
        uint32_t current = 0;
        uint8_t data[2048];
        char control[256];
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            iovec io{data, sizeof data};
            msghdr message{};
            message.msg_iov = &io, message.msg_iovlen = 1;
            message.msg_control = control, message.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(fd, &message, 0);
            if (n <= 0) continue;
            int64_t at = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec t;
                    std::memcpy(&t, CMSG_DATA(c), sizeof t);
                    at = t.tv_sec * 1'000'000'000LL + t.tv_nsec;
                }
            }
            if (n == 49) {  // the synchronization packet: the frame's last
                if (current > 0 && current < lastAt.size()) lastAt[current] = at;
            } else if (n > 126 && (data[113] << 8 | data[114]) == 1) {
                current = TickOf(data + 126);
            }
        }
        receiverCpu = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    });

    TPanelOutput output(nullptr);
    TOutputTarget target;
    std::string error;
    ParseOutputUrl(
        "sacn://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/1?levels=0,1,2,3", target,
        error);
    output.Configure({target}, TCid{});
    usleep(200000);

    TImgPicture picture;
    TTickPicture shown;
    TPanelFeed feed(output);
    std::atomic<long> tick{0};
    TPosixTimerService timers;
    const int64_t cpuBefore = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    const int64_t wallBefore = Nanoseconds(CLOCK_MONOTONIC);
    const uint32_t id = timers.SetEvent(static_cast<unsigned>(rate.TickMs()), [&] {
        const long t = tick + 1;
        if (t > ticks) return;
        picture.Stamp(static_cast<uint32_t>(t));
        tickAt[t] = Nanoseconds(CLOCK_REALTIME);
        // As the engine's taker does: the frame's bitmap into the picture value, into the feed.
        TBitmapPicture::Fill(&picture.Header, picture.Rows, false, shown);
        feed.Show(shown);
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

    TResult result;
    for (long t = 1; t <= ticks; ++t) {
        if (lastAt[t] == 0) {
            ++result.Lost;
        } else {
            result.LatencyNs.push_back(lastAt[t] - tickAt[t]);
        }
    }
    result.CpuMsPerSecond = cpu / 1e6 / (wall / 1e9);
    return result;
}

void Print(TTickRate rate, long ticks, TResult r) {
    std::sort(r.LatencyNs.begin(), r.LatencyNs.end());
    const auto at = [&r](double q) {
        return r.LatencyNs.empty()
                   ? 0.0
                   : r.LatencyNs[std::min(r.LatencyNs.size() - 1,
                                          static_cast<size_t>(q * r.LatencyNs.size()))] /
                         1000.0;
    };
    std::printf(
        "rate %s: %ld ticks, %zu frames measured, %ld not received; tick to last packet p50 %.0f "
        "us p99 %.0f us max %.0f us; processor %.1f ms per second of output (%.2f %% of a core)\n",
        std::string(rate.Name()).c_str(), ticks, r.LatencyNs.size(), r.Lost, at(0.5), at(0.99),
        r.LatencyNs.empty() ? 0.0 : r.LatencyNs.back() / 1000.0, r.CpuMsPerSecond,
        r.CpuMsPerSecond / 10);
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
