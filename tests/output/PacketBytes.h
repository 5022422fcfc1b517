#pragma once
// Reading a received packet's fields in network byte order, as the tests check them against the
// published layouts.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvane::test {

using TPacketBytes = std::vector<uint8_t>;

inline uint16_t Be16(const TPacketBytes& p, std::size_t at) {
    return static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
}
inline uint32_t Be32(const TPacketBytes& p, std::size_t at) {
    return uint32_t(Be16(p, at)) << 16 | Be16(p, at + 2);
}

}  // namespace torvane::test
