#pragma once
#include <cstdint>

namespace torvane {

// Movie kind codes shared by the sequence, the engine and the decoders. The engine uses rkIMG and
// rkAVI as the index of its decoder and rkNone for having no movie.
constexpr uint8_t rkIMG = 0;
constexpr uint8_t rkAVI = 1;
constexpr uint8_t rkList = 2;
constexpr uint8_t rkNone = 4;

}  // namespace torvane
