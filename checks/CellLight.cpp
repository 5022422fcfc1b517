#include "checks/CellLight.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace torvane {
namespace {

constexpr int W = TPanelLight::Width, H = TPanelLight::Height;
constexpr int Group = 4;  // cells summed side by side
static_assert(W % Group == 0);

// 16-bit sRGB values to linear light.
const std::vector<float>& LinearTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (int v = 0; v < 65536; ++v) {
            const double c = v / 65535.0;
            t[v] =
                static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

bool FullRangeFormat(AVPixelFormat format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

// The JPEG formats are the plain ones at full range; libswscale wants them named so.
AVPixelFormat PlainFormat(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            return AV_PIX_FMT_YUV411P;
        default:
            return format;
    }
}

int SwsColourSpace(const AVFrame& frame) {
    switch (frame.colorspace) {
        case AVCOL_SPC_BT709:
            return SWS_CS_ITU709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case AVCOL_SPC_FCC:
            return SWS_CS_FCC;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        default:
            return frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool FullRange(const AVFrame& frame) {
    if (frame.color_range == AVCOL_RANGE_JPEG) return true;
    if (frame.color_range == AVCOL_RANGE_MPEG) return false;
    return FullRangeFormat(static_cast<AVPixelFormat>(frame.format));
}

// The picture rows or columns a panel row or column covers: [first, last), at least one.
void Span(int panelIndex, int panelSize, int pictureSize, int& first, int& last) {
    first = static_cast<int>(static_cast<int64_t>(panelIndex) * pictureSize / panelSize);
    last = static_cast<int>(static_cast<int64_t>(panelIndex + 1) * pictureSize / panelSize);
    last = std::max(last, first + 1);
}

// 8-bit planar YUV whose chroma is shared by at most two rows and four columns, not by more rows
// than columns, the picture made of whole chroma blocks: the formats for which the converter's
// point sampling takes each pixel's own chroma (4:2:0, 4:2:2, 4:4:4, 4:1:1).
bool IsYuv8(const AVFrame& frame) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    if (!desc || desc->nb_components != 3) return false;
    constexpr uint64_t other = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BE |
                               AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                               AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_FLOAT;
    if ((desc->flags & other) || !(desc->flags & AV_PIX_FMT_FLAG_PLANAR)) return false;
    for (int c = 0; c < 3; ++c) {
        const AVComponentDescriptor& comp = desc->comp[c];
        if (comp.plane != c || comp.depth != 8 || comp.step != 1 || comp.shift != 0 ||
            comp.offset != 0)
            return false;
    }
    return desc->log2_chroma_h <= 1 && desc->log2_chroma_h <= desc->log2_chroma_w &&
           desc->log2_chroma_w <= 2 && frame.width % (1 << desc->log2_chroma_w) == 0 &&
           frame.height % (1 << desc->log2_chroma_h) == 0;
}

// libswscale's rounding of a 16.16 value to a 16-bit coefficient.
int64_t RoundToInt16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>((value + (1 << 15)) >> 16, -32768, 32767));
}

}  // namespace

// The converter's steps for 8-bit YUV to 16-bit RGB: luma and chroma widened to 17 bits, each
// channel a sum of a luma and a chroma term in 2^14 units, clipped to 30 bits. The red and blue
// results depend on two values each and are kept as linear light for all pairs.
struct TCellLight::TYuvTables {
    int Space = -1;
    bool Full = false;
    std::array<int64_t, 256> Luma{}, GreenU{}, GreenV{};
    std::vector<float> RedLight, BlueLight;  // [chroma * 256 + luma]

    static int Channel(int64_t sum) {
        return static_cast<int>(std::clamp<int64_t>(sum, 0, (1 << 30) - 1) >> 14);
    }

