/*
 * Reads and writes the output settings file line by line. Blank and comment lines are skipped, and
 * a bracketed line switches section. [output] lines are KEY = VALUE pairs that fill Enabled and
 * Targets, while [http] lines, header included, are kept verbatim in OtherSections. Write puts the
 * [output] lines first and appends OtherSections, going through a .new file and a rename.
 */
#include "output/OutputSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "output/InstallationCid.h"
#include "output/OutputError.h"

namespace torvane {
namespace {

std::string Trim(const std::string& text) {
    // Trims spaces, tabs and carriage returns; an all-blank line gives an empty string.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string TOutputSettings::DefaultPath() {
    return TorvaneConfigFolder() + "/output.conf";
}

TResult<TOutputSettings> TOutputSettings::Read(const std::string& path, bool missingIsEmpty) {
    // A FIFO or a device would hold the opening until a writer came, or never end.
    struct stat status {};
    // A path that stat cannot see falls through to the open below, where ENOENT can still mean
    // empty settings.
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return TFailure{TOutputErrc::NotRegularFile, path, "not a regular file"};
    std::ifstream in(path);
    if (!in) {
        // Only a missing file with missingIsEmpty gives default settings, which means Enabled true
        // and no targets.
        if (missingIsEmpty && errno == ENOENT) return TOutputSettings{};
        return TFailure::System(errno, path);
    }
    TOutputSettings read;
    std::string line;
    std::string section;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string text = Trim(line);
        // The first bad line ends the read; its place is path:number, and number counts every
        // line, comments included.
        const auto bad = [&](std::string reason) {
            return TFailure{TOutputErrc::BadSettings, path + ":" + std::to_string(number),
                            std::move(reason)};
        };
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        if (text.front() == '[' && text.back() == ']') {
            section = Trim(text.substr(1, text.size() - 2));
            if (section != "output" && section != "http")
                return bad("unknown section [" + section + "] (only [output] and [http])");
            // Only the [http] header is kept, since Write writes the [output] header afresh.
            if (section == "http") read.OtherSections += text + "\n";
            continue;
        }
        if (section == "http") {  // the web page reads it
            read.OtherSections += text + "\n";
            continue;
        }
        const size_t equals = text.find('=');
        if (equals == std::string::npos) return bad("expected KEY = VALUE");
        const std::string key = Trim(text.substr(0, equals));
        const std::string value = Trim(text.substr(equals + 1));
        if (key == "enabled") {
            if (value == "yes" || value == "true" || value == "on" || value == "1") {
                read.Enabled = true;
            } else if (value == "no" || value == "false" || value == "off" || value == "0") {
                read.Enabled = false;
            } else {
                return bad("enabled is yes or no, not '" + value + "'");
            }
        } else if (key == "target") {
            TResult<TOutputTarget> target = ParseOutputUrl(value);
            if (!target) {
                // The URL parser's message becomes the reason, and its code, BadUrl, replaces
                // BadSettings.
                TFailure failure = bad(target.Failure().Line());
                failure.Code = target.Failure().Code;
                return failure;
            }
            read.Targets.push_back(*std::move(target));
        } else {
            return bad("unknown key '" + key + "' (enabled, target)");
        }
    }
    // bad() tells a read error apart from the plain end of the file, where getline also stops.
    if (in.bad()) return TFailure::System(errno, path);
    return read;
}

TResult<void> TOutputSettings::Write(const std::string& path) const {
    std::error_code code;
    const std::filesystem::path target(path);
    // A failure to create the folder is ignored here; it shows up as the flush failure below.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), code);
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "# Torvane Player: the roof panel's network output\n[output]\n";
        out << "enabled = " << (Enabled ? "yes" : "no") << "\n";
        for (const TOutputTarget& t : Targets) out << "target = " << t.Url() << "\n";
        out << OtherSections;
        if (!out.flush()) {
            TFailure failure = TFailure::System(errno, temporary);
            std::filesystem::remove(temporary, code);
            return failure;
        }
    }
    // rename replaces any existing file in one step, so the old file stays whole if writing the
    // temporary file failed.
    std::filesystem::rename(temporary, path, code);
    if (code) return TFailure{code, path, code.message()};
    return {};
}

}  // namespace torvane
