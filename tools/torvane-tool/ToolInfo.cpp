// torvane-tool info: the layout of an IMG movie, found by playing one pass through TDecoderIMG:
//   blocks <count>
//   block <i> size <bytes> frames <frames>      (one line per block)
//   frames <frames per pass>
//   ticks <ticks per pass>
//   duration 50 <seconds> s                     (20 ms ticks)
//   duration 55.5 <seconds> s                   (18 ms ticks)
// A decoder error prints "error <code>" and gives exit status 2.

#include <array>
#include <cstdio>
#include <string>

#include "decoders/DecoderIMG.h"
#include "decoders/FrameIterator.h"
#include "tools/torvane-tool/Subcommands.h"
#include "tools/torvane-tool/ToolDecoders.h"
#include "tools/torvane-tool/ToolErrorBox.h"
#include "tools/torvane-tool/ToolOptions.h"

namespace torvane::tool {
namespace {

constexpr const char* InfoUsage = "info FILE.img";

void PrintDuration(TTickRate rate, int64_t ticks) {
    const int64_t ms = ticks * rate.TickMs();
    std::printf("duration %s %lld.%03lld s\n", std::string(rate.Name()).c_str(),
                static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
}

int RunInfo(const TArgs& args) {
    TToolOptions line("info", InfoUsage);
    if (!line.Parse(args)) return line.Refuse();
    if (line.Names().size() != 1) return line.Refuse({});
    TToolErrorBox box;
    TDecoderIMG decoder(TTickRate::Rate50().DecoderRate());
    decoder.FileBuffering = false;  // read every block at open: a bad block shows at once
    TFrameIterator movie(decoder);
    if (!movie.Open(line.Names().front())) {
        ShowDecodeError(*movie.Error());
        if (box.Code()) return box.PrintError();
        std::fprintf(stderr, "torvane-tool info: no memory for the decoder\n");
        return 2;
    }
    std::array<int64_t, TDecoderIMG::MaxBlocks + 1> frames{};
    int64_t ticks = 0;
    for (bool passEnded = false; !passEnded;) {
        const int32_t block = decoder.CurrentBlock();
        if (!movie.Next()) {
            if (movie.Error()) ShowDecodeError(*movie.Error());
            return box.Code() ? box.PrintError() : 2;
        }
        passEnded = movie.PassEnds();
        ++frames[block];
        ticks += movie.Slot().HoldCount;
    }
    int64_t total = 0;
    std::printf("blocks %d\n", decoder.BlockCount());
    for (int32_t i = 1; i <= decoder.BlockCount(); ++i) {
        std::printf("block %d size %d frames %lld\n", i, decoder.Block(i).Size,
                    static_cast<long long>(frames[i]));
        total += frames[i];
    }
    std::printf("frames %lld\nticks %lld\n", static_cast<long long>(total),
                static_cast<long long>(ticks));
    PrintDuration(TTickRate::Rate50(), ticks);
    PrintDuration(TTickRate::Rate55(), ticks);
    return 0;
}

const TRegistration Info({"info", InfoUsage, RunInfo});

}  // namespace
}  // namespace torvane::tool
