#pragma once
// A file written under a temporary hidden name beside its target and put in place when complete:
// the target is never seen half written, and nothing is left behind when writing fails or is
// stopped. The temporary name is PartFileName's (".NAME.part-NNNNNNNN", within NAME_MAX), created
// anew (never an existing file) with the permissions of any new file. Commit makes the bytes
// durable (fsync) and renames the file to the target; an existing target is replaced only when
// asked, and without replacing the rename refuses a target that appeared meanwhile
// (renameat2 RENAME_NOREPLACE, or a hard link and an unlink where the file system lacks it).
//
// Errors are errno values: the callers word their own messages.
// Threads: one thread at a time. Ownership: owns the temporary file and a descriptor open on it
// until Commit or destruction; destruction removes a file not committed.

#include <atomic>
#include <cstddef>
#include <string>

namespace torvane {

class TReplacingFile {
  public:
    // Creates the temporary file in the target's folder; Error() says why when it could not.
    explicit TReplacingFile(const std::string& target);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    bool IsOpen() const { return Descriptor_ >= 0; }
    int Error() const { return Error_; }  // errno of the creation, 0 when open
    // The temporary file's path, for writers that open it by name (FFmpeg, stdio).
    const std::string& Path() const { return Path_; }
    const std::string& Target() const { return Target_; }
    // The target's folder ("." for a bare name).
    static std::string FolderOf(const std::string& target);

    // Appends bytes through the descriptor; 0 or errno.
    int Write(const void* bytes, std::size_t count);

    // Puts the file in place. Returns 0; EEXIST when the target exists and replace is false;
    // ECANCELED when cancel is set (checked last, just before the rename); or the errno of the
    // step that failed. The temporary file is gone afterwards in every case.
    int Commit(bool replace, const std::atomic<bool>* cancel = nullptr);

  private:
    void Remove();

    std::string Target_;
    std::string Path_;
    int Descriptor_ = -1;
    int Error_ = 0;
};

}  // namespace torvane
