/*
 * Paints the evening street scene in true colour on a TRgbCanvas, one helper per layer, each
 * drawing over what earlier helpers left. PaintBooksScene fixes the order: sky, far skyline,
 * facades, the panel mount, the street, foreground figures and cars, and finally the glows, which
 * add light to the finished picture. Variation comes from Hash01 and ValueNoise, keyed by the
 * indices and the seed numbers passed in. Facade colours go through Dusk, while lit windows, lamps
 * and signs keep their full colours so they stand out.
 */
#include "tools/generators/BooksScene.h"

#include <algorithm>
#include <cmath>

namespace torvane::gen {

namespace {

// Passed to the canvas with the scene size; the helpers work in picture coordinates as floats.
constexpr int kSamples = 4;
// Horizontal bands of the street in picture rows: the facades end at kSidewalkTop, the pavement
// runs to kKerbTop, the kerb to kRoadTop, and the road fills the rest down to kBooksHeight.
constexpr float kSidewalkTop = 160;
constexpr float kKerbTop = 167;
constexpr float kRoadTop = 169;

// Facades catch only the last of the daylight: a cool, dim ambient.
TRgb Dusk(const TRgb& c) {
    // Darkens every channel and keeps more blue than red or green, so all facades share the same
    // cool cast.
    return {c.R * 0.50f, c.G * 0.48f, c.B * 0.62f};
}

// Piecewise linear sky gradient over the stops, clamped to the first and last stop. For example, y
// = 60 lies halfway between the stops at 50 and 70, so Mix gets t = 0.5.
TRgb SkyAt(float y) {
    struct TStop {
        float Y;
        TRgb C;
    };
    static const TStop stops[] = {{0, {12, 14, 44}},    {26, {30, 30, 86}},
                                  {50, {84, 56, 124}},  {70, {176, 92, 116}},
                                  {88, {236, 136, 98}}, {110, {252, 184, 110}}};
    if (y <= stops[0].Y) return stops[0].C;
    for (size_t i = 1; i < std::size(stops); ++i)
        if (y < stops[i].Y)
            return Mix(stops[i - 1].C, stops[i].C,
                       (y - stops[i - 1].Y) / (stops[i].Y - stops[i - 1].Y));
    return stops[std::size(stops) - 1].C;
}

void PaintSky(TRgbCanvas& c) {
    c.Shade(0, 0, kBooksWidth, kSidewalkTop, [](float x, float y, const TRgb&) {
        TRgb sky = SkyAt(y);
        // Thin clouds, lit pink from below, dark violet above.
        const float band = std::exp(-std::pow((y - 58) / 16, 2.0f));
        const float n =
            ValueNoise(x / 38, y / 5, 7) * 0.65f + ValueNoise(x / 11, y / 2.5f, 8) * 0.35f;
        // Noise below 0.52 gives no cloud. Above it, the cover rises steeply and reaches 1 at n of
        // about 0.83, then is faded by the band.
        const float cloud = std::clamp((n - 0.52f) * 3.2f, 0.0f, 1.0f) * band;
        // Cloud colour goes from violet above row 44 to pink below row 72, as if lit from the
        // horizon.
        const TRgb lit = Mix({74, 52, 104}, {236, 132, 128}, std::clamp((y - 44) / 28, 0.0f, 1.0f));
        return TPaint{Mix(sky, lit, cloud * 0.8f), 1};
    });
    for (int i = 0; i < 70; ++i) {
        // Seventy stars in rows 0..62. Brightness is 0.35 plus up to 0.65, which shrinks toward
        // the horizon through the (1 - y / 70) factor.
        const float x = Hash01(i, 1, 31) * kBooksWidth, y = Hash01(i, 2, 31) * 62;
        const float b = 0.35f + 0.65f * Hash01(i, 3, 31) * (1 - y / 70);
        c.FillRect(x, y, x + 1, y + 1, Mix(SkyAt(y), {255, 250, 235}, b));
    }
    // A crescent moon over the right-hand roofs.
    c.AddGlow(258, 15, 22, 22, {90, 80, 110}, 0.6f);
    c.Shade(250, 7, 266, 23, [](float x, float y, const TRgb&) -> std::optional<TPaint> {
        // The crescent is the disc of radius 7 about (258, 15) minus a disc of radius 6.5 shifted
        // up and right. Points outside it return nullopt and are not painted.
        const float d1 = std::hypot(x - 258, y - 15), d2 = std::hypot(x - 261.5f, y - 12.5f);
        if (d1 > 7 || d2 < 6.5f) return std::nullopt;
        return TPaint{{250, 238, 200}, 1};
    });
}

// A far row of roofs in the haze, with a few lit windows.
void PaintSkyline(TRgbCanvas& c) {
    float x = 0;
    // Buildings 14..40 wide are laid side by side until x passes the picture width, so the last
    // one may reach past the right edge. Each building's tops fall between rows 66 and 92.
    for (int i = 0; x < kBooksWidth; ++i) {
        const float w = 14 + Hash01(i, 0, 41) * 26;
        const float top = 66 + Hash01(i, 1, 41) * 26;
        const TRgb body = Mix({96, 58, 108}, {118, 70, 112}, Hash01(i, 2, 41));
        c.FillRect(x, top, x + w, kSidewalkTop, body);
        // About 30% of the roofs get a one-pixel mast 7 rows tall.
        if (Hash01(i, 3, 41) < 0.3f)
            c.FillRect(x + w / 2 - 0.5f, top - 7, x + w / 2 + 0.5f, top, body);
        // Candidate windows sit on a 4 x 5 grid inside each building, and about 16% of them are
        // lit, keyed by their own position.
        for (float wy = top + 4; wy < kSidewalkTop - 4; wy += 5)
            for (float wx = x + 2; wx < x + w - 2; wx += 4)
                if (Hash01(static_cast<int>(wx), static_cast<int>(wy), 43) < 0.16f)
                    c.FillRect(wx, wy, wx + 1.5f, wy + 1.5f, {200, 150, 90}, 0.7f);
        x += w;
    }
}

// Brick texture: courses of three pixels, each brick a little different.
TRgb Brick(float x, float y, const TRgb& base, uint32_t seed) {
    // Courses are 3 rows high and bricks 7 wide. Odd courses shift by 3.5, half a brick, for a
    // running bond.
    const int row = static_cast<int>(y / 3);
    const float shift = (row % 2) * 3.5f;
    const int col = static_cast<int>((x + shift) / 7);
    // The first 0.6 of each course and of each brick counts as mortar. For example, at (10, 4):
    // course 1, shifted x 13.5, fmod(4, 3) = 1 and fmod(13.5, 7) = 6.5, so this is brick, not
    // mortar.
    const bool mortar = std::fmod(y, 3.0f) < 0.6f || std::fmod(x + shift, 7.0f) < 0.6f;
    // Each brick gets its own tint between 0.85 and 1.15, keyed by its column, course and the
    // seed.
    const float tint = 0.85f + 0.3f * Hash01(col, row, seed);
    return mortar ? Scale(base, 0.72f) : Scale(base, tint);
}

void PaintWindow(TRgbCanvas& c, float x, float y, float w, float h, const TRgb& trim, int id) {
    // One hash per window decides everything. Below 0.48 the window is lit: under 0.08 it is cool
    // blue, under 0.3 yellow, otherwise orange.
    const float r = Hash01(id, 0, 51);
    const bool lit = r < 0.48f;
    // The trim is a rectangle one pixel larger on every side; the pane is painted over it.
    c.FillRect(x - 1, y - 1, x + w + 1, y + h + 1, trim);
    if (lit) {
        TRgb warm = r < 0.08f  ? TRgb{150, 175, 255}
                    : r < 0.3f ? TRgb{255, 214, 140}
                               : TRgb{250, 176, 96};
        const float dim = 0.75f + 0.25f * Hash01(id, 1, 51);
        c.Shade(x, y, x + w, y + h, [&](float, float py, const TRgb&) {
            // The lit pane fades to 72% from top to bottom and is scaled by dim, which lies
            // between 0.75 and 1.
            return TPaint{Scale(Mix(warm, Scale(warm, 0.72f), (py - y) / h), dim), 1};
        });
        if (Hash01(id, 2, 51) < 0.5f) {  // curtains
            c.FillRect(x, y, x + 1.6f, y + h, Scale(warm, 0.55f));
            c.FillRect(x + w - 1.6f, y, x + w, y + h, Scale(warm, 0.55f));
        }
        if (Hash01(id, 3, 51) < 0.18f) {  // somebody at the window
            c.FillEllipse(x + w * 0.55f, y + h * 0.45f, 1.4f, 1.6f, {60, 36, 30});
            c.FillRect(x + w * 0.55f - 2.2f, y + h * 0.62f, x + w * 0.55f + 2.2f, y + h,
                       {60, 36, 30});
        }
    } else {
        c.Shade(x, y, x + w, y + h, [&](float px, float py, const TRgb&) {
            TRgb g = Mix({64, 56, 108}, {26, 26, 50}, (py - y) / h);
            // A thin diagonal band about 1.6 wide, lightened to suggest the reflection on dark
            // glass.
            if (std::fabs((px - x) - (py - y) * 0.6f - w * 0.3f) < 0.8f) g = Add(g, {22, 20, 34});
            return TPaint{g, 1};
        });
    }
    // The frame is drawn last over either kind of pane: a centre mullion, a transom at 40% of the
    // height, and a brighter sill just below the window.
    const TRgb frame = Scale(trim, 0.55f);
    c.FillRect(x + w / 2 - 0.4f, y, x + w / 2 + 0.4f, y + h, frame);
    c.FillRect(x, y + h * 0.4f - 0.4f, x + w, y + h * 0.4f + 0.4f, frame);
    c.FillRect(x - 1.5f, y + h + 0.5f, x + w + 1.5f, y + h + 1.8f, Scale(trim, 1.25f));
}

void PaintWindowGrid(TRgbCanvas& c, float x0, float x1, float y0, int rows, float rowStep, int cols,
                     float w, float h, const TRgb& trim, int seed) {
    // Spreads the windows so the first starts at x0 and the last ends at x1. For example, 5..57
    // with 4 windows 7 wide gives a step of (57 - 5 - 7) / 3 = 15, so the windows start at 5, 20,
    // 35 and 50. std::max keeps cols = 1 from dividing by zero.
    const float colStep = (x1 - x0 - w) / std::max(1, cols - 1);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k)
            PaintWindow(c, x0 + k * colStep, y0 + r * rowStep, w, h, trim, seed * 100 + r * 10 + k);
}

// Left: a tall brick block and a gabled house.
void PaintLeftHouses(TRgbCanvas& c) {
    const TRgb brick = Dusk({150, 70, 52});
    // Tall brick block from x 0 to 64, then its cornice, chimney and a 6 x 4 window grid.
    c.Shade(0, 44, 64, kSidewalkTop, [&](float x, float y, const TRgb&) {
        return TPaint{Brick(x, y, brick, 61), 1};
    });
    c.FillRect(0, 41, 66, 45, Dusk({120, 110, 112}));
    c.FillRect(20, 32, 24, 41, Dusk({90, 60, 55}));  // chimney
    PaintWindowGrid(c, 5, 57, 52, 6, 17, 4, 7, 10, Dusk({190, 170, 150}), 1);

    const TRgb plaster = Dusk({196, 170, 128});
    // Gable wall with its apex at (107, 58). The second polygon is a thin band along the gable
    // that forms the roof edge.
    c.FillPolygon({64, 80, 107, 58, 150, 80, 150, kSidewalkTop, 64, kSidewalkTop}, plaster);
    c.FillPolygon({61, 81, 107, 56, 153, 81, 150, 82, 107, 59.5f, 64, 82}, Dusk({92, 62, 58}));
    // Round attic window under the apex: a darker disc with a small window painted over it.
    c.FillEllipse(107, 70, 4, 4, Dusk({120, 100, 80}));
    PaintWindow(c, 104.5f, 67, 5, 6, Dusk({230, 220, 200}), 77);
    PaintWindowGrid(c, 72, 140, 88, 3, 19, 4, 8, 11, Dusk({235, 225, 205}), 2);
    c.FillRect(64, 143, 150, 145, Dusk({150, 130, 100}));
}

void PaintBookshop(TRgbCanvas& c) {
    const TRgb stone = Dusk({176, 150, 130});
    c.Shade(150, 86, 254, kSidewalkTop, [&](float x, float y, const TRgb&) {
        // Stone blocks with slight noise and a darker horizontal joint every 8 rows, starting from
        // row 86.
        const float n = 0.92f + 0.12f * ValueNoise(x / 3, y / 3, 71);
        const bool joint = std::fmod(y - 86, 8.0f) < 0.5f;
        return TPaint{Scale(stone, joint ? 0.8f : n), 1};
    });
    c.FillRect(148, 83, 256, 88, Dusk({120, 104, 100}));  // parapet
    c.FillRect(147, 82, 257, 83.6f, Dusk({200, 180, 170}));
    c.FillRect(150, 131, 254, 133.5f, Dusk({140, 120, 108}));  // string course
    PaintWindowGrid(c, 158, 239, 94, 3, 13, 6, 8, 9, Dusk({230, 215, 200}), 3);

    // Ground floor: the lit bookshop window, its sign and the door.
    c.FillRect(152, 136, 252, kSidewalkTop, Dusk({70, 52, 46}));
    // Green sign board with a lighter top edge; PaintSignText letters it afterwards.
    c.FillRect(153, 134.5f, 213, 141, {41, 74, 32});
    c.FillRect(153, 134.5f, 213, 135.2f, {90, 120, 70});
    c.Shade(156, 142, 210, 158.5f, [](float x, float y, const TRgb&) {
        // The display has shelves 5.5 rows high. Each starts with a board 0.9 rows thick, then a
        // warm gap above the books whose depth varies with each spine's hash.
        const int shelf = static_cast<int>((y - 142) / 5.5f);
        const float sy = std::fmod(y - 142, 5.5f);
        if (sy < 0.9f) return TPaint{{120, 74, 40}, 1};
        // Spines are about 0.9 pixels wide, and the shelf * 13 term offsets the pattern from one
        // shelf to the next.
        const int spine = static_cast<int>(x * 1.1f + shelf * 13);
        const float h = Hash01(spine, shelf, 81);
        if (sy < 1.0f + 1.6f * h) return TPaint{{255, 216, 150}, 1};
        const TRgb colours[] = {{200, 60, 50}, {60, 110, 170},  {230, 190, 80},
                                {80, 150, 90}, {240, 230, 210}, {140, 70, 140}};
        // Book colour is picked from six by spine index and brightened by 0.75..1.1 with the same
        // hash that sets its height.
        return TPaint{Scale(colours[spine % 6], 0.75f + 0.35f * h), 1};
    });
    c.FillRect(155, 141, 211, 142, {90, 64, 48});
    // Glazing bar dividing the shop window; it is drawn after the books so it covers them.
    c.FillRect(182.6f, 141, 183.6f, 159, {90, 64, 48});
    // Door from 222 to 236: a dark surround, a lit panel inside it, and a centre line.
    c.FillRect(222, 139, 236, kSidewalkTop, Dusk({90, 60, 44}));
    c.FillRect(223.5f, 141, 234.5f, kSidewalkTop, {210, 150, 80});
    c.FillRect(228.6f, 141, 229.4f, kSidewalkTop, {110, 70, 40});
    c.FillRect(240, 143, 249, 153, {250, 200, 120});  // side window
    c.FillRect(244.2f, 143, 244.8f, 153, {120, 80, 50});
}

// Lettering "BOOKS" on the shop sign in a 3 x 5 pixel font.
void PaintSignText(TRgbCanvas& c) {
    static const char* const glyphs[5][5] = {{"##.", "#.#", "##.", "#.#", "##."},
                                             {"###", "#.#", "#.#", "#.#", "###"},
                                             {"###", "#.#", "#.#", "#.#", "###"},
                                             {"#.#", "##.", "#..", "##.", "#.#"},
                                             {"###", "#..", "###", "..#", "###"}};
    // Each glyph advances 4 pixels (3 plus a one-pixel gap), so the five letters span x 174..193,
    // which sits roughly mid-way along the sign board from 153 to 213.
    const float x0 = 174, y0 = 135, px = 1;
    for (int g = 0; g < 5; ++g)
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 3; ++k)
                if (glyphs[g][r][k] == '#') {
                    const float x = x0 + g * 4 + k * px, y = y0 + r * px;
                    c.FillRect(x, y, x + px, y + px, {250, 226, 150});
                }
}

