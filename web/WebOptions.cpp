/*
 * Parses the --http endpoint into TWebOptions and works out the default token file from the
 * environment.
 */
#include "web/WebOptions.h"

#include <charconv>
#include <cstdlib>

namespace torvane {

std::string ParseHttpEndpoint(const std::string& text, TWebOptions& options) {
    std::string address = options.Address;
    std::string port = text;
    // The last colon splits the address from the port, so '[::1]:8080' gives '::1' and '8080' once
    // the brackets are removed; with no colon, the whole text is the port.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
            address = address.substr(1, address.size() - 2);
        if (address.empty()) return "no address before ':' in '" + text + "'";
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars must consume the whole port, so 'x', '80a', '0' and '70000' are all refused, and
    // options stay unchanged.
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 ||
        value > 65535)
        return "the port in '" + text + "' is not a number from 1 to 65535";
    options.Address = address;
    options.Port = static_cast<uint16_t>(value);
    return {};
}

std::string DefaultTokenFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // An empty XDG_CONFIG_HOME counts as unset; without HOME, the path is relative to the working
    // directory.
    if (config && *config) {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : ".") + "/.config";
    }
    return folder + "/torvane/http-token";
}

}  // namespace torvane
