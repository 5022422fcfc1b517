#include "output/InstallationCid.h"

#include <sys/random.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace torvane {
namespace {

TCid RandomCid() {
    TCid cid{};
    if (getrandom(cid.data(), cid.size(), 0) != static_cast<ssize_t>(cid.size())) {
        std::random_device device;
        for (auto& byte : cid) byte = static_cast<uint8_t>(device());
    }
    cid[6] = static_cast<uint8_t>((cid[6] & 0x0f) | 0x40);  // version 4: random
    cid[8] = static_cast<uint8_t>((cid[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    return cid;
}

}  // namespace

std::string TorvaneConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/torvane";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/torvane";
}

std::string CidText(const TCid& cid) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < cid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[cid[i] >> 4];
        text += digits[cid[i] & 15];
    }
    return text;
}

bool ParseCidText(const std::string& text, TCid& cid) {
    std::string hex;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (text[i] == '-')) return false;
        if (!dash) hex += text[i];
    }
    if (text.size() != 36 || hex.size() != 32) return false;
    for (std::size_t i = 0; i < 16; ++i) {
        const auto nibble = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int high = nibble(hex[2 * i]), low = nibble(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        cid[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

TCid InstallationCid(const std::string& folder, std::string* note) {
    const std::string path = folder + "/cid";
    TCid cid{};
    {
        std::ifstream in(path);
        std::string line;
        if (in && std::getline(in, line) && ParseCidText(line, cid)) return cid;
    }
    cid = RandomCid();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << CidText(cid) << '\n';
        if (!out.flush()) {
            if (note) *note = "cannot store the source identifier in " + path;
            return cid;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error && note) *note = "cannot store the source identifier in " + path;
    return cid;
}

}  // namespace torvane
