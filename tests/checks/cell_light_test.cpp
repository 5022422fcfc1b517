// The panel cells' light measured from decoded pictures equals, to the bit, what FFmpeg's own
// converter gives: each picture converted by libswscale to packed 16-bit RGB (point sampling,
// accurate rounding, the picture's matrix and range), every value through the sRGB curve and
// the cells' means taken pixel by pixel, computed here independently.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "checks/CellLight.h"

namespace torvane {
namespace {

struct TCase {
    const char* Name;
    AVPixelFormat Format;
    int Width, Height;
    AVColorSpace Space;
    AVColorRange Range;
    int SwsSpace;  // the matrix the picture stands for
    int FullRange;
};

const TCase Cases[] = {
    {"yuv420p 709 limited", AV_PIX_FMT_YUV420P, 1280, 720, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG,
     SWS_CS_ITU709, 0},
    {"yuv420p unstated, 720 rows: 709", AV_PIX_FMT_YUV420P, 1280, 720, AVCOL_SPC_UNSPECIFIED,
     AVCOL_RANGE_UNSPECIFIED, SWS_CS_ITU709, 0},
    {"yuv420p unstated, 601, odd size: converted", AV_PIX_FMT_YUV420P, 333, 211,
     AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, SWS_CS_ITU601, 0},
    {"yuvj420p full", AV_PIX_FMT_YUVJ420P, 320, 240, AVCOL_SPC_BT470BG, AVCOL_RANGE_UNSPECIFIED,
     SWS_CS_ITU601, 1},
    {"yuv422p 601 full", AV_PIX_FMT_YUV422P, 352, 288, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_JPEG,
     SWS_CS_ITU601, 1},
    {"yuv444p 2020", AV_PIX_FMT_YUV444P, 200, 120, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG,
     SWS_CS_BT2020, 0},
    {"yuv411p 240M", AV_PIX_FMT_YUV411P, 332, 211, AVCOL_SPC_SMPTE240M, AVCOL_RANGE_MPEG,
     SWS_CS_SMPTE240M, 0},
    {"yuv440p FCC full, converted", AV_PIX_FMT_YUV440P, 320, 180, AVCOL_SPC_FCC, AVCOL_RANGE_JPEG,
     SWS_CS_FCC, 1},
    {"yuv440p odd height, converted", AV_PIX_FMT_YUV440P, 320, 181, AVCOL_SPC_FCC, AVCOL_RANGE_JPEG,
     SWS_CS_FCC, 1},
    {"yuv410p, converted", AV_PIX_FMT_YUV410P, 333, 211, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG,
     SWS_CS_ITU709, 0},
    {"yuv422p10 converted", AV_PIX_FMT_YUV422P10LE, 320, 200, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG,
     SWS_CS_ITU709, 0},
    {"bgr24 converted", AV_PIX_FMT_BGR24, 352, 288, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
     SWS_CS_ITU601, 0},
    {"narrower and lower than the panel", AV_PIX_FMT_YUV420P, 48, 30, AVCOL_SPC_BT709,
     AVCOL_RANGE_MPEG, SWS_CS_ITU709, 0},
};

// Lets GoogleTest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const TCase& c, std::ostream* out) {
    *out << c.Name;
}

// Owns one AVFrame for a test's scope and frees it when the test ends, so an early ASSERT return
// does not leak it.
struct TFrame {
    AVFrame* Frame = av_frame_alloc();
    ~TFrame() { av_frame_free(&Frame); }
};

// Random content in every plane; samples of more than 8 bits kept within their depth.
void Fill(AVFrame& frame, std::mt19937& random) {
    // The sample depth comes from the first component only, and every plane is filled with it; the
    // loop stops at the first plane that has no data.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    const int depth = desc->comp[0].depth;
    for (int p = 0; p < 4 && frame.data[p]; ++p) {
        // For chroma planes, the negated shift of the negated height rounds up: height 181 with
        // log2_chroma_h 1 gives -((-181) >> 1) = 91 rows, so the last odd row of chroma is filled
        // too.
        const int rows =
            (p == 1 || p == 2) ? -((-frame.height) >> desc->log2_chroma_h) : frame.height;
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = frame.data[p] + static_cast<ptrdiff_t>(y) * frame.linesize[p];
            if (depth > 8) {
                auto* wide = reinterpret_cast<uint16_t*>(row);
                // Each row is filled across its whole linesize, padding included, and each value
                // is masked to the depth: for depth 10 the mask is 1023.
                for (int x = 0; x < frame.linesize[p] / 2; ++x)
                    wide[x] = static_cast<uint16_t>(random() & ((1u << depth) - 1));
            } else {
                for (int x = 0; x < frame.linesize[p]; ++x) row[x] = static_cast<uint8_t>(random());
            }
        }
    }
}

