/*
 * Keeps one UUID per installation in a small file. InstallationCid reads it through ReadCid; when
 * the file is missing it makes a random version 4 UUID with RandomCid and stores it with StoreCid,
 * reading again once if another process linked its file first. CidText and ParseCidText convert
 * between the 16 bytes and the 8-4-4-4-12 text that the file holds, and TorvaneConfigFolder gives
 * the default folder from the environment.
 */
#include "output/InstallationCid.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "output/OutputError.h"

namespace torvane {
namespace {

TCid RandomCid() {
    TCid cid{};
    // getrandom fills the bytes from the kernel; on a failed or short result std::random_device
    // refills every byte, one call per byte.
    if (getrandom(cid.data(), cid.size(), 0) != static_cast<ssize_t>(cid.size())) {
        std::random_device device;
        for (auto& byte : cid) byte = static_cast<uint8_t>(device());
    }
    // Sets the version and variant bits: the high nibble of byte 6 becomes 4 and the top two bits
    // of byte 8 become 10, so 0xff in byte 6 becomes 0x4f.
    cid[6] = static_cast<uint8_t>((cid[6] & 0x0f) | 0x40);  // version 4: random
    cid[8] = static_cast<uint8_t>((cid[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    return cid;
}

}  // namespace

std::string TorvaneConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/torvane";
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the current folder, giving ./.config/torvane.
    return std::string(home && *home ? home : ".") + "/.config/torvane";
}

std::string CidText(const TCid& cid) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < cid.size(); ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, which gives the 8-4-4-4-12 grouping of 32 hex
        // digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[cid[i] >> 4];
        text += digits[cid[i] & 15];
    }
    return text;
}

TResult<TCid> ParseCidText(const std::string& text) {
    const TFailure notUuid{TOutputErrc::BadCid, "", "not a UUID"};
    std::string hex;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Positions 8, 13, 18 and 23 must hold a dash and no other position may; the other
        // characters are collected as hex.
        if (dash != (text[i] == '-')) return notUuid;
        if (!dash) hex += text[i];
    }
    // The length is checked after the loop, so text that is too short and text that is too long
    // both fail here.
    if (text.size() != 36 || hex.size() != 32) return notUuid;
    TCid cid{};
    for (std::size_t i = 0; i < 16; ++i) {
        const auto nibble = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int high = nibble(hex[2 * i]), low = nibble(hex[2 * i + 1]);
        if (high < 0 || low < 0) return notUuid;
        cid[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return cid;
}

namespace {

enum class TRead { Found, Missing, Bad };

// Reads folder/cid: the CID, or Missing (no such file), or Bad with why.
TRead ReadCid(const std::string& path, TCid& cid, std::string& why) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return TRead::Missing;
        why = std::strerror(errno);
        return TRead::Bad;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
        return TRead::Bad;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return TRead::Bad;
    }
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    const int readError = errno;
    ::close(fd);
    if (n < 0) {
        why = std::strerror(readError);
        return TRead::Bad;
    }
    // Only the first line counts, at most 127 bytes, with one trailing carriage return dropped.
    std::string line(text, static_cast<std::size_t>(n));
    if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A zero-byte file is reported as empty, not as a malformed UUID.
    if (n == 0) {
        why = "empty";
        return TRead::Bad;
    }
    const TResult<TCid> parsed = ParseCidText(line);
    if (!parsed) {
        why = parsed.Failure().Reason;
        return TRead::Bad;
    }
    cid = *parsed;
    return TRead::Found;
}

// Stores cid as folder/cid unless a file is there already (then false, existing = true): written
// to a temporary file in the folder and linked into place, the temporary file removed either way.
bool StoreCid(const std::string& folder, const std::string& path, const TCid& cid, bool& existing) {
    existing = false;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string temporary = path + ".XXXXXX";
    // mkstemp replaces the six X's with a unique suffix and creates the file, so the temporary
    // name cannot clash with another one.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const std::string text = CidText(cid) + "\n";
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    bool linked = false;
    if (written) {
        // link fails with EEXIST and does not overwrite, so a cid file another instance stored
        // meanwhile is kept and existing is set.
        linked = ::link(temporary.c_str(), path.c_str()) == 0;
        existing = !linked && errno == EEXIST;
    }
    ::unlink(temporary.c_str());
    return linked;
}

}  // namespace

TCid InstallationCid(const std::string& folder, std::string* note) {
    const std::string path = folder + "/cid";
    TCid cid{};
    std::string why;
    // There are at most two passes: after a lost link race, the second pass reads the file the
    // other instance stored.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TRead read = ReadCid(path, cid, why);
        if (read == TRead::Found) return cid;
        if (read == TRead::Bad) {
            // Kept as it is: receivers would take a replaced CID for a new source.
            if (note)
                *note = "cannot read the source identifier " + path + " (" + why +
                        "); a new one serves this run, the file is left as it is";
            return RandomCid();
        }
        cid = RandomCid();
        bool existing = false;
        if (StoreCid(folder, path, cid, existing)) return cid;
        // Any store failure other than an existing file ends the loop; the random cid from this
        // pass then serves the run, and the note says it was not stored.
        if (!existing) break;  // another instance stored one first: read that
    }
    if (note) *note = "cannot store the source identifier in " + path;
    return cid;
}

}  // namespace torvane
