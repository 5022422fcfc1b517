/*
 * Parses an IMG movie byte by byte and stops at the first malformed field, recording where it was
 * found. The file is a block count, then blocks, each holding a 16-bit little-endian size and
 * whole frames. A frame is a sequence of chunks, each with an end byte, a start pixel and a length
 * of run bytes. One picture buffer persists across all frames and blocks, because later frames
 * only repaint the pixels they change. Each completed frame is copied into the report along with
 * its end byte as its hold.
 */
#include "tools/generators/ImgChecker.h"

#include <array>
#include <cstddef>
#include <numeric>
#include <string>

#include "decoders/ImgFormat.h"

namespace torvane::gen {

namespace {

// Little-endian 16-bit read. The caller has already checked that at + 1 is inside b.
size_t Read16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

std::string Where(size_t block, size_t offset) {
    return "block " + std::to_string(block) + " offset " + std::to_string(offset) + ": ";
}

// Decodes the frames of one block into picture (one byte per pixel; 0xFF = never painted).
// Returns an error text, or empty when the block is well formed.
std::string DecodeBlock(const std::vector<uint8_t>& data, size_t block,
                        std::array<uint8_t, kPanelPixels>& picture, TImgReport& report) {
    size_t at = 0;
    int frames = 0;
    while (at < data.size()) {
        uint8_t end = 0;
        // Chunks are read while the previous end byte equals img::MoreChunks, up to img::MaxChunks
        // chunks per frame. end starts at 0 each time this loop begins.
        for (int chunk = 0; chunk < img::MaxChunks && end == img::MoreChunks; ++chunk) {
            if (at + img::ChunkHeaderBytes > data.size())
                return Where(block, at) + "chunk header past the block";
            end = data[at + img::ChunkEndAt];
            // Each chunk starts painting at its own pixel index, so chunks can skip unchanged
            // stretches.
            size_t pixel = Read16(data, at + img::ChunkStartAt);
            const size_t length = Read16(data, at + img::ChunkLengthAt);
            const size_t runsAt = at + img::ChunkHeaderBytes;
            if (runsAt + length > data.size()) return Where(block, at) + "runs past the block";
            for (size_t r = runsAt; r < runsAt + length;) {
                const uint8_t c = data[r];
                size_t count = static_cast<size_t>(img::ShortRunCount(c));
                if (img::IsLongRun(c)) {
                    // A long run takes its count from the next byte, which must still lie inside
                    // this chunk's run bytes.
                    if (r + 1 >= runsAt + length) return Where(block, r) + "count byte missing";
                    count = data[r + 1];
                    r += 2;
                } else {
                    r += 1;
                }
                // Checked before painting, so picture is never written past its last index.
                if (pixel + count > kPanelPixels) return Where(block, r) + "run past pixel 2559";
                for (size_t k = 0; k < count; ++k) picture[pixel++] = img::RunColour(c);
            }
            at = runsAt + length;
        }
        if (end == img::MoreChunks)
            return Where(block, at) + "frame of 255 chunks without an end byte";
        TPanelPicture frame;
        for (int i = 0; i < kPanelPixels; ++i) {
            // picture is never reset between frames, so only frames decoded before every pixel has
            // been painted can fail this check.
            if (picture[i] == 0xFF) return Where(block, at) + "first frame leaves pixels unpainted";
            frame.Set(i % kPanelColumns, i / kPanelColumns, picture[i]);
        }
        report.Frames.push_back(frame);
        // The end byte that closed the frame is its hold.
        report.Holds.push_back(end);
        ++frames;
    }
    report.BlockFrames.push_back(frames);
    return frames ? "" : Where(block, 0) + "no frame";
}

}  // namespace

// Sum of all holds in ticks. For example, holds 5, 5 and 10 give 20.
int TImgReport::Ticks() const {
    return std::accumulate(Holds.begin(), Holds.end(), 0);
}

TImgReport TImgChecker::Check(const std::vector<uint8_t>& file) {
    TImgReport report;
    auto fail = [&](std::string text) {
        report.Error = std::move(text);
        return report;
    };
    if (file.empty() || file[0] == 0) return fail("block count missing or 0");
    std::array<uint8_t, kPanelPixels> picture;
    // 0xFF marks a pixel not yet painted, as DecodeBlock expects.
    picture.fill(0xFF);
    size_t at = img::BlockCountBytes;
    // Block numbers in messages count from 1, and each block's offset is the position of its size
    // field in the file.
    for (size_t block = 1; block <= file[0]; ++block) {
        if (at + img::BlockSizeBytes > file.size())
            return fail(Where(block, at) + "size field missing");
        const size_t size = Read16(file, at);
        if (size == 0) return fail(Where(block, at) + "empty block");
        const size_t dataAt = at + img::BlockSizeBytes;
        if (dataAt + size > file.size()) return fail(Where(block, at) + "file ends in the block");
        // Each block's data is copied out on its own, so DecodeBlock's bounds checks stop at the
        // block's end rather than the file's.
        const std::vector<uint8_t> data(file.begin() + static_cast<std::ptrdiff_t>(dataAt),
                                        file.begin() + static_cast<std::ptrdiff_t>(dataAt + size));
        report.BlockSizes.push_back(size);
        if (std::string error = DecodeBlock(data, block, picture, report); !error.empty())
            return fail(error);
        at = dataAt + size;
    }
    // Every byte must belong to a declared block.
    if (at != file.size()) return fail("bytes after the last block");
    report.Ok = true;
    return report;
}

}  // namespace torvane::gen
