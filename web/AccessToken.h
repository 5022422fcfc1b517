#pragma once
// The web page's access token: 32 random bytes as 64 hex digits, made on first start and kept in
// a file only its owner may read (mode 0600, its folder made 0700). The token is never logged.
// Plain functions, any thread.

#include <string>

namespace torvane {

struct TTokenLoad {
    std::string Token;  // empty when it could not be read or made
    std::string Error;  // why, in a plain sentence
    bool Created = false;
};

// Reads the token from `file`, or makes one there when the file does not exist. A file that
// others may read or write is refused (the token may have leaked); so is an empty one.
TTokenLoad LoadOrCreateToken(const std::string& file);

// Compares in time that depends only on the lengths, not on where the texts differ.
bool TokensEqual(const std::string& a, const std::string& b);

// 32 random bytes from the kernel as 64 lower-case hex digits; empty when none could be read.
std::string RandomHex(int bytes = 32);

}  // namespace torvane
