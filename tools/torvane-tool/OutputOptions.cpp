/*
 * Gathers the output targets: the --output URLs first, then the active targets of a settings file
 * when one is to be read.
 */
#include "tools/torvane-tool/OutputOptions.h"

namespace torvane::tool {

bool TOutputOptions::Resolve(std::vector<TOutputTarget>& targets, std::string& error) const {
    // On failure, targets keeps whatever was added before the bad entry.
    targets.clear();
    for (const std::string& url : Urls) {
        const TResult<TOutputTarget> target = ParseOutputUrl(url);
        if (!target) {
            error = target.Failure().Line();
            return false;
        }
        targets.push_back(*target);
    }
    // URLs alone skip the settings file; a named --output-config file is read in addition to the
    // URLs.
    if (!Urls.empty() && ConfigFile.empty()) return true;
    const bool given = !ConfigFile.empty();
    const TResult<TOutputSettings> settings =
        TOutputSettings::Read(given ? ConfigFile : TOutputSettings::DefaultPath(), !given);
    if (!settings) {
        error = settings.Failure().Line();
        return false;
    }
    for (const TOutputTarget& target : settings->Active()) targets.push_back(target);
    return true;
}

}  // namespace torvane::tool
