// AVI movies checked from their source pictures, against a small reference written here from the
// definitions alone: raw BGR24 movies of 320 x 200 at 25, 30, 50 and 60 frames a second, whose
// verdicts the reference computes on the full pictures' pixels (sampled at the centre of each
// 5 x 5 block, the movies being drawn in such blocks) at the movies' own frame times, with the
// movie starting again after its end as the roof plays a movie alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "checks/MovieChecker.h"
#include "common/MovieKind.h"
#include "platform/avi/AvHandles.h"
#include "tests/support/AviWriter.h"
#include "tests/support/PictureFileWriter.h"

namespace torvane {
namespace {

constexpr int Width = 320, Height = 200;

struct TRgb {
    uint8_t R = 0, G = 0, B = 0;
};
using TFrame = std::vector<TRgb>;  // Width x Height, top row first
// Paints frame `index` of a movie at `fps` frames a second.
using TPaint = std::function<void(TFrame& frame, int index, int fps)>;

// Writes frames 0..count-1 as raw BGR24 in an AVI file.
void WriteRawAvi(const std::string& path, int fps, int count, const TPaint& paint) {
    AVFormatContext* output = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, "avi", path.c_str()), 0);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    TCodecContextPtr context(avcodec_alloc_context3(codec));
    context->width = Width;
    context->height = Height;
    context->pix_fmt = AV_PIX_FMT_BGR24;
    context->time_base = {1, fps};
    context->framerate = {fps, 1};
    ASSERT_GE(avcodec_open2(context.get(), codec, nullptr), 0);
    AVStream* stream = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(stream->codecpar, context.get());
    stream->time_base = context->time_base;
    ASSERT_GE(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(output, nullptr), 0);
    TFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_BGR24;
    frame->width = Width;
    frame->height = Height;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    TPacketPtr packet(av_packet_alloc());
    TFrame picture(Width * Height);
    for (int i = 0; i <= count; ++i) {
        if (i < count) {
            paint(picture, i, fps);
            ASSERT_GE(av_frame_make_writable(frame.get()), 0);
            for (int y = 0; y < Height; ++y) {
                uint8_t* row = frame->data[0] + y * frame->linesize[0];
                for (int x = 0; x < Width; ++x) {
                    const TRgb& p = picture[y * Width + x];
                    row[3 * x] = p.B;
                    row[3 * x + 1] = p.G;
                    row[3 * x + 2] = p.R;
                }
            }
            frame->pts = i;
            ASSERT_GE(avcodec_send_frame(context.get(), frame.get()), 0);
        } else {
            avcodec_send_frame(context.get(), nullptr);
        }
        while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ASSERT_GE(av_interleaved_write_frame(output, packet.get()), 0);
        }
    }
    av_write_trailer(output);
    avio_closep(&output->pb);
    avformat_free_context(output);
}

// ---- The reference, from the definitions ----

