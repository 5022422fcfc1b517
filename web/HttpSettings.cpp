/*
 * Reads the [http] section of an INI-style file, line by line and trimmed, into web options. The
 * caller's options and enabled flag change only when every line of the section parses.
 */
#include "web/HttpSettings.h"

#include <fstream>

namespace torvane {

namespace {

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

bool ReadHttpSettings(const std::string& path, TWebOptions& options, bool& enabled,
                      std::string& error) {
    enabled = false;
    std::ifstream in(path);
    // A missing or unreadable file is no error: enabled stays false and options are untouched.
    if (!in) return true;
    // The work is done on a copy, so a bad line leaves the caller's options as they were.
    TWebOptions read = options;
    bool listens = false;
    bool inSection = false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = Trim(line);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        // Any other header ends the section; the name is trimmed, so "[ http ]" counts.
        if (text.front() == '[' && text.back() == ']') {
            inSection = Trim(text.substr(1, text.size() - 2)) == "http";
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = text.find('=');
        const std::string key = Trim(text.substr(0, equals));
        const std::string value = equals == std::string::npos ? "" : Trim(text.substr(equals + 1));
        // A line without '=' and one like "listen =" are both refused.
        if (equals == std::string::npos || value.empty()) {
            error = where + "expected 'key = value'";
            return false;
        }
        if (key == "listen") {
            if (std::string problem = ParseHttpEndpoint(value, read); !problem.empty()) {
                error = where + problem;
                return false;
            }
            listens = true;
        } else if (key == "token-file") {
            read.TokenFile = value;
        } else {
            error = where + "unknown key '" + key + "' (listen, token-file)";
            return false;
        }
    }
    options = read;
    // A token-file line alone leaves the page off; only a listen line turns it on.
    enabled = listens;
    return true;
}

}  // namespace torvane
