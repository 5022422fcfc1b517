// torvane-tool frames: plays a movie through its decoder as the engine would and prints one line
// per committed frame:
//   frame <FrameNumber> hold <HoldCount> flags <Flags>[<decoder details>]
// With --pixels each IMG frame is followed by its 40 rows, top row first, 64 pixels of two
// lower-case hex digits each. Stops after --count frames, or else after the first frame that ends
// a pass. "end" when no frame can be prepared; "error <code>" and exit status 2 when the decoder
// reports an error.

#include <cstdio>
#include <limits>
#include <string>

#include "common/Panel.h"
#include "decoders/FrameIterator.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/Subcommands.h"
#include "tools/torvane-tool/ToolDecoders.h"
#include "tools/torvane-tool/ToolErrorBox.h"
#include "tools/torvane-tool/ToolOptions.h"

namespace torvane::tool {
namespace {

constexpr const char* FramesUsage =
    "frames [--max-blocks N] [--no-buffering] [--rate 50|55] [--no-gamma] [--count N] [--pixels] "
    "FILE";

struct TFramesOptions {
    int MaxBlocks = 0;
    bool NoBuffering = false;
    TTickRate Rate = TTickRate::Rate50();
    bool NoGamma = false;
    int Count = 0;  // 0: until the end of the first pass
    bool Pixels = false;
    std::string File;
};

// The options into `options`; the exit status 2 when the line is wrong, or 0.
int ParseFrames(const TArgs& args, TFramesOptions& options) {
    TToolOptions line("frames", FramesUsage);
    line.Number("--max-blocks", 0, std::numeric_limits<int>::max(), options.MaxBlocks)
        .Flag("--no-buffering", options.NoBuffering)
        .Rate(options.Rate)
        .Flag("--no-gamma", options.NoGamma)
        .Number("--count", 1, std::numeric_limits<int>::max(), options.Count)
        .Flag("--pixels", options.Pixels);
    if (!line.Parse(args)) return line.Refuse();
    if (line.Names().size() > 1) return line.Refuse("one FILE only");
    if (line.Names().empty()) return line.Refuse({});
    options.File = line.Names().front();
    return 0;
}

void PrintRows(const uint8_t* rows) {
    static constexpr char Hex[] = "0123456789abcdef";
    char line[PanelWidth * 2 + 2];
    for (int r = 0; r < PanelHeight; ++r) {
        const uint8_t* row = rows + (PanelHeight - 1 - r) * PanelWidth;  // stored bottom first
        for (int c = 0; c < PanelWidth; ++c) {
            line[2 * c] = Hex[row[c] >> 4];
            line[2 * c + 1] = Hex[row[c] & 15];
        }
        line[PanelWidth * 2] = '\n';
        line[PanelWidth * 2 + 1] = '\0';
        std::fputs(line, stdout);
    }
}

// How a movie that gives no more frames ends: "error <code>" and exit status 2 when a decoder
// error ended it (its box on standard error), else "end".
int End(const TFrameIterator& frames, const TToolErrorBox& box) {
    if (frames.Error()) ShowDecodeError(*frames.Error());
    if (box.Code()) return box.PrintError();
    std::puts("end");
    return 0;
}

int PlayFrames(const TFramesOptions& options, const TDecoderKind& kind) {
    TToolErrorBox box;
    TFrameIterator frames(kind.Make(options.Rate.DecoderRate()));
    TDecoderMovie& decoder = frames.Decoder();
    decoder.FileBuffering = !options.NoBuffering;
    if (options.NoGamma) decoder.ToggleGamma();
    if (!frames.Open(options.File, options.MaxBlocks)) return End(frames, box);
    for (int shown = 0;;) {
        if (!frames.Next()) return End(frames, box);
        const TFrameSlot& slot = frames.Slot();
        const uint8_t flags = slot.Flags;
        std::printf("frame %d hold %d flags %d%s\n", slot.FrameNumber, slot.HoldCount, flags,
                    kind.Details(decoder, slot).c_str());
        if (options.Pixels && !(flags & sfAVI)) PrintRows(slot.PixelBuffer);
        ++shown;
        if (options.Count > 0 ? shown >= options.Count : (flags & sfMovieEnd) != 0) return 0;
    }
}

int RunFrames(const TArgs& args) {
    TFramesOptions options;
    if (const int status = ParseFrames(args, options)) return status;
    const TDecoderKind* kind = DecoderKindFor(options.File);
    if (!kind) {
        std::fprintf(stderr, "torvane-tool frames: no decoder for '%s'\n",
                     EscapeName(options.File).c_str());
        return 2;
    }
    return PlayFrames(options, *kind);
}

const TRegistration Frames({"frames", FramesUsage, RunFrames});

}  // namespace
}  // namespace torvane::tool
