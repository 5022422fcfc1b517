/*
 * Assembles IMG file bytes. TImgBuilder collects frames and raw bytes into blocks, each with an
 * optional override for its size field. Bytes writes the count byte, then each block's
 * little-endian two-byte size followed by its data, then the tail. RunCodes and ChunkBytes encode
 * the runs and chunk headers that frames are made of. TTempFile writes bytes to a uniquely named
 * temporary file and deletes it at destruction.
 */
#include "tests/support/ImgBuilder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace torvane::test {

// The colour is cut to 6 bits. The top two bits select the form: 0xC0 for a count byte, or count -
// 1 for 1..3 pixels. For example, 258 pixels of code 5 give 0xC5 255, then 0x85 for the last 3. A
// count of 0 or less gives no codes.
TBytes RunCodes(uint8_t colour, int count) {
    TBytes codes;
    const uint8_t code = colour & 0x3F;
    while (count > 3) {
        const int piece = count > 255 ? 255 : count;
        codes.push_back(static_cast<uint8_t>(0xC0 | code));
        codes.push_back(static_cast<uint8_t>(piece));
        count -= piece;
    }
    if (count > 0) codes.push_back(static_cast<uint8_t>(((count - 1) << 6) | code));
    return codes;
}

TBytes ChunkBytes(uint8_t endByte, uint16_t start, const TBytes& codes,
                  std::optional<uint16_t> length) {
    // The five-byte header is end byte, little-endian start, little-endian length, then the codes.
    // The default length is cut to 16 bits.
    const uint16_t field = length.value_or(static_cast<uint16_t>(codes.size()));
    TBytes bytes = {endByte, static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
                    static_cast<uint8_t>(field), static_cast<uint8_t>(field >> 8)};
    bytes.insert(bytes.end(), codes.begin(), codes.end());
    return bytes;
}

TImgBuilder& TImgBuilder::Block() {
    Blocks_.emplace_back();
    SizeFields_.emplace_back();
    return *this;
}

TImgBuilder& TImgBuilder::Frame(uint8_t hold, const std::vector<TImgChunk>& chunks) {
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // Only the last chunk carries the hold count. An empty chunk list adds nothing.
        const uint8_t endByte = i + 1 == chunks.size() ? hold : 0;
        Raw(ChunkBytes(endByte, chunks[i].Start, chunks[i].Codes));
    }
    return *this;
}

TImgBuilder& TImgBuilder::Frame(uint8_t hold, uint16_t start, const TBytes& codes) {
    return Frame(hold, {TImgChunk{start, codes}});
}

TImgBuilder& TImgBuilder::Raw(const TBytes& bytes) {
    // Raw before any Block opens the first block, so a builder never given Block writes a
    // one-block file.
    if (Blocks_.empty()) Block();
    Blocks_.back().insert(Blocks_.back().end(), bytes.begin(), bytes.end());
    return *this;
}

TImgBuilder& TImgBuilder::CountByte(uint8_t count) {
    CountByte_ = count;
    return *this;
}

TImgBuilder& TImgBuilder::SizeField(int block, uint16_t size) {
    // at throws for a block number not yet started.
    SizeFields_.at(block - 1) = size;
    return *this;
}

TImgBuilder& TImgBuilder::Tail(const TBytes& bytes) {
    Tail_.insert(Tail_.end(), bytes.begin(), bytes.end());
    return *this;
}

TBytes TImgBuilder::Bytes() const {
    // Defaults are cut to their field widths: the block count to 8 bits and each size to 16 bits.
    TBytes file = {CountByte_.value_or(static_cast<uint8_t>(Blocks_.size()))};
    for (std::size_t i = 0; i < Blocks_.size(); ++i) {
        const uint16_t size = SizeFields_[i].value_or(static_cast<uint16_t>(Blocks_[i].size()));
        file.push_back(static_cast<uint8_t>(size));
        file.push_back(static_cast<uint8_t>(size >> 8));
        file.insert(file.end(), Blocks_[i].begin(), Blocks_[i].end());
    }
    file.insert(file.end(), Tail_.begin(), Tail_.end());
    return file;
}

TTempFile::TTempFile(const TBytes& bytes, const std::string& suffix) {
    std::string name =
        (std::filesystem::temp_directory_path() / ("torvane-test-XXXXXX" + suffix)).string();
    // mkstemps fills in the six Xs before the suffix and creates the file. It is closed at once
    // and written through ofstream.
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    ::close(fd);
    Path_ = name;
    Write(bytes);
}

TTempFile::~TTempFile() {
    std::remove(Path_.c_str());
}

void TTempFile::Write(const TBytes& bytes) const {
    std::ofstream out(Path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + Path_);
}

}  // namespace torvane::test