// The panel in its mount: a steel frame on legs standing on the roof.
void PaintPanelMount(TRgbCanvas& c) {
    // The panel rectangle comes from the constants in BooksScene.h; every part of the mount is
    // placed relative to it.
    const float l = kPanelLeft, t = kPanelTop, r = l + kPanelWidth, b = t + kPanelHeight;
    const TRgb steel = {46, 46, 58}, dark = {24, 24, 32}, edge = {120, 116, 140};
    // Three legs reach from just below the frame down to row 83, where the bookshop's parapet
    // begins, so they appear to stand on the roof.
    for (float lx : {l + 5, l + 31, r - 7}) {
        c.FillRect(lx, b + 3, lx + 2, 83, dark);
        c.FillRect(lx, b + 3, lx + 0.6f, 83, {80, 76, 96});
    }
    c.FillRect(l + 2, 77, r - 2, 78.5f, steel);
    for (float lx : {l + 6.f, l + 32.f}) {
        // Two crossing diagonals form an X between each of two leg pairs, 26 wide, from under the
        // frame to row 82.
        c.FillPolygon({lx, b + 4, lx + 1, b + 4, lx + 26, 82, lx + 25, 82}, dark);
        c.FillPolygon({lx + 26, b + 4, lx + 25, b + 4, lx, 82, lx + 1, 82}, dark);
    }
    // Frame: a 4-pixel steel border, lit along the top and left and shadowed along the bottom,
    // then a one-pixel dark gap around the diodes.
    c.FillRect(l - 4, t - 4, r + 4, b + 4, steel);
    c.FillRect(l - 4, t - 4, r + 4, t - 3, edge);
    c.FillRect(l - 4, t - 4, l - 3, b + 4, Scale(edge, 0.8f));
    c.FillRect(l - 4, b + 3, r + 4, b + 4, dark);
    c.FillRect(l - 1, t - 1, r + 1, b + 1, dark);
    c.Shade(l, t, r, b, [](float x, float y, const TRgb&) {  // dark, unlit diodes
        // Each picture pixel of the panel area is one diode. Its inner 0.8 x 0.8 is the cell, and
        // the rest is the darker gap.
        const bool cell = std::fmod(x, 1.0f) > 0.2f && std::fmod(y, 1.0f) > 0.2f;
        return TPaint{cell ? TRgb{22, 22, 30} : TRgb{10, 10, 14}, 1};
    });
    for (float lx : {l + 4, r - 6}) {  // two floodlight arms on the top rail
        c.FillRect(lx, t - 8, lx + 2, t - 4, dark);
        c.FillRect(lx - 1, t - 9, lx + 3, t - 7, steel);
    }
}

