/*
 * Writes a file under a fresh hidden name in the target's folder and renames it onto the target
 * only after fsync, removing the temporary file on every failure. The constructor creates the
 * file, Write appends through its descriptor, and Commit or the destructor ends its life. A
 * non-empty Path_ marks a temporary file still to unlink.
 */
#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/PartFileName.h"

namespace torvane {
namespace {

// Moves from to target; without replace it fails with EEXIST when target exists.
int MoveInPlace(const std::string& from, const std::string& target, bool replace) {
    if (replace) return ::rename(from.c_str(), target.c_str());
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS mean the kernel or file system lacks RENAME_NOREPLACE; any other error,
    // EEXIST included, is returned as is.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the no-replace rename: a hard link also refuses to overwrite.
    if (::link(from.c_str(), target.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

std::string TReplacingFile::FolderOf(const std::string& target) {
    const std::string folder = std::filesystem::path(target).parent_path().string();
    // A bare name such as "a.mp4" has an empty parent path.
    return folder.empty() ? "." : folder;
}

TReplacingFile::TReplacingFile(const std::string& target) : Target_(target) {
    const std::string fileName = std::filesystem::path(target).filename().string();
    const std::string folder = FolderOf(target);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".part-%08x", static_cast<unsigned>(random()));
        const std::string path = folder + "/" + PartFileName(fileName, suffix);
        Descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Descriptor_ >= 0) {
            Path_ = path;
            return;
        }
        // O_EXCL refuses existing names, so only a collision is retried with a new random suffix;
        // after 100 collisions Error_ holds EEXIST.
        if (errno != EEXIST) break;
    }
    Error_ = errno;
}

TReplacingFile::~TReplacingFile() {
    Remove();
}

void TReplacingFile::Remove() {
    if (Descriptor_ >= 0) ::close(Descriptor_);
    Descriptor_ = -1;
    if (!Path_.empty()) ::unlink(Path_.c_str());
    Path_.clear();
}

int TReplacingFile::Write(const void* bytes, std::size_t count) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(Descriptor_, at, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A write that returns 0 would loop forever, so it ends as EIO.
        if (n == 0) return EIO;
        at += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

int TReplacingFile::Commit(bool replace, const std::atomic<bool>* cancel) {
    int error = 0;
    // The first failure is the one returned; the close still runs after a failed fsync so the
    // descriptor is not left open.
    if (::fsync(Descriptor_) != 0) error = errno;
    const int closed = ::close(Descriptor_);
    Descriptor_ = -1;
    if (closed != 0 && error == 0) error = errno;
    if (error == 0 && cancel && cancel->load(std::memory_order_relaxed)) error = ECANCELED;
    if (error == 0 && MoveInPlace(Path_, Target_, replace) != 0) error = errno;
    if (error == 0)
        Path_.clear();  // in place: nothing to remove
    else
        Remove();
    return error;
}

}  // namespace torvane
