#pragma once
// One stream of an AVI file, read packet by packet through FFmpeg's AVI reader; the file's other
// streams are skipped without being read. Each user of a stream (the frame source, the audio
// reader) has a demuxer of its own, so that each reads at its own pace.
//
// Only FFmpeg's AVI reader is used and only the named regular file is read (TAviInput), whatever
// the file contains: a file that names other files or addresses is not followed.
//
// Threads: one thread at a time (the decoder's movie-state operations).

#include <string>

#include <memory>

#include "platform/avi/AvHandles.h"
#include "platform/avi/AviInput.h"

namespace torvane {

class TAviDemuxer {
  public:
    // Opens the file for its stream `streamIndex`. 0 or a negative AVERROR.
    int Open(const std::string& fileName, int streamIndex);
    AVStream* Stream() const { return Input_ ? Input_->Context()->streams[Index_] : nullptr; }

    // The next packet of the stream: 0, AVERROR_EOF at the end, or another negative AVERROR.
    int ReadPacket(AVPacket* packet);
    // Goes back to the key frame at or before timestamp (in the stream's time base); when the
    // file cannot seek there, reopens it at its beginning. 0 or a negative AVERROR.
    int SeekBack(int64_t timestamp);
    // Opens the file again, at its beginning. 0 or a negative AVERROR.
    int Reopen() { return Open(FileName_, Index_); }

  private:
    std::string FileName_;
    int Index_ = 0;
    std::unique_ptr<TAviInput> Input_;
};

}  // namespace torvane