    void Build(int space, bool full) {
        Space = space;
        Full = full;
        const int* inverse = sws_getCoefficients(space);
        int64_t crv = inverse[0], cbu = inverse[1], cgu = -inverse[2], cgv = -inverse[3];
        int64_t cy = 1 << 16, oy = 0;
        if (!full) {
            cy = cy * 255 / 219;
            oy = 16 << 16;
        } else {
            crv = crv * 224 / 255;
            cbu = cbu * 224 / 255;
            cgu = cgu * 224 / 255;
            cgv = cgv * 224 / 255;
        }
        const int64_t yCoeff = RoundToInt16(cy << 13), yOffset = RoundToInt16(oy << 9);
        const int64_t v2r = RoundToInt16(crv << 13), v2g = RoundToInt16(cgv << 13);
        const int64_t u2g = RoundToInt16(cgu << 13), u2b = RoundToInt16(cbu << 13);
        std::array<int64_t, 256> red{}, blue{};
        for (int i = 0; i < 256; ++i) {
            Luma[i] = (i * 512 - yOffset) * yCoeff + (1 << 13);
            const int64_t chroma = (i - 128) * 512;
            red[i] = chroma * v2r;
            GreenV[i] = chroma * v2g;
            GreenU[i] = chroma * u2g;
            blue[i] = chroma * u2b;
        }
        const std::vector<float>& linear = LinearTable();
        RedLight.resize(65536);
        BlueLight.resize(65536);
        for (int c = 0; c < 256; ++c)
            for (int y = 0; y < 256; ++y) {
                RedLight[c * 256 + y] = linear[Channel(Luma[y] + red[c])];
                BlueLight[c * 256 + y] = linear[Channel(Luma[y] + blue[c])];
            }
    }
};

TCellLight::TCellLight() = default;
TCellLight::~TCellLight() = default;

const TCellLight::TYuvTables& TCellLight::Tables(int space, bool fullRange) {
    if (!Yuv_) Yuv_ = std::make_unique<TYuvTables>();
    if (Yuv_->Space != space || Yuv_->Full != fullRange) Yuv_->Build(space, fullRange);
    return *Yuv_;
}

bool TCellLight::Measure(const AVFrame& frame, TCells& cells) {
    if (frame.width <= 0 || frame.height <= 0) return false;
    if (IsYuv8(frame)) return MeasureYuv8(frame, cells);
    return MeasureConverted(frame, cells);
}

// Sums run cell by cell, rows top down and pixels left to right, in single precision, so that
// every way of reaching the 16-bit values gives the same means.
bool TCellLight::MeasureYuv8(const AVFrame& frame, TCells& cells) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    const int sw = desc->log2_chroma_w, sh = desc->log2_chroma_h;
    const TYuvTables& t = Tables(SwsColourSpace(frame), FullRange(frame));
    const float* linear = LinearTable().data();
    const int width = frame.width, height = frame.height;
    std::array<int, W + 1> x0{}, x1{};
    for (int px = 0; px < W; ++px) Span(px, W, width, x0[px], x1[px]);
    // Groups whose cells are all as wide as each other need no test of each cell's end.
    std::array<bool, W / Group> evenGroups{};
    for (int first = 0; first < W; first += Group) {
        bool even = true;
        for (int c = 1; c < Group; ++c)
            even = even && x1[first + c] - x0[first + c] == x1[first] - x0[first];
        evenGroups[first / Group] = even;
    }
    // What each chroma sample of the current chroma row gives every pixel that shares it: its
    // rows of the red and blue tables and its part of the green sum (a chroma row serves up to
    // two picture rows).
    const int chromaWidth = width >> sw;
    ChromaRed_.resize(chromaWidth);
    ChromaBlue_.resize(chromaWidth);
    ChromaGreen_.resize(chromaWidth);
    int chromaRow = -1;
    std::array<float, W * 3> sums{};
    for (int py = 0; py < H; ++py) {
        int y0 = 0, y1 = 0;
        Span(py, H, height, y0, y1);
        sums.fill(0.0f);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* luma = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
            if ((y >> sh) != chromaRow) {
                chromaRow = y >> sh;
                const uint8_t* u =
                    frame.data[1] + static_cast<ptrdiff_t>(chromaRow) * frame.linesize[1];
                const uint8_t* v =
                    frame.data[2] + static_cast<ptrdiff_t>(chromaRow) * frame.linesize[2];
                for (int j = 0; j < chromaWidth; ++j) {
                    ChromaRed_[j] = t.RedLight.data() + v[j] * 256;
                    ChromaBlue_[j] = t.BlueLight.data() + u[j] * 256;
                    ChromaGreen_[j] = t.GreenU[u[j]] + t.GreenV[v[j]];
                }
            }
            const float* const* red = ChromaRed_.data();
            const float* const* blue = ChromaBlue_.data();
            const int64_t* green = ChromaGreen_.data();
            // Cells a group at a time, so that their sums (each in its own order) run side by
            // side.
            for (int first = 0; first < W; first += Group) {
                float r[Group], g[Group], b[Group];
                int longest = 0;
                for (int c = 0; c < Group; ++c) {
                    r[c] = sums[(first + c) * 3];
                    g[c] = sums[(first + c) * 3 + 1];
                    b[c] = sums[(first + c) * 3 + 2];
                    longest = std::max(longest, x1[first + c] - x0[first + c]);
                }
                const auto add = [&](int c, int x) {
                    const int l = luma[x], j = x >> sw;
                    r[c] += red[j][l];
                    g[c] += linear[TYuvTables::Channel(t.Luma[l] + green[j])];
                    b[c] += blue[j][l];
                };
                if (evenGroups[first / Group]) {
                    for (int k = 0; k < longest; ++k) {
#pragma GCC unroll 4
                        for (int c = 0; c < Group; ++c) add(c, x0[first + c] + k);
                    }
                } else {
                    for (int k = 0; k < longest; ++k) {
#pragma GCC unroll 4
                        for (int c = 0; c < Group; ++c)
                            if (x0[first + c] + k < x1[first + c]) add(c, x0[first + c] + k);
                    }
                }
                for (int c = 0; c < Group; ++c) {
                    sums[(first + c) * 3] = r[c];
                    sums[(first + c) * 3 + 1] = g[c];
                    sums[(first + c) * 3 + 2] = b[c];
                }
            }
        }
        for (int px = 0; px < W; ++px) {
            const float n = static_cast<float>((y1 - y0) * (x1[px] - x0[px]));
            float* cell = &cells[(static_cast<std::size_t>(py) * W + px) * 3];
            for (int c = 0; c < 3; ++c) cell[c] = sums[px * 3 + c] / n;
        }
    }
    return true;
}