// Right: a brick block with a water tank on its roof.
void PaintRightHouse(TRgbCanvas& c) {
    const TRgb brick = Dusk({120, 78, 62});
    // Brick from x 254 to the right edge, with the same Brick texture as the left block but a
    // different seed.
    c.Shade(254, 60, kBooksWidth, kSidewalkTop, [&](float x, float y, const TRgb&) {
        return TPaint{Brick(x, y, brick, 91), 1};
    });
    c.FillRect(252, 57, kBooksWidth, 61, Dusk({150, 140, 140}));
    // Water tank: a box with an elliptical lid and three thin legs down to the roof cornice at row
    // 57.
    c.FillRect(276, 28, 304, 48, Dusk({110, 84, 70}));
    c.FillEllipse(290, 28, 14, 3, Dusk({130, 100, 84}));
    for (float lx : {278.f, 288.f, 300.f}) c.FillRect(lx, 48, lx + 1.5f, 57, {30, 28, 40});
    c.FillRect(312, 20, 313, 57, {30, 28, 40});  // antenna
    c.FillRect(306, 24, 319, 25, {30, 28, 40});
    PaintWindowGrid(c, 260, 312, 66, 5, 15, 4, 7, 10, Dusk({200, 190, 180}), 4);
}

void PaintTree(TRgbCanvas& c, float x, float y) {
    // Trunk tapering from 3 wide at the pavement to 2 at y, drawn before the leaves so they cover
    // its top.
    c.FillPolygon({x - 1.5f, kSidewalkTop, x - 1, y, x + 1, y, x + 1.5f, kSidewalkTop},
                  {36, 26, 24});
    for (int i = 0; i < 26; ++i) {
        // Leaf clumps scatter in an ellipse 15 wide and 11 high about a point 10 rows above y.
        // Because the radius d is a plain hash, clumps gather toward the centre.
        const float a = Hash01(i, 0, 101) * 6.283f, d = Hash01(i, 1, 101);
        const float bx = x + std::cos(a) * d * 15, by = y - 10 + std::sin(a) * d * 11;
        const TRgb leaf = Mix({41, 74, 32}, {24, 44, 26}, Hash01(i, 2, 101));
        c.FillEllipse(bx, by, 5 + 3 * Hash01(i, 3, 101), 4 + 2 * Hash01(i, 4, 101), leaf);
    }
}

