// The AVI decoder for torvane-tool: ".avi" files, and what the frames subcommand prints for each
// committed AVI frame: " picture <W>x<H>x<BitsPerPixel> crc <C> sound <S>", then
// " format <Channels> <SamplesPerSecond> <BitsPerSample>" when the slot carries a wave format.
// <C> is the CRC-32 (zlib) of the picture block after its 40-byte header (colour table, rows) in
// 8 lower-case hex digits; <S> the bytes of the slot's wave block (0 without one). A slot without
// a picture (a frame that could not be decoded) prints "picture 0x0x0 crc 00000000".

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "decoders/DecoderAVI.h"
#include "tools/torvane-tool/ToolDecoders.h"

namespace torvane::tool {
namespace {

std::unique_ptr<TDecoderMovie> MakeAvi(float engineRate) {
    return std::make_unique<TDecoderAVI>(engineRate);
}

std::string PictureDetails(TDecoderMovie& decoder, const TFrameSlot& slot) {
    const TBitmapInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    decoder.GetFrameBits(header, rows, slot);
    int width = 0;
    int height = 0;
    int bits = 0;
    uLong crc = crc32_z(0L, Z_NULL, 0);
    if (header) {
        width = header->Width;
        height = header->Height;
        bits = header->BitCount;
        const std::size_t bytes =
            (bits == 8 ? 1024 : 0) + std::size_t(RowStride(width, bits)) * std::abs(height);
        crc =
            crc32_z(crc, reinterpret_cast<const Bytef*>(header) + sizeof(TBitmapInfoHeader), bytes);
    }
    char text[96];
    std::snprintf(text, sizeof text, " picture %dx%dx%d crc %08lx", width, height, bits,
                  static_cast<unsigned long>(crc));
    return text;
}

std::string SoundDetails(TDecoderMovie& decoder, const TFrameSlot& slot) {
    const TWaveFormatEx* format = nullptr;
    TWaveBlock* block = nullptr;
    decoder.GetSound(format, block, slot);
    std::string text = " sound " + std::to_string(block ? block->Header.BufferLength : 0);
    if (format) {
        text += " format " + std::to_string(format->Channels) + " " +
                std::to_string(format->SamplesPerSec) + " " + std::to_string(format->BitsPerSample);
    }
    return text;
}

std::string AviDetails(TDecoderMovie& decoder, const TFrameSlot& slot) {
    return PictureDetails(decoder, slot) + SoundDetails(decoder, slot);
}

const TDecoderKindRegistration registration({rkAVI, &MakeAvi, &AviDetails});

}  // namespace
}  // namespace torvane::tool
