#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvane {

const char* const NotRegularFileText = "not a regular file";

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept {
    if (this != &other) {
        Reset();
        Fd_ = other.Release();
    }
    return *this;
}

int TFileDescriptor::Release() {
    const int fd = Fd_;
    Fd_ = -1;
    return fd;
}

int TFileDescriptor::Reset() {
    if (Fd_ < 0) return 0;
    const int result = ::close(Release());
    return result == 0 ? 0 : errno;
}

TFileDescriptor OpenRegularFile(const std::string& path, int flags, std::string& error) {
    error.clear();
    // A FIFO opened for writing without a reader fails with ENXIO, which says nothing useful:
    // name what is wrong before opening.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = NotRegularFileText;
        return {};
    }
    TFileDescriptor file(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (!file) {
        error = std::strerror(errno);
        return {};
    }
    // The name may have been replaced between the look and the open.
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = NotRegularFileText;
        return {};
    }
    const int status = ::fcntl(file.Get(), F_GETFL);
    if (status >= 0) ::fcntl(file.Get(), F_SETFL, status & ~O_NONBLOCK);
    return file;
}

}  // namespace torvane
