#pragma once
// The files check writes for other programs (CSV, plot): never one of the files it reads, never
// a FIFO or a device (opening one could wait for ever, writing one never lands in a file), and
// never seen half written: the bytes go to a temporary file beside the target that replaces it
// when complete, so a full disk leaves the old file as it was. "-" is the standard output.
//
// Threads: any; keeps no state. Blocking: file-system calls only (stat never opens the target).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// Why target may not be written, in a plain sentence naming it; nothing when it may. inputs:
// the files the command reads (movies, lists), compared by identity (device and inode), so
// another spelling of the same file is found too.
std::optional<std::string> OutputRefusal(const std::string& target,
                                         const std::vector<std::string>& inputs);

// Writes bytes to target ("-": standard output) as above; why not, naming the target, or
// nothing when written.
std::optional<std::string> WriteOutputFile(const std::string& target, std::string_view bytes);

}  // namespace torvane
