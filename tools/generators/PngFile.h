#pragma once
// Writing PNG files (8-bit RGB or RGBA, no interlace) for the icon and for preview pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace torvane::gen {

// pixels holds width x height pixels of channels (3 or 4) bytes each, top row first.
// Returns false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, int channels,
              const std::vector<uint8_t>& pixels);

// RGB pictures of width x height side by side in a grid of columns, each pixel zoom x zoom, with
// a 2-pixel grey gap; sheetWidth and sheetHeight receive the sheet's size. For looking at frames.
std::vector<uint8_t> ContactSheet(const std::vector<std::vector<uint8_t>>& pictures, int width,
                                  int height, int columns, int zoom, int& sheetWidth,
                                  int& sheetHeight);

}  // namespace torvane::gen