// The JPEG-range variant is turned into its plain twin because Reference passes the range to
// libswscale separately, through FullRange.
AVPixelFormat Plain(AVPixelFormat format) {
    return format == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUV420P : format;
}

// The cells as the straightforward way gives them: packed RGB48 at full size, then means.
std::vector<float> Reference(const AVFrame& frame, const TCase& c) {
    const int w = frame.width, h = frame.height;
    // The output size equals the input size, so point sampling copies samples one-to-one; only the
    // conversion to 16-bit RGB changes them.
    SwsContext* sws = sws_getContext(w, h, Plain(c.Format), w, h, AV_PIX_FMT_RGB48,
                                     SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    EXPECT_NE(sws, nullptr);
    // The source gets the case's matrix and range, and the output is full range; brightness 0 with
    // contrast and saturation both 1 << 16 (1.0 in 16.16) leave the values unchanged.
    sws_setColorspaceDetails(sws, sws_getCoefficients(c.SwsSpace), c.FullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    std::vector<uint16_t> rgb(static_cast<std::size_t>(w) * h * 3 + 64);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(rgb.data())};
    // Each output row takes w * 6 bytes: three channels of two bytes each.
    int strides[4] = {w * 6};
    sws_scale(sws, frame.data, frame.linesize, 0, h, planes, strides);
    sws_freeContext(sws);
    // Standard sRGB decoding of a 16-bit value to linear light, in double, before it is narrowed
    // to float.
    auto linear = [](uint16_t v) {
        const double x = v / 65535.0;
        return static_cast<float>(x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
    };
    constexpr int W = TPanelLight::Width, H = TPanelLight::Height;
    std::vector<float> cells(W * H * 3);
    for (int py = 0; py < H; ++py) {
        // Integer division splits the rows among the cells. The max keeps each cell at least one
        // row high when the picture is smaller than the panel: with h = 30 and 40 cell rows, cells
        // 0 and 1 both get row 0.
        const int y0 = py * h / H, y1 = std::max((py + 1) * h / H, y0 + 1);
        for (int px = 0; px < W; ++px) {
            const int x0 = px * w / W, x1 = std::max((px + 1) * w / W, x0 + 1);
            float sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += linear(rgb[(static_cast<std::size_t>(y) * w + x) * 3 + k]);
            for (int k = 0; k < 3; ++k)
                cells[(py * W + px) * 3 + k] = sum[k] / static_cast<float>((y1 - y0) * (x1 - x0));
        }
    }
    return cells;
}

class CellLightTable : public ::testing::TestWithParam<TCase> {};

TEST_P(CellLightTable, EqualsFfmpegsConversionToTheBit) {
    const TCase& c = GetParam();
    TFrame frame;
    frame.Frame->format = c.Format;
    frame.Frame->width = c.Width;
    frame.Frame->height = c.Height;
    frame.Frame->colorspace = c.Space;
    frame.Frame->color_range = c.Range;
    ASSERT_EQ(av_frame_get_buffer(frame.Frame, 0), 0);
    // The seed depends only on the picture size, so a failing case gives the same pixels on every
    // run.
    std::mt19937 random(c.Width * 7919 + c.Height);
    TCellLight light;
    auto cells = std::make_unique<TCellLight::TCells>();
    for (int picture = 0; picture < 2; ++picture) {  // the second reuses tables and converter
        Fill(*frame.Frame, random);
        ASSERT_TRUE(light.Measure(*frame.Frame, *cells));
        const std::vector<float> reference = Reference(*frame.Frame, c);
        int differing = 0;
        // Floats are compared with != on purpose: the test demands bit-for-bit equality, not
        // closeness.
        for (std::size_t i = 0; i < reference.size(); ++i) differing += (*cells)[i] != reference[i];
        EXPECT_EQ(differing, 0) << "picture " << picture;
    }
}

// Test names may hold only letters, digits and underscores, so every other character in a case's
// name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Formats, CellLightTable, ::testing::ValuesIn(Cases), [](const auto& info) {
    std::string name = info.param.Name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// The frame has a format but no size or buffer. The 0.5 fill shows that a refused Measure leaves
// the caller's cells as they were.
TEST(CellLight, AnEmptyPictureIsRefusedAndTheCellsKept) {
    TFrame frame;
    frame.Frame->format = AV_PIX_FMT_YUV420P;
    TCellLight light;
    TCellLight::TCells cells{};
    cells.fill(0.5f);
    EXPECT_FALSE(light.Measure(*frame.Frame, cells));
    EXPECT_EQ(cells[0], 0.5f);
}

}  // namespace
}  // namespace torvane
