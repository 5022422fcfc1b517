/*
 * Wraps a regular file in a stdio stream and reads it through its own buffer. Fill refills the
 * buffer, and Peek looks at the next byte, turning Ctrl-Z into the end. ReadLine scans the buffer
 * for a line end and appends across refills until it finds one.
 */
#include "sequence/ListFileReader.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "common/IOError.h"
#include "platform/RegularFile.h"

namespace torvane {
namespace {

constexpr size_t BufferSize = 16384;
constexpr char EndOfFile = 26;  // Ctrl-Z

}  // namespace

TListFileReader::TListFileReader(const std::string& fileName) : FileName_(fileName) {
    // A FIFO or device named like a list is never opened: it could block or never end.
    std::string error;
    // The error text is not kept: on failure File_ stays empty and IsOpen reports false.
    TFileDescriptor file = OpenRegularFile(fileName, O_RDONLY, error);
    if (!file) return;
    File_.reset(::fdopen(file.Get(), "rb"));
    if (!File_) return;
    file.Release();  // the stream owns it now
    Buffer_.resize(BufferSize);
}

bool TListFileReader::Fill() {
    if (Ended_ || !File_) return false;
    Position_ = 0;
    Filled_ = std::fread(Buffer_.data(), 1, Buffer_.size(), File_.get());
    if (Filled_ > 0) return true;
    // A zero-byte read is either the end or a failure; only ferror tells them apart, and a failure
    // throws with the file's name.
    if (std::ferror(File_.get())) throw TIOError("reading", FileName_, errno);
    Ended_ = true;
    return false;
}

int TListFileReader::Peek() {
    if (Position_ == Filled_ && !Fill()) return -1;
    const char c = Buffer_[Position_];
    // Ctrl-Z is not consumed, and Ended_ stops further filling, so every later call reports the
    // end too.
    if (c == EndOfFile) {
        Ended_ = true;
        return -1;
    }
    return static_cast<unsigned char>(c);
}

bool TListFileReader::ReadLine(std::string& line) {
    line.clear();
    // A file ending right after a line end yields no further empty line.
    if (Peek() < 0) return false;
    for (;;) {
        const char* begin = Buffer_.data() + Position_;
        const size_t available = Filled_ - Position_;
        const char* stop = nullptr;
        for (size_t i = 0; i < available; ++i) {
            if (begin[i] == '\r' || begin[i] == '\n' || begin[i] == EndOfFile) {
                stop = begin + i;
                break;
            }
        }
        if (!stop) {
            line.append(begin, available);
            Position_ = Filled_;
            // A last line with no line end before the end of the file is still returned.
            if (Peek() < 0) return true;
            continue;
        }
        line.append(begin, static_cast<size_t>(stop - begin));
        Position_ += static_cast<size_t>(stop - begin);
        if (*stop == EndOfFile) {
            Ended_ = true;
            return true;
        }
        ++Position_;  // the CR or LF
        // CR LF is one line end. Peek may refill the buffer, and then Position_ steps over the LF
        // at the start of the new buffer.
        if (*stop == '\r' && Peek() == '\n') ++Position_;
        return true;
    }
}

}  // namespace torvane
