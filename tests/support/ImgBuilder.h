#pragma once
// Builds IMG movie files for tests: blocks of frames of chunks, with raw bytes and overridden
// header fields for malformed files. TTempFile puts the bytes into a file that lives as long as
// the object.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvane::test {

using TBytes = std::vector<uint8_t>;

// Run codes painting count pixels of a colour code: the one-byte form for 1..3 pixels, the
// two-byte form otherwise (split into pieces of at most 255).
TBytes RunCodes(uint8_t colour, int count);

struct TImgChunk {
    uint16_t Start = 0;
    TBytes Codes;
};

// The bytes of one chunk; length overrides the length field (for malformed chunks).
TBytes ChunkBytes(uint8_t endByte, uint16_t start, const TBytes& codes,
                  std::optional<uint16_t> length = std::nullopt);

class TImgBuilder {
  public:
    // Starts a new block; frames and raw bytes go into the newest block.
    TImgBuilder& Block();
    // A frame of the given chunks: the last carries the hold count, the others end byte 0.
    TImgBuilder& Frame(uint8_t hold, const std::vector<TImgChunk>& chunks);
    TImgBuilder& Frame(uint8_t hold, uint16_t start, const TBytes& codes);
    TImgBuilder& Raw(const TBytes& bytes);
    // Overrides the block count byte (default: the number of blocks).
    TImgBuilder& CountByte(uint8_t count);
    // Overrides the size field of a block, 1-based (default: its data's size).
    TImgBuilder& SizeField(int block, uint16_t size);
    // Bytes after the last block.
    TImgBuilder& Tail(const TBytes& bytes);

    TBytes Bytes() const;
    int BlockSize(int block) const { return static_cast<int>(Blocks_.at(block - 1).size()); }

  private:
    std::vector<TBytes> Blocks_;
    std::vector<std::optional<uint16_t>> SizeFields_;
    std::optional<uint8_t> CountByte_;
    TBytes Tail_;
};

// A temporary file holding the given bytes; removed at destruction.
class TTempFile {
  public:
    explicit TTempFile(const TBytes& bytes, const std::string& suffix = ".img");
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    const std::string& Path() const { return Path_; }
    void Write(const TBytes& bytes) const;

  private:
    std::string Path_;
};

}  // namespace torvane::test