void PaintStreet(TRgbCanvas& c) {
    c.Shade(0, kSidewalkTop, kBooksWidth, kKerbTop, [](float x, float y, const TRgb&) {
        // Paving slabs 10 wide and 3.5 high, with alternate rows offset by 5. The joint is the
        // first 0.5 of each slab.
        const bool joint = std::fmod(x + (static_cast<int>(y / 3.5f) % 2) * 5, 10.0f) < 0.5f;
        return TPaint{joint ? TRgb{48, 44, 58} : TRgb{70, 64, 80}, 1};
    });
    c.FillRect(0, kKerbTop, kBooksWidth, kRoadTop, {108, 100, 112});
    c.Shade(0, kRoadTop, kBooksWidth, kBooksHeight, [](float x, float y, const TRgb&) {
        const float n = ValueNoise(x / 1.5f, y / 1.5f, 111);
        TRgb road = Mix({30, 30, 44}, {40, 38, 54}, n);
        // Dashed centre line in rows 185..186.5: 12 pixels painted, 12 left as road.
        if (y >= 185 && y < 186.5f && std::fmod(x, 24.0f) < 12) road = {150, 140, 120};
        return TPaint{road, 1};
    });
}

// A lamp post: pole, bracket, lantern; its light comes later with the glows.
void PaintLamp(TRgbCanvas& c, float x) {
    const TRgb iron = {26, 24, 34};
    // Pole from the lantern down past the pavement edge, with a wider base. The lit pane in rows
    // 107..111 is where PaintLights centres the lamp glow, at row 109.
    c.FillRect(x - 0.8f, 112, x + 0.8f, kSidewalkTop + 2, iron);
    c.FillRect(x - 1.6f, kSidewalkTop - 2, x + 1.6f, kSidewalkTop + 2, iron);
    c.FillPolygon({x - 3, 106, x + 3, 106, x + 2, 112, x - 2, 112}, iron);
    c.FillRect(x - 1.8f, 107, x + 1.8f, 111, {255, 236, 180});
    c.FillPolygon({x - 4, 106, x, 102.5f, x + 4, 106}, iron);
}

