#pragma once
// The application icon: the panel on its roof at dusk.

#include <cstdint>
#include <vector>

namespace torvane::gen {

constexpr int kAppIconSize = 64;

// kAppIconSize x kAppIconSize RGBA pixels (straight alpha), top row first.
std::vector<uint8_t> PaintAppIcon();

}  // namespace torvane::gen