double Linear(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct TReference {
    int General = 0;  // most changes in a one-second window
    int Red = 0;
    bool Extended = false;
    bool Pattern = false;
    bool Passes() const { return General <= 6 && Red <= 6 && !Pattern; }
};

// One sample point's changes of one measure, as frame numbers. A change: the value has moved by
// the threshold from the extreme reached since the last change, opposite to that change.
struct TSampleTrack {
    double Low = 0, High = 0;
    bool LowSat = false, HighSat = false;
    int Last = 0;
};

TReference Reference(int fps, int count, const TPaint& paint) {
    constexpr int SX = Width / 5, SY = Height / 5, Samples = SX * SY;
    const int total = count + fps;  // the first second again after the end
    std::vector<std::vector<int>> general(Samples), red(Samples);
    std::vector<TSampleTrack> g(Samples), r(Samples);
    std::vector<int> patternFrames;
    TFrame picture(Width * Height);
    for (int f = 0; f < total; ++f) {
        paint(picture, f % count, fps);
        int patternRows = 0;
        std::vector<double> lum(Samples);
        for (int s = 0; s < Samples; ++s) {
            const TRgb& p = picture[(5 * (s / SX) + 2) * Width + 5 * (s % SX) + 2];
            const double R = Linear(p.R), G = Linear(p.G), B = Linear(p.B);
            const double L = 0.2126 * R + 0.7152 * G + 0.0722 * B;
            const double Q = std::max(0.0, (R - G - B) * 320);
            const bool sat = R + G + B > 0 && R / (R + G + B) >= 0.8;
            lum[s] = L;
            if (f == 0) {
                g[s] = {L, L, false, false, 0};
                r[s] = {Q, Q, sat, sat, 0};
                continue;
            }
            TSampleTrack& t = g[s];
            if (t.Last != 1 && L - t.Low >= 0.1 && t.Low < 0.8) {
                general[s].push_back(f);
                t = {L, L, false, false, 1};
            } else if (t.Last != -1 && t.High - L >= 0.1 && L < 0.8) {
                general[s].push_back(f);
                t = {L, L, false, false, -1};
            } else {
                t.Low = std::min(t.Low, L);
                t.High = std::max(t.High, L);
            }
            TSampleTrack& u = r[s];
            if (u.Last != 1 && Q - u.Low > 20 && sat) {
                red[s].push_back(f);
                u = {Q, Q, sat, sat, 1};
            } else if (u.Last != -1 && u.High - Q > 20 && u.HighSat) {
                red[s].push_back(f);
                u = {Q, Q, sat, sat, -1};
            } else {
                u.Low = std::min(u.Low, Q);
                if (Q > u.High) u.High = Q, u.HighSat = sat;
            }
        }
        // A row with more than five light-dark pairs: at least twelve bars differing by 0.1.
        for (int y = 0; y < SY; ++y) {
            int bars = 1;
            double bar = lum[y * SX];
            for (int x = 1; x < SX; ++x) {
                if (std::abs(lum[y * SX + x] - bar) >= 0.1) {
                    ++bars;
                    bar = lum[y * SX + x];
                }
            }
            patternRows += bars >= 12;
        }
        if (f < count && patternRows * 4 >= SY) patternFrames.push_back(f);
    }
    // The window ending at frame e holds frames e - fps + 1 .. e: times within one second.
    auto windowCount = [&](const std::vector<std::vector<int>>& changes, int end) {
        std::vector<int> counts;
        for (const auto& list : changes)
            counts.push_back(static_cast<int>(std::count_if(
                list.begin(), list.end(), [&](int t) { return t <= end && t > end - fps; })));
        std::sort(counts.rbegin(), counts.rend());
        return counts[Samples / 4];  // the most that more than a quarter of the samples reach
    };
    // Extended flashing: windows of two flashes or more one after another within the pass,
    // from the first change they hold to the last, longer than five seconds.
    auto firstChange = [&](int end) {
        int first = end;
        for (const auto& list : general)
            for (int t : list)
                if (t > end - fps && t <= end) first = std::min(first, t);
        return first;
    };
    TReference result;
    int runFrom = -1, runTo = -1;
    for (int end = 0; end < total; ++end) {
        const int n = windowCount(general, end);
        result.General = std::max(result.General, n);
        result.Red = std::max(result.Red, windowCount(red, end));
        if (n >= 4 && end < count) {
            if (runFrom < 0) runFrom = firstChange(end);
            for (const auto& list : general)
                for (int t : list)
                    if (t <= end) runTo = std::max(runTo, t);
        } else {
            if (runFrom >= 0 && runTo - runFrom > 5 * fps) result.Extended = true;
            runFrom = runTo = -1;
        }
    }
    if (runFrom >= 0 && runTo - runFrom > 5 * fps) result.Extended = true;
    int held = 0;
    for (std::size_t i = 0; i < patternFrames.size(); ++i) {
        held = i > 0 && patternFrames[i] == patternFrames[i - 1] + 1 ? held + 1 : 1;
        if (held * 2 >= fps) result.Pattern = true;
    }
    return result;
}

// ---- The movies ----

constexpr TRgb Black{0, 0, 0}, White{255, 255, 255};

void Fill(TFrame& frame, TRgb colour) {
    std::fill(frame.begin(), frame.end(), colour);
}

// Two colours swapped `hz` times a second (a full cycle is one of each); the rows above
// `rowsPercent` of the height flash, the rest stays `a`.
TPaint Flash(double hz, TRgb a, TRgb b, int rowsPercent = 100) {
    return [=](TFrame& frame, int index, int fps) {
        Fill(frame, a);
        const bool second = static_cast<long>(std::floor(2.0 * hz * index / fps + 1e-9)) % 2;
        const int rows = Height * rowsPercent / 100;
        if (second) std::fill(frame.begin(), frame.begin() + rows * Width, b);
    };
}

TPaint HalvesSwapping(double hz) {
    return [=](TFrame& frame, int index, int fps) {
        const bool swapped = static_cast<long>(std::floor(2.0 * hz * index / fps + 1e-9)) % 2;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                frame[y * Width + x] = (x < Width / 2) != swapped ? White : Black;
    };
}

// Black to white over two seconds and back.
TPaint SlowFade() {
    return [](TFrame& frame, int index, int fps) {
        const double t = std::fmod(static_cast<double>(index) / fps, 4.0);
        const auto v = static_cast<uint8_t>(std::lround(255 * (t < 2 ? t / 2 : (4 - t) / 2)));
        Fill(frame, {v, v, v});
    };
}

// Grey for half a second, then 20 black and white bars across for one second, grey again.
TPaint Stripes() {
    return [](TFrame& frame, int index, int fps) {
        const double t = static_cast<double>(index) / fps;
        Fill(frame, {128, 128, 128});
        if (t < 0.5 || t >= 1.5) return;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) frame[y * Width + x] = (x / 16) % 2 ? White : Black;
    };
}

