/*
 * Parses AVI files by hand with positioned reads. Each walk reads 8-byte chunk headers (id, size),
 * then steps to the next chunk, whose start is padded to an even offset. ReadAviStreamHeaders goes
 * from the RIFF 'AVI ' header to the 'hdrl' list and takes the fields of each 'strl' list's
 * 'strh'. CountAviVideoFrames first gathers the 'movi' lists of the first part and of any
 * following 'AVIX' parts, along with an 'idx1' chunk. It then counts the stream's frame chunk ids
 * either in that index or by walking the 'movi' lists.
 */
#include "platform/avi/AviStreamHeaders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/RegularFile.h"

namespace torvane {
namespace {

// Puts the first character in the low byte, the order the bytes have in the file, so
// FourCC("RIFF") equals ReadLE32 of a chunk id reading "RIFF".
constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
           uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}

// Caps how many stream headers one header list yields.
constexpr std::size_t MaxStreams = 100;
// ReadStrh refuses shorter chunks, so every offset it reads lies inside the chunk.
constexpr uint32_t StrhBytes = 48;  // the fields up to and including the sample size

uint32_t ReadLE32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// DataAt is the position just past the 8-byte header, where the chunk's Size bytes begin.
struct TChunk {
    uint32_t Id = 0;
    uint32_t Size = 0;
    uint64_t DataAt = 0;
};

// Reads exactly `size` bytes at `at`; false when the file ends before or cannot be read.
bool ReadAt(int file, uint64_t at, uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::pread(file, bytes, size, static_cast<off_t>(at));
        // A zero return is end of file and a negative one an error, and both fail the read; a
        // short read loops for the remaining bytes.
        if (got <= 0) return false;
        bytes += got;
        at += static_cast<uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Reads the chunk header at `at`; false at the end of the file.
bool ReadChunk(int file, uint64_t at, TChunk& chunk) {
    std::array<uint8_t, 8> bytes{};
    if (!ReadAt(file, at, bytes.data(), bytes.size())) return false;
    // The id is at bytes 0 to 3 and the size at 4 to 7, and the data starts 8 bytes after the
    // header's position.
    chunk = {ReadLE32(bytes.data()), ReadLE32(bytes.data() + 4), at + 8};
    return true;
}

bool ReadWord(int file, uint64_t at, uint32_t& word) {
    std::array<uint8_t, 4> bytes{};
    if (!ReadAt(file, at, bytes.data(), bytes.size())) return false;
    word = ReadLE32(bytes.data());
    return true;
}

// Odd-sized chunks carry one padding byte: a chunk at 100 with Size 5 has its data at 108 and the
// next chunk at 114.
uint64_t NextChunkAt(const TChunk& chunk) {
    return chunk.DataAt + chunk.Size + (chunk.Size & 1);
}

bool ReadStrh(int file, const TChunk& chunk, TAviStreamHeader& header) {
    if (chunk.Size < StrhBytes) return false;
    std::array<uint8_t, StrhBytes> bytes{};
    if (!ReadAt(file, chunk.DataAt, bytes.data(), bytes.size())) return false;
    // Only the needed fields of the stream header are taken, at offsets 0, 20, 24, 28, 32, 36 and
    // 44; the bytes in between are skipped.
    header.Type = ReadLE32(&bytes[0]);
    header.Scale = ReadLE32(&bytes[20]);
    header.Rate = ReadLE32(&bytes[24]);
    header.Start = ReadLE32(&bytes[28]);
    header.Length = ReadLE32(&bytes[32]);
    header.SuggestedBufferSize = ReadLE32(&bytes[36]);
    header.SampleSize = ReadLE32(&bytes[44]);
    return true;
}

// The 'strh' of one 'strl' list, which spans [begin, end).
bool ReadStreamList(int file, uint64_t begin, uint64_t end, TAviStreamHeader& header) {
    TChunk chunk;
    // The walk stops at the first chunk header that does not fit before end or cannot be read.
    for (uint64_t at = begin; at + 8 <= end && ReadChunk(file, at, chunk);
         at = NextChunkAt(chunk)) {
        // The first 'strh' found decides the result; a 'strl' with none yields false.
        if (chunk.Id == FourCC("strh")) return ReadStrh(file, chunk, header);
    }
    return false;
}

void ReadHeaderList(int file, uint64_t begin, uint64_t end,
                    std::vector<TAviStreamHeader>& headers) {
    TChunk chunk;
    uint32_t listType = 0;
    for (uint64_t at = begin; at + 8 <= end && ReadChunk(file, at, chunk);
         at = NextChunkAt(chunk)) {
        // Anything other than a LIST with a readable type word, such as 'avih' or 'JUNK', is
        // passed over.
        if (chunk.Id != FourCC("LIST") || chunk.Size < 4) continue;
        if (!ReadWord(file, chunk.DataAt, listType) || listType != FourCC("strl")) continue;
        TAviStreamHeader header;
        // A 'strl' without a usable 'strh' ends the whole list rather than being skipped, so each
        // header kept still sits at its stream's position in the vector.
        if (!ReadStreamList(file, chunk.DataAt + 4, NextChunkAt(chunk), header)) return;
        headers.push_back(header);
        if (headers.size() >= MaxStreams) return;
    }
}

// Whether a chunk id names a video frame of stream `index`: two decimal digits, then "dc"
// (compressed) or "db" (uncompressed).
bool IsVideoChunk(uint32_t id, int index) {
    // Index 3 gives the digits '0' and '3', so "03dc" and "03db" match; only the last two decimal
    // digits of the index are used.
    const char digits[2] = {char('0' + index / 10 % 10), char('0' + index % 10)};
    const char c0 = char(id & 0xFF), c1 = char(id >> 8 & 0xFF);
    const char c2 = char(id >> 16 & 0xFF), c3 = char(id >> 24 & 0xFF);
    return c0 == digits[0] && c1 == digits[1] && c2 == 'd' && (c3 == 'c' || c3 == 'b');
}

// Counting stops once Count reaches Limit. FileSize lets CountList reject chunks whose data would
// run past the end of the file.
struct TFrameCount {
    int64_t Count = 0;
    int64_t Limit = 0;
    int Index = 0;
    uint64_t FileSize = 0;
    bool Done() const { return Count >= Limit; }
};

// Counts the frame chunks of a 'movi' list (or a 'rec ' list inside it) spanning [begin, end);
// false when the file ends inside it.
bool CountList(int file, uint64_t begin, uint64_t end, TFrameCount& count, int depth) {
    TChunk chunk;
    uint32_t listType = 0;
    for (uint64_t at = begin; at + 8 <= end && !count.Done(); at = NextChunkAt(chunk)) {
        if (!ReadChunk(file, at, chunk)) return false;
        // A chunk that claims more bytes than the file holds ends the count, so frames in a
        // cut-off tail are not counted.
        if (chunk.DataAt + chunk.Size > count.FileSize) return false;  // cut short
        // Nested lists such as 'rec ' are entered down to depth 4, with their type word skipped
        // rather than checked. A LIST whose type cannot be read reaches the id test, which never
        // matches "LIST".
        if (chunk.Id == FourCC("LIST") && depth < 4 && chunk.Size >= 4 &&
            ReadWord(file, chunk.DataAt, listType)) {
            if (!CountList(file, chunk.DataAt + 4, NextChunkAt(chunk), count, depth + 1))
                return false;
        } else if (IsVideoChunk(chunk.Id, count.Index)) {
            ++count.Count;
        }
    }
    return true;
}

// Counts the entries of an 'idx1' chunk that name the stream's frames.
void CountIndex(int file, const TChunk& index, TFrameCount& count) {
    // Index entries are 16 bytes each with the chunk id first, and they are read 256 at a time. A
    // partial last entry is ignored, and a failed read keeps the count reached so far.
    constexpr std::size_t EntryBytes = 16;
    std::array<uint8_t, EntryBytes * 256> bytes{};
    const uint64_t entries = index.Size / EntryBytes;
    for (uint64_t done = 0; done < entries && !count.Done();) {
        const std::size_t batch =
            static_cast<std::size_t>(std::min<uint64_t>(entries - done, bytes.size() / EntryBytes));
        if (!ReadAt(file, index.DataAt + done * EntryBytes, bytes.data(), batch * EntryBytes))
            return;
        for (std::size_t i = 0; i < batch && !count.Done(); ++i)
            if (IsVideoChunk(ReadLE32(&bytes[i * EntryBytes]), count.Index)) ++count.Count;
        done += batch;
    }
}

}  // namespace

int64_t CountAviVideoFrames(int file, int streamIndex, int64_t limit) {
    // fstat supplies the file size that CountList checks each chunk against.
    struct stat info {};
    TChunk riff;
    uint32_t form = 0;
    if (::fstat(file, &info) != 0 || !ReadChunk(file, 0, riff) || riff.Id != FourCC("RIFF") ||
        !ReadWord(file, 8, form) || form != FourCC("AVI ")) {
        return -1;
    }
    // A negative limit is treated as 0, so nothing is counted.
    TFrameCount count{0, std::max<int64_t>(limit, 0), streamIndex,
                      static_cast<uint64_t>(info.st_size)};
    // The parts of the file: the first RIFF 'AVI ' and any RIFF 'AVIX' after it.
    std::vector<TChunk> movies;
    TChunk index;
    bool indexed = false;
    bool extended = false;
    uint64_t partEnd = NextChunkAt(riff);
    TChunk chunk;
    uint32_t listType = 0;
    // The first part's chunks start at offset 12, past "RIFF", its size and the "AVI " form word.
    for (uint64_t at = 12; at + 8 <= partEnd && ReadChunk(file, at, chunk);
         at = NextChunkAt(chunk)) {
        if (chunk.Id == FourCC("LIST") && chunk.Size >= 4 &&
            ReadWord(file, chunk.DataAt, listType) && listType == FourCC("movi")) {
            movies.push_back(chunk);
        } else if (chunk.Id == FourCC("idx1")) {
            // With several 'idx1' chunks the last one found is used.
            index = chunk;
            indexed = true;
        }
    }
    // Extension parts follow the first one, each a RIFF 'AVIX' with a 'movi' list.
    for (uint64_t at = partEnd;
         at + 12 <= count.FileSize && ReadChunk(file, at, chunk) && chunk.Id == FourCC("RIFF") &&
         ReadWord(file, chunk.DataAt, form) && form == FourCC("AVIX");
         at = NextChunkAt(chunk)) {
        // Once any extension part is found, the index is not used, and counting below walks the
        // 'movi' lists instead.
        extended = true;
        TChunk inner;
        for (uint64_t in = chunk.DataAt + 4;
             in + 8 <= NextChunkAt(chunk) && ReadChunk(file, in, inner); in = NextChunkAt(inner)) {
            if (inner.Id == FourCC("LIST") && inner.Size >= 4 &&
                ReadWord(file, inner.DataAt, listType) && listType == FourCC("movi"))
                movies.push_back(inner);
        }
    }
    // The index is used only for a single-part file; otherwise every 'movi' list is walked in file
    // order.
    if (indexed && !extended) {
        CountIndex(file, index, count);
        return count.Count;
    }
    for (const TChunk& movie : movies) {
        // A 'movi' list's data starts with its 4-byte type, skipped here; a cut-short list ends
        // the walk, keeping what was counted.
        if (!CountList(file, movie.DataAt + 4, NextChunkAt(movie), count, 0)) break;
        if (count.Done()) break;
    }
    return count.Count;
}

std::vector<TAviStreamHeader> ReadAviStreamHeaders(const std::string& fileName) {
    std::string error;
    // A file that cannot be opened gives an empty list, the same as an unreadable one; the error
    // text is not used.
    const TFileDescriptor file = OpenRegularFile(fileName, O_RDONLY, error);
    return file ? ReadAviStreamHeaders(file.Get()) : std::vector<TAviStreamHeader>{};
}

std::vector<TAviStreamHeader> ReadAviStreamHeaders(int file) {
    std::vector<TAviStreamHeader> headers;
    TChunk riff;
    uint32_t form = 0;
    if (!ReadChunk(file, 0, riff) || riff.Id != FourCC("RIFF")) return headers;
    if (!ReadWord(file, 8, form) || form != FourCC("AVI ")) return headers;
    const uint64_t end = NextChunkAt(riff);
    TChunk chunk;
    uint32_t listType = 0;
    // The walk stops at the first 'hdrl', at a 'movi' list met before any 'hdrl', or at a LIST
    // whose type cannot be read.
    for (uint64_t at = 12; at + 8 <= end && ReadChunk(file, at, chunk); at = NextChunkAt(chunk)) {
        if (chunk.Id != FourCC("LIST") || chunk.Size < 4) continue;
        if (!ReadWord(file, chunk.DataAt, listType)) break;
        if (listType == FourCC("hdrl")) {
            ReadHeaderList(file, chunk.DataAt + 4, NextChunkAt(chunk), headers);
            break;
        }
        if (listType == FourCC("movi")) break;
    }
    return headers;
}

}  // namespace torvane
