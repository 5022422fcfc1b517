#include "logs/LogTail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/RegularFile.h"

namespace torvane {
namespace {

// Reads up to count bytes at offset; fewer when the file ends first. Empty on a read error.
std::string ReadAt(int fd, int64_t offset, size_t count, std::string& error) {
    std::string text(count, '\0');
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, text.data() + done, count - done,
                                  static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            return {};
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    text.resize(done);
    return text;
}

// Drops a first line cut in the middle: the tail starts after the first line end, unless it has
// none at all.
void StartAtLine(std::string& text) {
    const auto end = text.find('\n');
    if (end != std::string::npos && end + 1 < text.size()) text.erase(0, end + 1);
}

}  // namespace

TLogTail::TLook TLogTail::Look(const std::string& path) {
    if (path != Path_) {
        Path_ = path;
        Shown_ = false;
    }
    TLook look;
    struct stat info {};
    TFileDescriptor file;
    // A day's log that does not exist yet is nothing to complain about.
    if (::stat(path.c_str(), &info) == 0 || errno != ENOENT) {
        file = OpenRegularFile(path, O_RDONLY, look.Error);
        if (file && ::fstat(file.Get(), &info) != 0) look.Error = std::strerror(errno);
    }
    if (!file || !look.Error.empty()) return NothingShown(look);

    const int64_t size = info.st_size;
    const auto tail = static_cast<int64_t>(TailBytes_);
    const bool follows = Shown_ && info.st_dev == Device_ && info.st_ino == Inode_ &&
                         size >= Offset_ && size - Offset_ <= tail;
    const int64_t from = follows ? Offset_ : std::max<int64_t>(0, size - tail);
    look.Restart = !follows;
    look.Text = ReadAt(file.Get(), from, static_cast<size_t>(size - from), look.Error);
    if (!look.Error.empty()) return NothingShown(look);
    Offset_ = from + static_cast<int64_t>(look.Text.size());
    if (!follows && from > 0) StartAtLine(look.Text);
    Device_ = info.st_dev;
    Inode_ = info.st_ino;
    Shown_ = true;
    return look;
}

TLogTail::TLook& TLogTail::NothingShown(TLook& look) {
    look.Restart = Shown_;
    look.Text.clear();
    Shown_ = false;
    return look;
}

}  // namespace torvane