enum TVerdict { Pass, Fail };

struct TCase {
    const char* Name;
    TPaint Paint;
    double Seconds;
    TVerdict Expected;
    bool GeneralFails = false;  // which measure fails, where the case says
    bool RedFails = false;
    bool Extended = false;
    bool Pattern = false;
};

std::vector<TCase> Cases() {
    const TRgb red{255, 0, 0}, sameGrey{128, 128, 128};
    return {
        {"flash2Hz", Flash(2, Black, White), 2, Pass},
        {"flash3Hz", Flash(3, Black, White), 2, Pass},
        {"flash3_5Hz", Flash(3.5, Black, White), 2, Fail, true},
        {"flash4Hz", Flash(4, Black, White), 2, Fail, true},
        {"flash5Hz", Flash(5, Black, White), 2, Fail, true},
        {"flash10Hz", Flash(10, Black, White), 2, Fail, true},
        {"area20", Flash(5, Black, White, 20), 2, Pass},
        {"area25", Flash(5, Black, White, 25), 2, Pass},
        {"area30", Flash(5, Black, White, 30), 2, Fail, true},
        {"dimFlash", Flash(5, {149, 149, 149}, {170, 170, 170}), 2, Fail, true},
        {"grey224_239", Flash(5, {224, 224, 224}, {239, 239, 239}), 2, Fail, true},
        {"bright234_white", Flash(5, {234, 234, 234}, White), 2, Pass},
        {"redBlack", Flash(5, Black, red), 2, Fail, true, true},
        {"redWhite", Flash(5, White, red), 2, Fail, true, true},
        {"redSameGrey", Flash(5, sameGrey, red), 2, Fail, false, true},
        {"red60", Flash(5, Black, {60, 0, 0}), 2, Pass},
        {"red80", Flash(5, Black, {80, 0, 0}), 2, Fail, false, true},
        {"halvesSwapping", HalvesSwapping(5), 2, Fail, true},
        {"slowFade", SlowFade(), 4, Pass},
        {"extended2_5Hz", Flash(2.5, Black, White), 6, Pass, false, false, true},
        {"stripes", Stripes(), 2, Fail, false, false, false, true},
    };
}

struct TParam {
    TCase Case;
    int Fps;
};

void PrintTo(const TParam& param, std::ostream* out) {
    *out << param.Case.Name << " at " << param.Fps << " frames a second";
}

class SourceCheckTable : public ::testing::TestWithParam<TParam> {};