bool TCellLight::MeasureConverted(const AVFrame& frame, TCells& cells) {
    const int width = frame.width, height = frame.height;
    const int space = SwsColourSpace(frame), range = FullRange(frame) ? 1 : 0;
    if (!Sws_ || width != SwsWidth_ || height != SwsHeight_ || frame.format != SwsFormat_ ||
        space != SwsSpace_ || range != SwsRange_) {
        Sws_.reset(sws_getContext(
            width, height, PlainFormat(static_cast<AVPixelFormat>(frame.format)), width, height,
            AV_PIX_FMT_RGB48, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (Sws_) {
            sws_setColorspaceDetails(Sws_.get(), sws_getCoefficients(space), range,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        SwsWidth_ = width;
        SwsHeight_ = height;
        SwsFormat_ = frame.format;
        SwsSpace_ = space;
        SwsRange_ = range;
        // Room past the last row for libswscale's wide writes.
        Rgb_.assign(static_cast<std::size_t>(width) * height * 3 + 64, 0);
    }
    if (!Sws_) return false;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(Rgb_.data()), nullptr, nullptr, nullptr};
    int strides[4] = {width * 6, 0, 0, 0};
    sws_scale(Sws_.get(), frame.data, frame.linesize, 0, height, planes, strides);

    const std::vector<float>& linear = LinearTable();
    for (int py = 0; py < H; ++py) {
        int y0 = 0, y1 = 0;
        Span(py, H, height, y0, y1);
        for (int px = 0; px < W; ++px) {
            int x0 = 0, x1 = 0;
            Span(px, W, width, x0, x1);
            float r = 0, g = 0, b = 0;
            for (int y = y0; y < y1; ++y) {
                const uint16_t* p = &Rgb_[(static_cast<std::size_t>(y) * width + x0) * 3];
                for (int x = x0; x < x1; ++x, p += 3) {
                    r += linear[p[0]];
                    g += linear[p[1]];
                    b += linear[p[2]];
                }
            }
            const float n = static_cast<float>((y1 - y0) * (x1 - x0));
            float* cell = &cells[(static_cast<std::size_t>(py) * W + px) * 3];
            cell[0] = r / n;
            cell[1] = g / n;
            cell[2] = b / n;
        }
    }
    return true;
}

}  // namespace torvane
