#pragma once
// An open AVI file: finds its first stream of a type. Opening reads the file's headers through
// FFmpeg's AVI reader (never another container; the named regular file only, see TAviInput) and
// its stream headers.
//
// Threads: one thread at a time (the decoder's movie-state operations).
// Ownership: the streams GetStream makes belong to the caller and outlive the file if need be.

#include <memory>
#include <string>
#include <vector>

#include "platform/avi/AvHandles.h"
#include "platform/avi/AviInput.h"
#include "platform/avi/AviStream.h"
#include "platform/avi/AviStreamHeaders.h"

namespace torvane {

class TAviFile {
  public:
    // Opens the file; 0 or a negative AVERROR (AVERROR(ENOENT) for a missing file,
    // AVERROR_INVALIDDATA for one that is not an AVI file).
    static int Open(const std::string& fileName, std::unique_ptr<TAviFile>& file);

    // The file's first stream of the type; 0, or AVERROR_STREAM_NOT_FOUND when there is none, or
    // another negative AVERROR when it cannot be read (an audio stream whose codec is unknown, a
    // video stream without a picture size).
    int GetStream(TAviStreamType type, std::unique_ptr<TAviStream>& stream) const;

    // Closes the file. Always 0.
    int Release();

  private:
    TAviFile() = default;
    int MakeVideoStream(int index, std::unique_ptr<TAviStream>& stream) const;
    int MakeAudioStream(int index, std::unique_ptr<TAviStream>& stream) const;
    const TAviStreamHeader* HeaderOf(int index) const;

    std::string FileName_;
    std::unique_ptr<TAviInput> Input_;
    std::vector<TAviStreamHeader> Headers_;
};

}  // namespace torvane
