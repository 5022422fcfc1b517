/*
 * Looks glyphs up by character in two tables of lit and unlit strings, one per size, and answers
 * per-pixel queries from them. DrawText walks each character cell and paints only the lit pixels,
 * using the caller's colour function. A character missing from the chosen table, such as any
 * lowercase letter or the space, draws nothing but still takes its advance.
 */
#include "tools/generators/PanelFont.h"

#include <cstring>

namespace torvane::gen {

namespace {

struct TGlyph {
    char Ch;
    // The rows are stored row-major, with GlyphWidth characters per row.
    const char* Rows;  // rows joined, '#' lit
};

// 3 x 5: 15 characters per glyph, row by row.
const TGlyph kSmall[] = {
    {'A', ".#.#.#####.##.#"}, {'B', "##.#.###.#.###."}, {'C', ".###..#..#...##"},
    {'D', "##.#.##.##.###."}, {'E', "####..##.#..###"}, {'F', "####..##.#..#.."},
    {'G', ".###..#.##.#.##"}, {'H', "#.##.#####.##.#"}, {'I', "###.#..#..#.###"},
    {'J', "..#..#..##.#.#."}, {'K', "#.##.###.#.##.#"}, {'L', "#..#..#..#..###"},
    {'M', "#.########.##.#"}, {'N', "##.#.##.##.##.#"}, {'O', ".#.#.##.##.#.#."},
    {'P', "##.#.###.#..#.."}, {'Q', ".#.#.##.###..##"}, {'R', "##.#.###.#.##.#"},
    {'S', ".###...#...###."}, {'T', "###.#..#..#..#."}, {'U', "#.##.##.##.####"},
    {'V', "#.##.##.##.#.#."}, {'W', "#.##.########.#"}, {'X', "#.##.#.#.#.##.#"},
    {'Y', "#.##.#.#..#..#."}, {'Z', "###..#.#.#..###"}, {'0', "####.##.##.####"},
    {'1', ".#.##..#..#.###"}, {'2', "##...#.#.#..###"}, {'3', "##...#.#...###."},
    {'4', "#.##.####..#..#"}, {'5', "####..##...###."}, {'6', ".###..####.####"},
    {'7', "###..#.#..#..#."}, {'8', "####.#####.####"}, {'9', "####.####..###."},
    {'.', "............#.."}, {'!', ".#..#..#.....#."}, {'-', "......###......"},
    {'*', "...#.#.#.#.#..."}, {':', "....#.....#...."}, {',', "..........#.#.."},
};

// 5 x 7: 35 characters per glyph.
const TGlyph kLarge[] = {
    {'T', "#####..#....#....#....#....#....#.."}, {'O', ".###.#...##...##...##...##...#.###."},
    {'R', "####.#...##...#####.#.#..#..#.#...#"}, {'V', "#...##...##...##...##...#.#.#...#.."},
    {'A', ".###.#...##...#######...##...##...#"}, {'N', "#...###..###..##.#.##..###..###...#"},
    {'E', "######....#....####.#....#....#####"}, {'P', "####.#...##...#####.#....#....#...."},
    {'L', "#....#....#....#....#....#....#####"}, {'Y', "#...##...#.#.#...#....#....#....#.."},
};

// Searches linearly, and an entry counts only if its string length equals cells, so a malformed
// entry draws blank. Returns nullptr when no entry matches.
const char* Find(char ch, TFontSize size, int cells) {
    const TGlyph* begin = size == TFontSize::Large ? std::begin(kLarge) : std::begin(kSmall);
    const TGlyph* end = size == TFontSize::Large ? std::end(kLarge) : std::end(kSmall);
    for (const TGlyph* g = begin; g != end; ++g)
        if (g->Ch == ch && std::strlen(g->Rows) == static_cast<size_t>(cells)) return g->Rows;
    return nullptr;
}

int GlyphWidth(TFontSize size) {
    return size == TFontSize::Large ? 5 : 3;
}

}  // namespace

int FontAdvance(TFontSize size) {
    // This is the glyph width plus a one-pixel gap: 4 for the small font and 6 for the large.
    return GlyphWidth(size) + 1;
}
int FontHeight(TFontSize size) {
    return size == TFontSize::Large ? 7 : 5;
}

int TextWidth(const std::string& text, TFontSize size) {
    // The last character's gap is not counted, so "AB" in the small font is 2 * 4 - 1 = 7 pixels
    // wide.
    return text.empty() ? 0 : static_cast<int>(text.size()) * FontAdvance(size) - 1;
}

bool GlyphPixel(char ch, int gx, int gy, TFontSize size) {
    const int w = GlyphWidth(size), h = FontHeight(size);
    // Coordinates outside the cell read as unlit, so callers may probe beyond the glyph.
    if (gx < 0 || gy < 0 || gx >= w || gy >= h) return false;
    const char* rows = Find(ch, size, w * h);
    // The index is row-major: in the small font, gx 2 and gy 1 read character 5.
    return rows && rows[gy * w + gx] == '#';
}

void DrawText(TPanelPicture& picture, const std::string& text, int x, int y, TFontSize size,
              const std::function<uint8_t(int px, int py, size_t index)>& colour) {
    for (size_t i = 0; i < text.size(); ++i) {
        // No clipping is done here. Each lit-pixel test searches the table again, and colour is
        // asked only for lit pixels.
        const int left = x + static_cast<int>(i) * FontAdvance(size);
        for (int gy = 0; gy < FontHeight(size); ++gy)
            for (int gx = 0; gx < GlyphWidth(size); ++gx)
                if (GlyphPixel(text[i], gx, gy, size))
                    picture.Set(left + gx, y + gy, colour(left + gx, y + gy, i));
    }
}

}  // namespace torvane::gen
