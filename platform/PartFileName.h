#pragma once
// The name of the hidden file a finished file is written under before it is renamed into place:
// "." + the target's file name + suffix, with the file name shortened (at a character boundary
// of UTF-8) so that the whole name stays within NAME_MAX bytes, however long the target's name
// may legally be. Pure; any thread.

#include <string>

namespace torvane {

// fileName: the target's last path component; suffix: for example ".part-123456".
std::string PartFileName(const std::string& fileName, const std::string& suffix);

}  // namespace torvane
