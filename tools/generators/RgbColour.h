#pragma once
// A floating-point RGB colour (channels 0..255, allowed past 255 before clamping) with the few
// operations the palette builder and the picture generators mix colours with. Plain value type.

namespace torvane::gen {

struct TRgb {
    float R = 0, G = 0, B = 0;
};

inline TRgb Mix(const TRgb& a, const TRgb& b, float t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

inline TRgb Scale(const TRgb& c, float f) {
    return {c.R * f, c.G * f, c.B * f};
}

inline TRgb Add(const TRgb& a, const TRgb& b) {
    return {a.R + b.R, a.G + b.G, a.B + b.B};
}

}  // namespace torvane::gen
