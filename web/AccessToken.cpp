/*
 * Loads the web page's access token from its file, or makes a new one there when the file is
 * absent, and compares tokens. An existing file is opened without following a link and read by
 * ReadToken, which refuses it unless it is a regular file with no group or other permission bits
 * and holds something after trimming. An absent file gets its folder made, a RandomHex token and
 * an exclusive create with mode 0600; the file is removed again when the write or close fails.
 */
#include "web/AccessToken.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace torvane {

namespace {

// Only trailing newlines, carriage returns and spaces go; leading ones stay.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

TTokenLoad ReadToken(const std::string& file, int descriptor) {
    TTokenLoad load;
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        load.Error = "the token file " + file + " is not a regular file";
        return load;
    }
    // Mask 077 keeps the group and other bits: mode 0600 gives 0 and passes, 0640 gives 040 and is
    // refused.
    if ((info.st_mode & 077) != 0) {
        load.Error =
            "the token file " + file + " may be read by others; make it mode 0600 (chmod 600)";
        return load;
    }
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    // The size is checked before each read, so the text can pass 4096 by up to one buffer: at 3900
    // bytes one more full read gives 4156.
    while ((got = read(descriptor, buffer, sizeof buffer)) > 0 && text.size() < 4096)
        text.append(buffer, static_cast<std::size_t>(got));
    load.Token = Trimmed(text);
    if (load.Token.empty()) load.Error = "the token file " + file + " is empty";
    return load;
}

}  // namespace

std::string RandomHex(int bytes) {
    std::vector<unsigned char> random(static_cast<std::size_t>(bytes));
    std::size_t done = 0;
    while (done < random.size()) {
        // A short read leaves the rest to the next turn; an interrupted call is retried, and any
        // other failure yields the empty text.
        const ssize_t got = getrandom(random.data() + done, random.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        done += static_cast<std::size_t>(got);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : random) {
        // High nibble first, so the byte 0x3f becomes "3f".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

TTokenLoad LoadOrCreateToken(const std::string& file) {
    // With O_NONBLOCK, opening a FIFO does not wait for a writer, and ReadToken then refuses it;
    // with O_NOFOLLOW, a link fails with an error other than ENOENT and is reported below.
    const int existing = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (existing >= 0) {
        TTokenLoad load = ReadToken(file, existing);
        close(existing);
        if (!load.Error.empty()) load.Token.clear();
        return load;
    }
    TTokenLoad load;
    // Only a file that does not exist leads to making one; any other open failure is reported.
    if (errno != ENOENT) {
        load.Error = "cannot read the token file " + file + ": " + std::strerror(errno);
        return load;
    }
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!folder.empty()) {
        std::error_code error;
        if (!std::filesystem::exists(folder, error)) {
            std::filesystem::create_directories(folder, error);
            // Only a folder made here is narrowed to 0700; an existing one keeps its mode.
            if (!error) chmod(folder.c_str(), 0700);
        }
    }
    const std::string token = RandomHex();
    if (token.empty()) {
        load.Error = "no random numbers for the token";
        return load;
    }
    // O_EXCL fails when the file appeared since the first open, instead of overwriting it.
    const int made = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (made < 0) {
        load.Error = "cannot make the token file " + file + ": " + std::strerror(errno);
        return load;
    }
    const std::string line = token + "\n";
    const bool written = write(made, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool closed = close(made) == 0;
    if (!written || !closed) {
        // A partly written file is removed so that the next start does not read a broken token.
        unlink(file.c_str());
        load.Error = "cannot write the token file " + file;
        return load;
    }
    load.Token = token;
    load.Created = true;
    return load;
}

bool TokensEqual(const std::string& a, const std::string& b) {
    // An empty token never matches, even an empty one.
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace torvane
