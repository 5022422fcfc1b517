#include "tools/torvane-tool/OutputOptions.h"

namespace torvane::tool {

bool TOutputOptions::Resolve(std::vector<TOutputTarget>& targets, std::string& error) const {
    targets.clear();
    for (const std::string& url : Urls) {
        TOutputTarget target;
        if (!ParseOutputUrl(url, target, error)) return false;
        targets.push_back(target);
    }
    if (!Urls.empty() && ConfigFile.empty()) return true;
    TOutputSettings settings;
    const bool given = !ConfigFile.empty();
    if (!TOutputSettings::Read(given ? ConfigFile : TOutputSettings::DefaultPath(), !given,
                               settings, error))
        return false;
    for (const TOutputTarget& target : settings.Active()) targets.push_back(target);
    return true;
}

}  // namespace torvane::tool