TEST_P(SourceCheckTable, AgreesWithTheDefinitions) {
    const TCase& c = GetParam().Case;
    const int fps = GetParam().Fps;
    const int count = static_cast<int>(std::lround(c.Seconds * fps));
    const std::string path =
        test::TempPath(std::string(c.Name) + "-" + std::to_string(fps) + ".avi");
    WriteRawAvi(path, fps, count, c.Paint);
    const TReference reference = Reference(fps, count, c.Paint);

    // The reference itself agrees with what the definitions say of the case.
    EXPECT_EQ(reference.Passes(), c.Expected == Pass);
    EXPECT_EQ(reference.General > 6, c.GeneralFails);
    EXPECT_EQ(reference.Red > 6, c.RedFails);
    EXPECT_EQ(reference.Extended, c.Extended);
    EXPECT_EQ(reference.Pattern, c.Pattern);

    for (const TTickRate rate : {TTickRate::Rate50(), TTickRate::Rate55()}) {
        // the movie's own times at either rate
        TCheckOptions options;
        options.Rate = rate;
        const TMovieCheckOutcome outcome = TMovieChecker::Check(path, rkAVI, options);
        ASSERT_TRUE(outcome.Result) << "error " << outcome.ErrorCode;
        const TCheckResult& r = *outcome.Result;
        EXPECT_EQ(r.Measured, TMeasured::Source);
        // The pass's length in ticks at the rate, not its frames.
        EXPECT_EQ(r.Ticks, std::lround(static_cast<double>(count) / fps * rate.PerSecond()));
        EXPECT_EQ(r.GeneralTransitions, reference.General);
        EXPECT_EQ(r.RedTransitions, reference.Red);
        EXPECT_EQ(r.Passes(), reference.Passes());
        EXPECT_EQ(!r.Extended.empty(), reference.Extended);
        EXPECT_EQ(r.HasPattern(), reference.Pattern);
        EXPECT_EQ(r.Steps.size(), static_cast<std::size_t>(count));
        // Overlapping failing windows make one stretch of each kind.
        for (std::size_t i = 1; i < r.Stretches.size(); ++i)
            EXPECT_NE(r.Stretches[i].Kind, r.Stretches[i - 1].Kind) << "one line per stretch";
    }
    std::remove(path.c_str());
}

std::vector<TParam> Params() {
    std::vector<TParam> params;
    for (const int fps : {25, 30, 50, 60})
        for (const TCase& c : Cases()) params.push_back({c, fps});
    return params;
}

INSTANTIATE_TEST_SUITE_P(Movies, SourceCheckTable, ::testing::ValuesIn(Params()),
                         [](const auto& info) {
                             return std::string(info.param.Case.Name) + "_" +
                                    std::to_string(info.param.Fps) + "fps";
                         });

}  // namespace
}  // namespace torvane

namespace torvane {
namespace {

// The stream's own range and matrix: a limited-range MPEG-4 and a full-range Motion JPEG picture
// of grey 149 measure as the ffmpeg program decodes them to RGB (misreading the range would be
// off by about 0.02).
double FfmpegMeanLuminance(const std::string& path) {
    std::FILE* pipe = ::popen(
        ("ffmpeg -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null")
            .c_str(),
        "r");
    if (!pipe) return -1;
    double sum = 0;
    long count = 0;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        const int g = std::fgetc(pipe), b = std::fgetc(pipe);
        sum += 0.2126 * Linear(c) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
        ++count;
    }
    ::pclose(pipe);
    return count ? sum / count : -1;
}

TEST(SourceCheck, TheStreamsOwnRangeAndMatrix) {
    struct {
        const char* Codec;
        AVPixelFormat Format;
    } cases[] = {{"mpeg4", AV_PIX_FMT_YUV420P}, {"mjpeg", AV_PIX_FMT_YUVJ420P}};
    for (const auto& c : cases) {
        const std::string path = test::TempPath(std::string("range-") + c.Codec + ".avi");
        std::vector<test::TRgbPicture> pictures(10, test::TRgbPicture(320, 200, 149, 149, 149));
        test::WritePictureFile(path, {c.Codec, c.Format, {25, 1}, "avi"}, pictures);
        const TMovieCheckOutcome outcome = TMovieChecker::Check(path, rkAVI, TCheckOptions{});
        ASSERT_TRUE(outcome.Result) << c.Codec;
        ASSERT_FALSE(outcome.Result->Steps.empty());
        const double reference = FfmpegMeanLuminance(path);
        EXPECT_NEAR(reference, Linear(149), 0.015) << c.Codec;
        EXPECT_NEAR(outcome.Result->Steps[0].MeanLuminance, reference, 0.003) << c.Codec;
        std::remove(path.c_str());
    }
}

}  // namespace
}  // namespace torvane
