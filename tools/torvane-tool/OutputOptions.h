#pragma once
// The panel-output options shared by the show subcommand: --output URL (repeatable) and
// --output-config FILE; without either, the settings file ~/.config/torvane/output.conf (a
// missing file means no output).

#include <string>
#include <vector>

#include "output/OutputSettings.h"

namespace torvane::tool {

struct TOutputOptions {
    std::vector<std::string> Urls;
    std::string ConfigFile;  // empty: the default file

    // The targets to feed; false with a message (a bad URL, a bad or unreadable file).
    bool Resolve(std::vector<TOutputTarget>& targets, std::string& error) const;
};

}  // namespace torvane::tool
