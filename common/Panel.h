#pragma once
// The roof's panel, defined once for the whole system: its size, how a colour code holds the
// three channel levels, the colours the window shows for each level, and the engine's tick rate.
// Plain constants and value types; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace torvane {

constexpr int PanelWidth = 64;   // pixels in a row
constexpr int PanelHeight = 40;  // rows
constexpr int PanelPixels = PanelWidth * PanelHeight;

// A panel colour code: red level in bits 0-1, green in bits 2-3, blue in bits 4-5, each 0..3. In
// a decoded frame the code is offset by PanelColourBase (entries 192..255 of the colour table);
// entries below it are the background picture's colours.
constexpr int PanelLevels = 4;
constexpr int PanelColours = 64;
constexpr int PanelColourBase = 192;

constexpr uint8_t PanelCode(int red, int green, int blue) {
    return static_cast<uint8_t>((red & 3) | (green & 3) << 2 | (blue & 3) << 4);
}
constexpr int RedLevel(uint8_t code) {
    return code & 3;
}
constexpr int GreenLevel(uint8_t code) {
    return (code >> 2) & 3;
}
constexpr int BlueLevel(uint8_t code) {
    return (code >> 4) & 3;
}

// The screen intensity of each level 0..3: the even scale, and with gamma correction the
// measured response of each primary.
constexpr std::array<uint8_t, PanelLevels> EvenLevels = {0, 85, 170, 255};
constexpr std::array<uint8_t, PanelLevels> GammaRedLevels = {12, 125, 190, 255};
constexpr std::array<uint8_t, PanelLevels> GammaGreenLevels = {20, 117, 206, 255};
constexpr std::array<uint8_t, PanelLevels> GammaBlueLevels = {8, 109, 178, 255};

// The colour the window shows for a code (0..63), red, green, blue 0..255.
constexpr std::array<uint8_t, 3> DisplayedColour(uint8_t code, bool gammaCorrection) {
    if (!gammaCorrection) {
        return {EvenLevels[RedLevel(code)], EvenLevels[GreenLevel(code)],
                EvenLevels[BlueLevel(code)]};
    }
    return {GammaRedLevels[RedLevel(code)], GammaGreenLevels[GreenLevel(code)],
            GammaBlueLevels[BlueLevel(code)]};
}

// The engine's tick rate: 50 ticks a second (20 ms), or 55.5 (18 ms). Users and files write the
// faster rate as "55".
class TTickRate {
  public:
    static constexpr TTickRate Rate50() { return TTickRate(false); }
    static constexpr TTickRate Rate55() { return TTickRate(true); }
    // "50" or "55"; nothing for anything else.
    static std::optional<TTickRate> Parse(std::string_view text) {
        if (text == "50") return Rate50();
        if (text == "55") return Rate55();
        return std::nullopt;
    }

    constexpr bool Is55() const { return Fast_; }
    constexpr int TickMs() const { return Fast_ ? 18 : 20; }
    constexpr double PerSecond() const { return 1000.0 / TickMs(); }  // 50 or 55.55...
    // PerSecond as the decoders take it, who pace a movie's frames by it.
    constexpr float DecoderRate() const { return static_cast<float>(PerSecond()); }
    constexpr int Number() const { return Fast_ ? 55 : 50; }  // as users write it
    // As reports print it and the session bus gives it: "50" or "55.5", 50.0 or 55.5.
    constexpr std::string_view Name() const { return Fast_ ? "55.5" : "50"; }
    constexpr double Hz() const { return Fast_ ? 55.5 : 50.0; }

    // How long a number of ticks lasts.
    constexpr int64_t TicksToMs(int64_t ticks) const { return ticks * TickMs(); }
    constexpr int64_t TicksToUs(int64_t ticks) const { return TicksToMs(ticks) * 1000; }
    constexpr int64_t TicksToNs(int64_t ticks) const { return TicksToMs(ticks) * 1'000'000; }
    constexpr double TicksToSeconds(int64_t ticks) const {
        return static_cast<double>(ticks) * TickMs() / 1000.0;
    }

    constexpr bool operator==(const TTickRate&) const = default;

  private:
    constexpr explicit TTickRate(bool fast) : Fast_(fast) {}
    bool Fast_;
};

}  // namespace torvane
