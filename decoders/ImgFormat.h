#pragma once
// The IMG movie format, the panel's own: its layout and limits, for the decoder that plays it,
// the encoder that writes it and the generators' strict checker.
//
// File: one byte of block count (1..255), then per block a 2-byte little-endian size (at most
// 65535) and that many bytes of data. A block holds whole frames; a frame is up to 255 chunks; a
// chunk is an end byte (0: another chunk follows; else the frame's hold count in engine ticks), a
// 2-byte start pixel (row x 64 + column, top row 0), a 2-byte length L and L bytes of run codes.
// A run code's top two bits give the count (00/01/10: one to three pixels; 11: the count is the
// next byte, 0..255) and its low six bits the panel colour code (common/Panel.h). Runs continue
// from column 63 into the next row. All 2-byte fields are little-endian.
//
// Plain constants; any thread.

#include <cstdint>

namespace torvane::img {

constexpr int BlockCountBytes = 1;  // the file's first field
constexpr int MaxBlocks = 255;      // what the block count can say
constexpr int BlockSizeBytes = 2;   // the field before each block's data
constexpr int MaxBlockBytes = 65535;

constexpr int MaxChunks = 255;  // chunks in one frame
// A chunk's header: the end byte, the start pixel and the length of its run codes.
constexpr int ChunkEndAt = 0;
constexpr int ChunkStartAt = 1;
constexpr int ChunkLengthAt = 3;
constexpr int ChunkHeaderBytes = 5;
constexpr uint8_t MoreChunks = 0;  // an end byte that says another chunk of the frame follows
constexpr int MaxHold = 255;       // the largest hold count, in engine ticks

// Run codes.
constexpr int ShortRunLimit = 3;   // pixels one code of one byte paints at most
constexpr int LongRunLimit = 255;  // pixels one code of two bytes paints at most
constexpr uint8_t LongRun = 0xC0;  // count bits 11: the count is in the next byte
constexpr uint8_t RunColourMask = 0x3F;
constexpr int RunCountShift = 6;

// The colour code of a run code.
constexpr uint8_t RunColour(uint8_t code) {
    return code & RunColourMask;
}
// True when the count follows in the next byte.
constexpr bool IsLongRun(uint8_t code) {
    return (code & LongRun) == LongRun;
}
// The pixels of a one-byte code (1..3).
constexpr int ShortRunCount(uint8_t code) {
    return (code >> RunCountShift) + 1;
}
// The one-byte code of a run of 1..3 pixels, and the first byte of a longer run.
constexpr uint8_t ShortRunCode(int count, uint8_t colour) {
    return static_cast<uint8_t>((count - 1) << RunCountShift | (colour & RunColourMask));
}
constexpr uint8_t LongRunCode(uint8_t colour) {
    return static_cast<uint8_t>(LongRun | (colour & RunColourMask));
}

}  // namespace torvane::img