void PaintPerson(TRgbCanvas& c, float x, float stride, const TRgb& coat) {
    // Feet stand 4.5 rows below the pavement top. Head, coat and legs are measured upward from
    // them, so the figure is about 16 rows tall.
    const float foot = kSidewalkTop + 4.5f;
    c.FillEllipse(x, foot - 14.5f, 1.4f, 1.6f, {34, 26, 30});
    c.FillPolygon(
        {x - 2, foot - 12.8f, x + 2, foot - 12.8f, x + 2.6f, foot - 5, x - 2.6f, foot - 5}, coat);
    // Each leg slants outward by stride at the foot. A stride of 0.4 gives a nearly standing
    // figure, while 1.6 gives a walking one.
    c.FillPolygon(
        {x - 1.5f, foot - 5, x - 0.2f, foot - 5, x - stride, foot, x - stride - 1.2f, foot},
        {22, 20, 28});
    c.FillPolygon(
        {x + 0.2f, foot - 5, x + 1.5f, foot - 5, x + stride + 1.2f, foot, x + stride, foot},
        {22, 20, 28});
}

void PaintCar(TRgbCanvas& c, float x, float ground, float length, const TRgb& body,
              bool facingRight) {
    // Every part scales with length. A length of 30 gives a height of 9 and wheels of radius 2.55.
    const float h = length * 0.30f;
    c.FillPolygon(
        {x, ground - 2, x, ground - h * 0.55f, x + length * 0.22f, ground - h * 0.62f,
         x + length * 0.34f, ground - h, x + length * 0.70f, ground - h, x + length * 0.84f,
         ground - h * 0.6f, x + length, ground - h * 0.52f, x + length, ground - 2},
        body);
    c.FillPolygon({x + length * 0.36f, ground - h * 0.92f, x + length * 0.68f, ground - h * 0.92f,
                   x + length * 0.79f, ground - h * 0.62f, x + length * 0.27f, ground - h * 0.62f},
                  {70, 64, 110});
    c.FillRect(x + length * 0.52f, ground - h * 0.92f, x + length * 0.54f, ground - h * 0.62f,
               body);
    for (float wx : {x + length * 0.2f, x + length * 0.8f}) {
        c.FillEllipse(wx, ground - 2, length * 0.085f, length * 0.085f, {14, 14, 18});
        c.FillEllipse(wx, ground - 2, length * 0.04f, length * 0.04f, {90, 90, 100});
    }
    // The headlight goes on the facing end and the red tail light on the other, each 1.5 wide, in
    // the same band of height.
    const float front = facingRight ? x + length - 1.5f : x;
    const float back = facingRight ? x : x + length - 1.5f;
    c.FillRect(front, ground - h * 0.5f, front + 1.5f, ground - h * 0.36f, {255, 250, 220});
    c.FillRect(back, ground - h * 0.5f, back + 1.5f, ground - h * 0.36f, {255, 40, 30});
}

