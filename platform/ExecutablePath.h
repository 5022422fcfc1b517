#pragma once
// The folder of the running program's executable file, where names that are not found in the
// current directory are looked up a second time. Thread-safe.

#include <string>

namespace torvane {

// The folder with its trailing '/', e.g. "/usr/bin/"; empty when it cannot be found.
std::string ExecutableFolder();

// Replaces the folder for tests (give it with its trailing '/'); an empty text restores the real
// one. An override of "/nonexistent/" keeps the second look-up from finding
// anything.
void SetExecutableFolder(std::string folder);

}  // namespace torvane
