#pragma once
// The stream headers ('strh') of an AVI file, read straight from its header list. FFmpeg keeps
// some of their fields to itself (the suggested buffer size), so the AVI source reads them here.
// Any thread; no state.

#include <cstdint>
#include <string>
#include <vector>

namespace torvane {

struct TAviStreamHeader {
    uint32_t Type = 0;  // four-character code, 'vids' or 'auds' in file order
    uint32_t Scale = 0;
    uint32_t Rate = 0;
    uint32_t Start = 0;
    uint32_t Length = 0;
    uint32_t SuggestedBufferSize = 0;
    uint32_t SampleSize = 0;
};

// The stream headers in stream order; empty when the file is not a readable AVI file. Stops at
// the first malformed chunk and returns what it read so far.
std::vector<TAviStreamHeader> ReadAviStreamHeaders(const std::string& fileName);
// The same from an open descriptor, read by position (the descriptor's offset is left alone).
std::vector<TAviStreamHeader> ReadAviStreamHeaders(int file);

// The number of video frames the file really holds for stream `streamIndex` (its chunks "NNdc"
// and "NNdb"), counted no further than `limit`: from the index ('idx1') when the file has one and
// no extension parts ('AVIX'), otherwise by walking the data chunk by chunk up to the first
// chunk the file cuts short. Header fields that claim more frames are not trusted. -1 when the
// file is not a readable AVI file. The descriptor's offset is left alone.
int64_t CountAviVideoFrames(int file, int streamIndex, int64_t limit);

}  // namespace torvane
