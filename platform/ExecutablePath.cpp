/*
 * Returns the test override when one is set. Otherwise it returns the folder of the /proc/self/exe
 * link, read once on the first such call and cached.
 */
#include "platform/ExecutablePath.h"

#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/PathParts.h"

namespace torvane {
namespace {

std::mutex FolderLock;
std::string Override;  // guarded by FolderLock

std::string RealFolder() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no NUL and truncates silently. A length that fills the buffer may therefore be
    // cut off, and is treated as a failure, giving an empty folder.
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return {};
    return std::string(FolderPart({buffer.data(), static_cast<size_t>(length)}));
}

}  // namespace

std::string ExecutableFolder() {
    {
        std::lock_guard lock(FolderLock);
        if (!Override.empty()) return Override;
    }
    // The function-local static is initialised once under the language's thread-safe rule. A later
    // override still wins, because it is checked first.
    static const std::string real = RealFolder();
    return real;
}

void SetExecutableFolder(std::string folder) {
    std::lock_guard lock(FolderLock);
    Override = std::move(folder);
}

}  // namespace torvane
