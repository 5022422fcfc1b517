// Fuzz target: arbitrary bytes as the encoder's input file, made into an IMG movie of at most two
// seconds with each dither and fit in turn. Whatever FFmpeg makes of the bytes, the encoder must
// not crash; when it writes a movie, the movie must hold what it reported: at least one frame,
// hold counts that add up to the ticks, and a file of the reported size.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "encoder/EncodeError.h"
#include "encoder/MovieMaker.h"

namespace {

using namespace torvane;

__attribute__((no_sanitize("coverage"))) void Check(bool condition) {
    if (!condition) __builtin_trap();
}

const std::string& Folder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("torvane-fuzz-encode-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string() + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    const std::string input = Folder() + "input", output = Folder() + "output.img";
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TEncodeOptions options;
    options.Input = input;
    options.Output = output;
    options.Force = true;
    options.Duration = 2;
    options.StillSeconds = 1;
    const uint8_t pick = size > 0 ? data[size - 1] : 0;
    options.Dither = static_cast<TDither>(pick % 3);
    options.Fit = static_cast<TFit>(pick / 3 % 3);
    options.Rate = pick & 0x80 ? TTickRate::Rate55() : TTickRate::Rate50();
    int64_t ticks = 0;
    TEncodeHooks hooks;
    hooks.Frame = [&](const TPanelPicture&, uint8_t hold) {
        Check(hold >= 1);
        ticks += hold;
    };
    try {
        const TEncodeResult result = TMovieMaker::Make(options, hooks);
        Check(result.Frames >= 1 && result.Ticks == ticks && result.Blocks >= 1);
        Check(std::filesystem::file_size(output) == result.Bytes);
    } catch (const TEncodeError&) {
        Check(!std::filesystem::exists(output));
    }
    std::filesystem::remove(output);
    return 0;
}
