// torvane-tool play: a headless player. The real engine and timer run; the main thread acts as the
// window thread, delivering every announced slot and handing finished wave blocks back.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/AudioPlayWave.h"
#include "engine/BufferIO.h"
#include "logs/LogBook.h"
#include "platform/MessageQueue.h"
#include "platform/PosixTimerService.h"
#include "platform/WindowMessages.h"
#include "platform/av/WaveDevice.h"
#include "sequence/RollsOrderLFN.h"
#include "tools/torvane-tool/Subcommands.h"

namespace torvane::tool {
namespace {

constexpr const char* PlayUsage =
    "play [--ticks N] [--rate 50|55] [--backward] [--max-blocks N] [--log] NAME...";

struct TPlayOptions {
    long Ticks = 500;
    int Rate = 50;
    bool Backward = false;
    int MaxBlocks = 0;
    bool Log = false;
    std::vector<std::string> Names;
};

bool ParseNumber(const std::string& text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

bool ParsePlayOptions(const TArgs& args, TPlayOptions& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        long value = 0;
        if (arg == "--ticks" && hasValue && ParseNumber(args[i + 1], 1, 100'000'000, value)) {
            options.Ticks = value;
            ++i;
        } else if (arg == "--rate" && hasValue && (args[i + 1] == "50" || args[i + 1] == "55")) {
            options.Rate = std::atoi(args[++i].c_str());
        } else if (arg == "--max-blocks" && hasValue && ParseNumber(args[i + 1], 0, 255, value)) {
            options.MaxBlocks = static_cast<int>(value);
            ++i;
        } else if (arg == "--backward") {
            options.Backward = true;
        } else if (arg == "--log") {
            options.Log = true;
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "torvane-tool play: bad option '%s'\nusage: torvane-tool %s\n",
                         arg.c_str(), PlayUsage);
            return false;
        } else {
            options.Names.push_back(arg);
        }
    }
    if (options.Names.empty()) {
        std::fprintf(stderr, "usage: torvane-tool %s\n", PlayUsage);
        return false;
    }
    return true;
}

// What the window thread does with the engine's messages, counted for the closing line.
struct TPlayCounts {
    long Shown = 0;
    long MissesAfterFirst = 0;
};

void Deliver(TBufferIO& engine, const TWindowMessage& message, TPlayCounts& counts) {
    if (message.Message == WM_FRAMEREADY) {
        const TFrameSlot& slot = engine.Ring->Slots[message.LParam];
        std::printf("shown %d %d %d\n", slot.SequenceIndex.load(), slot.FrameNumber,
                    slot.HoldCount);
        ++counts.Shown;
        try {
            engine.DeliverFrame(static_cast<int32_t>(message.LParam));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "torvane-tool play: %s\n", error.what());
        }
    } else if (message.Message == WM_FRAMETICK && message.WParam == 0 && counts.Shown > 0) {
        ++counts.MissesAfterFirst;
    } else if (message.Message == MM_WOM_DONE) {
        engine.Audio->BlockDone(reinterpret_cast<TWaveHdr*>(message.LParam));
    }
}

int RunPlay(const TArgs& args) {
    TPlayOptions options;
    if (!ParsePlayOptions(args, options)) return 2;

    TMessageQueue window;
    TPosixTimerService timers;
    TBufferIO engine(&window, timers);
    engine.Backward = options.Backward;
    if (options.Log) engine.LogBook->OpenLog();
    {
        auto lock = engine.LockEngine();
        engine.Sequence->AddDropped(options.Names);
    }
    if (!engine.StartSequence(options.MaxBlocks)) {
        std::fprintf(stderr, "torvane-tool play: nothing could be started\n");
        return 2;
    }
    if (options.Rate != 50) engine.ChangeFrameRate(options.Rate);

    TPlayCounts counts;
    long ticks = 0;
    uint16_t lastTickCount = engine.Ring->TickCount.load();
    while (ticks < options.Ticks) {
        if (auto message = window.WaitTake(std::chrono::milliseconds(5)))
            Deliver(engine, *message, counts);
        const uint16_t tickCount = engine.Ring->TickCount.load();
        ticks += static_cast<uint16_t>(tickCount - lastTickCount);  // 16-bit counter wraps
        lastTickCount = tickCount;
    }
    const int fails = engine.Ring->FailCount.load();
    std::printf("ticks %ld shown %ld missed %ld fails %d\n", options.Ticks, counts.Shown,
                counts.MissesAfterFirst, fails);
    std::fflush(stdout);
    return 0;
}

const TRegistration Registration({"play", PlayUsage, RunPlay});

}  // namespace
}  // namespace torvane::tool
