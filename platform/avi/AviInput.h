#pragma once
// An AVI file opened for FFmpeg's AVI reader by its path alone: the file is opened as a regular
// file (platform/RegularFile.h) and FFmpeg reads it through our descriptor, so a name is never
// taken for an address or a protocol ("2024-05-01T12:30:00.avi", "file:ok.avi" are plain names)
// and the reader may open nothing else on the file's behalf.
//
// Threads: one thread at a time. Ownership: the input owns the descriptor, FFmpeg's I/O context
// and the format context; Context() stays valid until destruction.

#include <memory>
#include <string>

#include "platform/RegularFile.h"
#include "platform/avi/AvHandles.h"

namespace torvane {

class TAviInput {
  public:
    // Opens the file and reads its headers and index with the AVI reader. 0 or a negative
    // AVERROR: AVERROR(ENOENT) for a missing file, AVERROR(EINVAL) for one that is not a regular
    // file (a named pipe, a device), AVERROR_INVALIDDATA for one that is not an AVI file.
    static int Open(const std::string& path, std::unique_ptr<TAviInput>& input);
    ~TAviInput();
    TAviInput(const TAviInput&) = delete;
    TAviInput& operator=(const TAviInput&) = delete;

    AVFormatContext* Context() const { return Context_; }
    // The open descriptor, for reading what FFmpeg does not tell (the stream headers).
    int Descriptor() const { return File_.Get(); }

  private:
    TAviInput() = default;
    static int Read(void* self, uint8_t* buffer, int size);
    static int64_t Seek(void* self, int64_t offset, int whence);

    TFileDescriptor File_;  // closed after the contexts that read it
    AVIOContext* Io_ = nullptr;
    AVFormatContext* Context_ = nullptr;
};

}  // namespace torvane
