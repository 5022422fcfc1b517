#pragma once
// The subcommands of torvane-tool. Each takes the arguments after its name and returns the exit
// status. Their output is an interface for scripts: keep it stable.

#include <string>
#include <vector>

namespace torvane::tool {

using TArgs = std::vector<std::string>;

struct TSubcommand {
    const char* Name;
    const char* Usage;
    int (*Run)(const TArgs& args);
};

// Every subcommand file adds itself with a static TRegistration.
std::vector<TSubcommand>& Registry();

struct TRegistration {
    explicit TRegistration(TSubcommand subcommand) { Registry().push_back(subcommand); }
};

}  // namespace torvane::tool
