#pragma once
// TLogTail: follows the end of a log file for a window that shows it. The first look at a file
// gives its last part (at most TailBytes, from the start of a line), so that a log of hundreds of
// megabytes is never read whole; later looks give what was appended since. A file that was
// replaced, cut shorter, or grew by more than TailBytes between two looks starts over with its
// last part. Looking never blocks: a path that is not a regular file is refused with an error.
//
// Threads: one thread at a time (the window thread); no lock. Owns no open file between looks.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace torvane {

// The default size of the part shown: some thousands of records.
constexpr size_t DefaultLogTailBytes = 256 * 1024;

class TLogTail {
  public:
    explicit TLogTail(size_t tailBytes = DefaultLogTailBytes) : TailBytes_(tailBytes) {}

    struct TLook {
        bool Restart = false;  // the shown text is to be replaced by Text, not extended by it
        std::string Text;      // the bytes read, as they are in the file
        std::string Error;     // why the file cannot be shown ("" when it can, or does not exist)
    };

    // Looks at the file at path (a different path than last time starts over).
    TLook Look(const std::string& path);

  private:
    TLook& NothingShown(TLook& look);  // the file shows nothing now: what was shown goes

    size_t TailBytes_;
    std::string Path_;
    dev_t Device_ = 0;
    ino_t Inode_ = 0;
    int64_t Offset_ = 0;  // bytes of the file up to which the text was given
    bool Shown_ = false;  // text of the file at Path_ was given since the last start-over
};

}  // namespace torvane
