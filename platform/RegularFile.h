#pragma once
// Opening a movie by its path as a regular file only. A named pipe, device or socket could block
// the opening thread (a pipe's open waits for a writer) or never end; a folder is no movie. The
// file is opened without blocking and checked on the open descriptor itself, so nothing can be
// swapped in between the check and the use.
//
// Any thread; no state.

#include <string>

namespace torvane {

// A read-only descriptor (close-on-exec, blocking reads) of the regular file at `path`, or a
// negative errno: -EISDIR for a folder, -EINVAL for any other file that is not a regular file,
// and open's own error otherwise (-ENOENT for a missing file). The caller closes the descriptor.
int OpenRegularFile(const std::string& path);

}  // namespace torvane