void PaintLights(TRgbCanvas& c) {
    const TRgb sodium = {255, 170, 80};
    for (float x : {44.f, 138.f, 290.f}) {
        // Four glows for each lamp: a wide halo, a bright core at the lantern, a pool of light on
        // the pavement, and a tall streak below it as a reflection.
        c.AddGlow(x, 109, 34, 30, sodium, 0.55f);
        c.AddGlow(x, 109, 8, 7, {255, 230, 170}, 0.9f);
        c.AddGlow(x, kSidewalkTop + 3, 26, 5, sodium, 0.45f);
        c.AddGlow(x, 188, 5, 14, sodium, 0.35f);  // reflection on the wet road
    }
    c.AddGlow(184, 150, 40, 16, {255, 200, 120}, 0.35f);  // the shop window
    c.AddGlow(184, 176, 30, 10, {255, 200, 120}, 0.22f);
    c.AddGlow(229, 152, 10, 10, {255, 190, 110}, 0.3f);
    // Small glows at the floodlight heads above the panel's top rail.
    for (float x : {173.f, 225.f}) c.AddGlow(x, 22, 4, 3, {255, 240, 200}, 0.45f);
}

void PaintCarLights(TRgbCanvas& c) {
    // Near car facing right: headlight beam along the road; far car's red tail light.
    c.Shade(112, 182, 170, 196, [](float x, float y, const TRgb& below) -> std::optional<TPaint> {
        // The beam runs from x 112 to 170. d goes from 0 to 1 along it, the half-width grows from
        // 1.5 to 8.5, and the centre drops 3 rows.
        const float d = (x - 112) / 58, spread = 1.5f + d * 7;
        const float v = std::fabs(y - 188.5f - d * 3);
        if (v > spread) return std::nullopt;
        // Strength fades with distance along the beam and from its centre line, and is added to
        // the colour below. For example, at x = 141 (d = 0.5) on the centre line, f = 0.5 x 1 x
        // 0.6 = 0.3.
        const float f = (1 - d) * (1 - v / spread) * 0.6f;
        return TPaint{Add(below, Scale({255, 240, 190}, f)), 1};
    });
    // The near car faces right, so its headlight ends at 62 + 50 = 112, where the beam begins. The
    // far car faces left, so its tail light sits at about x 226.
    c.AddGlow(111, 187.5f, 7, 4, {255, 245, 210}, 0.9f);
    c.AddGlow(111, 195, 4, 6, {255, 245, 210}, 0.25f);
    c.AddGlow(226, 176.5f, 6, 3.5f, {255, 40, 30}, 0.8f);
    c.AddGlow(226, 183, 3, 6, {255, 40, 30}, 0.3f);
}

}  // namespace

// Order is the layering: buildings before the panel mount so the legs cover the parapet, the
// street after the facades, and the glows and the headlight beam last so they brighten everything
// painted before them.
TRgbCanvas PaintBooksScene() {
    TRgbCanvas c(kBooksWidth, kBooksHeight, kSamples);
    PaintSky(c);
    PaintSkyline(c);
    PaintLeftHouses(c);
    PaintRightHouse(c);
    PaintBookshop(c);
    PaintSignText(c);
    PaintPanelMount(c);
    PaintStreet(c);
    PaintTree(c, 100, 124);
    for (float x : {44.f, 138.f, 290.f}) PaintLamp(c, x);
    PaintPerson(c, 120, 1.6f, {48, 40, 62});
    PaintPerson(c, 246, 0.4f, {70, 38, 40});
    PaintPerson(c, 252, 1.2f, {36, 44, 60});
    PaintCar(c, 198, 182, 30, Dusk({150, 40, 46}), false);
    PaintCar(c, 62, 195, 50, Dusk({60, 80, 130}), true);
    PaintLights(c);
    PaintCarLights(c);
    return c;
}

}  // namespace torvane::gen
