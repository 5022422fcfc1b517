#pragma once
// Two small bitmap fonts for panel lettering: 5 x 7 capitals for titles and 3 x 5 capitals,
// digits and a little punctuation for running text. Characters without a glyph are blank.

#include <functional>
#include <string>

#include "encoder/PanelPicture.h"

namespace torvane::gen {

enum class TFontSize { Large, Small };

// Horizontal advance of one character, including the one-pixel gap.
int FontAdvance(TFontSize size);
int FontHeight(TFontSize size);
int TextWidth(const std::string& text, TFontSize size);

// Paints text with its top-left at (x, y); colour gives the code of each lit pixel from its panel
// position and the index of the character. Pixels outside the panel are skipped.
void DrawText(TPanelPicture& picture, const std::string& text, int x, int y, TFontSize size,
              const std::function<uint8_t(int px, int py, size_t index)>& colour);

// True when the glyph of ch has a lit pixel at column gx, row gy.
bool GlyphPixel(char ch, int gx, int gy, TFontSize size);

}  // namespace torvane::gen
