// torvane-tool: runs the player's decoders, sequence and engine without a window.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ConsoleMessageBox.h"
#include "platform/MessageBoxService.h"
#include "platform/avi/FfmpegCpu.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/Subcommands.h"

namespace torvane::tool {

// A function-local static is built on first call, so it exists even when first reached while
// another file's statics are being initialised, whose order across files is unspecified.
std::vector<TSubcommand>& Registry() {
    static std::vector<TSubcommand> subcommands;
    return subcommands;
}

}  // namespace torvane::tool

namespace {

int Usage(std::FILE* out) {
    std::fprintf(out, "usage: torvane-tool <subcommand> [options]\n\nsubcommands:\n");
    // A copy is sorted by name, so the registry keeps its own order.
    auto subcommands = torvane::tool::Registry();
    std::sort(subcommands.begin(), subcommands.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.Name, b.Name) < 0; });
    for (const auto& subcommand : subcommands) std::fprintf(out, "  %s\n", subcommand.Usage);
    std::fprintf(out, "\n%s", torvane::tool::EscapeNameHelp);
    // Help asked for on stdout exits 0; usage shown after a wrong line exits 2.
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage(stderr);
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") return Usage(stdout);
    torvane::MarkSlowGathersForFfmpeg();
    for (const auto& subcommand : torvane::tool::Registry()) {
        // The first subcommand whose name matches gets the arguments after its name.
        if (name == subcommand.Name) return subcommand.Run({argv + 2, argv + argc});
    }
    std::fprintf(stderr, "torvane-tool: unknown subcommand '%s'\n",
                 torvane::tool::EscapeName(name).c_str());
    return Usage(stderr);
}
