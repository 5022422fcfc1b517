/*
 * Judges and writes the files a check produces for other programs. OutputRefusal judges a target
 * by stat alone, refusing anything but a regular file and any file that is also one of the inputs.
 * WriteOutputFile asks it again just before writing and hands the bytes to a replacing file that
 * is committed only after a full write.
 */
#include "checks/CheckOutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/ReplacingFile.h"

namespace torvane {

std::optional<std::string> OutputRefusal(const std::string& target,
                                         const std::vector<std::string>& inputs) {
    if (target == "-") return std::nullopt;
    struct stat out {};
    // Any stat failure, not only a missing file, lets the target through.
    if (::stat(target.c_str(), &out) != 0) return std::nullopt;  // a new file
    if (!S_ISREG(out.st_mode)) return target + " is not a regular file";
    for (const std::string& input : inputs) {
        struct stat in {};
        // An input that cannot be stat'd is passed over rather than refused.
        if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return target + " is one of the files checked (" + input + ")";
    }
    return std::nullopt;
}

std::optional<std::string> WriteOutputFile(const std::string& target, std::string_view bytes) {
    if (target == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
            std::fflush(stdout) != 0)
            return std::string("cannot write to the standard output: ") + std::strerror(errno);
        return std::nullopt;
    }
    // With no inputs this repeats only the regular-file test, for a target that changed after it
    // was first judged.
    if (auto refusal = OutputRefusal(target, {})) return refusal;  // it changed meanwhile
    TReplacingFile file(target);
    // A failed open and a failed write both become one errno-style code, which goes into the
    // message.
    int error = file.IsOpen() ? file.Write(bytes.data(), bytes.size()) : file.Error();
    if (error == 0) error = file.Commit(true);
    if (error != 0) return "cannot write " + target + ": " + std::strerror(error);
    return std::nullopt;
}

}  // namespace torvane
