#pragma once
// Puts a finished file in place at once (platform/ReplacingFile.h): the bytes go to a new hidden
// file in the target's folder, which is then made durable and renamed to the target, so that the
// target is never seen half written and nothing is left behind when writing fails or is
// cancelled. An existing target is replaced only when asked; otherwise the rename refuses to
// overwrite, even a file that appeared meanwhile.
// Stateless; callable from any thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace torvane {

class TOutputFile {
  public:
    // Throws TEncodeError: BadInput when the target exists (and replace is false) or is not a
    // regular file, or its folder does not exist; Failed when writing or renaming fails;
    // Cancelled when cancel is set before the file is put in place.
    static void Write(const std::string& target, const std::vector<uint8_t>& bytes, bool replace,
                      const std::atomic<bool>* cancel = nullptr);

    // The same checks without writing, to refuse before any work is done.
    static void Check(const std::string& target, bool replace);
};

}  // namespace torvane
