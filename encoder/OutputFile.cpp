/*
 * Check refuses a target that exists but is not a regular file, or that exists without replace,
 * and a folder that is missing or not writable. Write runs Check again, writes through
 * TReplacingFile and turns its error numbers into TEncodeError kinds.
 */
#include "encoder/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "encoder/EncodeError.h"
#include "platform/ReplacingFile.h"

namespace torvane {

namespace {

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

}  // namespace

void TOutputFile::Check(const std::string& target, bool replace) {
    if (target.empty()) throw TEncodeError(TEncodeError::BadInput, "no output name");
    struct stat info {};
    // A failing stat is taken as no file there, which is allowed.
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            throw TEncodeError(TEncodeError::BadInput, Quoted(target) + ": not a regular file");
        if (!replace)
            throw TEncodeError(TEncodeError::BadInput,
                               Quoted(target) + ": exists (--force replaces it)");
    }
    const std::string folder = TReplacingFile::FolderOf(target);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw TEncodeError(TEncodeError::BadInput, Quoted(folder) + ": no such folder");
    if (::access(folder.c_str(), W_OK) != 0)
        throw TEncodeError(TEncodeError::BadInput, Quoted(folder) + ": cannot write here");
}

void TOutputFile::Write(const std::string& target, const std::vector<uint8_t>& bytes, bool replace,
                        const std::atomic<bool>* cancel) {
    // Checked again because the target or its folder may have changed since the early check in
    // Make.
    Check(target, replace);
    TReplacingFile file(target);
    const auto failed = [&target](int error) {
        return TEncodeError(TEncodeError::Failed,
                            Quoted(target) + ": cannot write (" + std::strerror(error) + ")");
    };
    if (!file.IsOpen()) throw failed(file.Error());
    if (const int error = file.Write(bytes.data(), bytes.size()); error != 0) throw failed(error);
    const int error = file.Commit(replace, cancel);
    // EEXIST: a file appeared at the target while the movie was made and replace is false.
    if (error == EEXIST)
        throw TEncodeError(TEncodeError::BadInput,
                           Quoted(target) + ": exists (--force replaces it)");
    if (error == ECANCELED) throw TEncodeError(TEncodeError::Cancelled, "cancelled");
    // Any other nonzero code is reported with its strerror text.
    if (error != 0) throw failed(error);
}

}  // namespace torvane
