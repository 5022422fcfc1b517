/*
 * Builds the melody demo by synthesising the tune and the bass once as one float track and then
 * cutting it into 16-bit blocks, one per frame. Each frame's picture is painted from its frame
 * number alone. Beat b covers frames 10b to 10b+9, and the sound and the pictures both use that
 * split, so they stay in step. Notes are never stopped; each one only decays.
 */
#include "tools/generators/MelodyMovie.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/generators/RgbCanvas.h"

namespace torvane::gen {

namespace {

constexpr int kFramesPerBeat = 10;  // 150 beats a minute
// At 25 frames a second a beat lasts 0.4 s, so 12 beats make 120 frames, or 4.8 s.
constexpr int kBeats = 12;
constexpr float kPi = std::numbers::pi_v<float>;
// MIDI note numbers of the tune (A minor pentatonic) and of the bass, one per beat.
constexpr int kTune[kBeats] = {69, 72, 76, 79, 81, 79, 76, 72, 74, 76, 72, 69};
// A zero entry means no bass note on that beat, and both Synthesize and PaintFrame skip it.
constexpr int kBass[kBeats] = {45, 0, 45, 0, 41, 0, 41, 0, 43, 0, 40, 0};
// This is the range of kTune, which NoteColour and the ring position map onto 0..1.
constexpr int kLowest = 69, kHighest = 81;

float Frequency(int note) {
    // Equal temperament with note 69 at 440 Hz: note 81 gives 880 Hz and note 45 gives 110 Hz.
    return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

float Pluck(float t, float frequency, float decay) {
    // A note is silent before it starts. A 4 ms linear attack avoids a click at its onset, decay
    // sets how fast the exponential dies away, and the second and third harmonics are added to the
    // fundamental.
    if (t < 0) return 0;
    const float attack = std::min(1.0f, t / 0.004f);
    const float w = 2 * kPi * frequency * t;
    return attack * std::exp(-t * decay) *
           (std::sin(w) + 0.35f * std::sin(2 * w) + 0.12f * std::sin(3 * w));
}

std::vector<float> Synthesize(int samples) {
    const float rate = TMelodyMovie::kSampleRate;
    const float beatSeconds = static_cast<float>(kFramesPerBeat) / TMelodyMovie::kFramesPerSecond;
    std::vector<float> out(samples, 0.0f);
    for (int i = 0; i < samples; ++i) {
        const float t = i / rate;
        float v = 0;
        for (int b = 0; b < kBeats; ++b) {
            const float since = t - b * beatSeconds;
            // Beats are in time order, so the first beat not yet begun ends the sum.
            if (since < 0) break;
            v += 0.28f * Pluck(since, Frequency(kTune[b]), 5.5f);
            if (kBass[b]) v += 0.30f * Pluck(since, Frequency(kBass[b]), 2.2f);
        }
        // Fade the last tenth of a second so the loop restarts without a click.
        const float tail = std::clamp((samples - i) / (0.1f * rate), 0.0f, 1.0f);
        // tanh keeps the magnitude below 1, which lets MakeMelodyMovie scale by 30000 and stay in
        // 16-bit range. The fade covers 2205 samples, and the last sample is scaled by 1/2205.
        out[i] = std::tanh(v) * tail;
    }
    return out;
}

TRgb NoteColour(int note) {
    // Each channel is a cosine of h, offset by about a third of a turn from the next, so note 69
    // (h 0) gets full red.
    const float h = static_cast<float>(note - kLowest) / (kHighest - kLowest);  // 0..1
    return {255 * (0.5f + 0.5f * std::cos(2 * kPi * (h + 0.0f))),
            255 * (0.5f + 0.5f * std::cos(2 * kPi * (h + 0.66f))),
            255 * (0.5f + 0.5f * std::cos(2 * kPi * (h + 0.33f)))};
}

std::vector<uint8_t> PaintFrame(int frame) {
    const int w = TMelodyMovie::kWidth, h = TMelodyMovie::kHeight;
    const int beat = frame / kFramesPerBeat, age = frame % kFramesPerBeat;
    // exp(-0.35 age) is 1 at age 0 and about 0.04 at age 9, so the background flares on bass beats
    // and then settles.
    const float bassPulse = kBass[beat] ? std::exp(-age * 0.35f) : 0;
    std::vector<TRgb> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * w + x] = {8 + 30 * bassPulse, 6 + 10 * bassPulse,
                                                  30 + 20.0f * y / h + 40 * bassPulse};
    // Rings of the notes still sounding: the newest brightest.
    for (int b = std::max(0, beat - 2); b <= beat; ++b) {
        // This counts frames since beat b began: 0..9 for the current beat and up to 29 for the
        // oldest ring drawn.
        const float since = static_cast<float>(frame - b * kFramesPerBeat);
        // Maps the note onto x 6..58, with note 69 at 6 and note 81 at 58; rings and flash centre
        // on row 15.
        const float cx = 6 + 52.0f * (kTune[b] - kLowest) / (kHighest - kLowest);
        // The radius grows 1.6 px a frame and reaches about 48 at 29 frames. The strength falls by
        // a factor of e every 10 frames.
        const float radius = 2 + since * 1.6f, fade = 1.6f * std::exp(-since * 0.1f);
        const TRgb c = NoteColour(kTune[b]);
        // The flash shows only at ages 0..3. Its radius 4.5 - age shrinks, and the mix weight
        // age/4 runs 0, 0.25, 0.5, 0.75.
        if (b == beat && age < 4)  // the flash of the note's start
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < w; ++x)
                    if (std::hypot(x + 0.5f - cx, y + 0.5f - 15) < 4.5f - age)
                        px[static_cast<size_t>(y) * w + x] = Mix({255, 255, 255}, c, age / 4.0f);
        // Rows stop at 31, so rings never reach the keyboard, which starts at row 33.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < w; ++x) {
                const float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - 15) - radius);
                if (d < 1.6f) {
                    TRgb& p = px[static_cast<size_t>(y) * w + x];
                    // Light is added here, so overlapping rings can pass 255 until the final
                    // clamp.
                    p = Add(p, Scale(c, fade * (1.6f - d) / 1.6f));
                }
            }
    }
    // A keyboard of the thirteen semitones of the tune's octave along the bottom.
    for (int k = 0; k <= kHighest - kLowest; ++k) {
        // Counting semitones up from note 69, these are the sharps. They are drawn from row 33,
        // while white keys start at row 35.
        const bool black = k == 1 || k == 4 || k == 6 || k == 9 || k == 11;
        const bool played = kTune[beat] == kLowest + k;
        const TRgb base = black ? TRgb{40, 40, 50} : TRgb{200, 200, 210};
        const TRgb key =
            played ? Mix(base, NoteColour(kTune[beat]), 0.3f + 0.7f * std::exp(-age * 0.2f)) : base;
        // Integer division spreads the 13 keys over x 2..61, and the -1 leaves a one-pixel gap
        // between keys: key 0 covers x 2..4 and key 12 covers x 57..60.
        const int x0 = 2 + k * 60 / 13, x1 = 2 + (k + 1) * 60 / 13 - 1;
        for (int y = black ? 33 : 35; y < h; ++y)
            for (int x = x0; x < x1; ++x) px[static_cast<size_t>(y) * w + x] = key;
    }
    std::vector<uint8_t> rgb;
    rgb.reserve(px.size() * 3);
    for (const TRgb& p : px)
        for (float v : {p.R, p.G, p.B})
            rgb.push_back(static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)));
    return rgb;
}

}  // namespace

TMelodyMovie MakeMelodyMovie() {
    TMelodyMovie movie;
    const int frames = kBeats * kFramesPerBeat;
    // 120 frames of 882 samples make 105840 samples. They are made in one pass, so notes carry on
    // across frame boundaries.
    const std::vector<float> sound = Synthesize(frames * TMelodyMovie::kSamplesPerFrame);
    for (int f = 0; f < frames; ++f) {
        movie.Pictures.push_back(PaintFrame(f));
        std::vector<int16_t> block(TMelodyMovie::kSamplesPerFrame);
        for (int i = 0; i < TMelodyMovie::kSamplesPerFrame; ++i)
            block[i] = static_cast<int16_t>(std::lround(
                sound[static_cast<size_t>(f) * TMelodyMovie::kSamplesPerFrame + i] * 30000));
        movie.Sound.push_back(std::move(block));
    }
    return movie;
}

}  // namespace torvane::gen
