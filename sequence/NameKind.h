#pragma once
// The movie kind that a name or pattern stands for, by its own extension (not by the files it
// matches): ".img" rkIMG, ".avi" rkAVI, ".lst" and ".txt" rkList, anything else rkNone. Letter
// case does not matter. The extension is the part of the last component from its last '.'; '\'
// separates components too, for names written on Windows. Thread-safe.

#include <cstdint>
#include <string_view>

namespace torvane {

uint8_t KindOfName(std::string_view name);

}  // namespace torvane
