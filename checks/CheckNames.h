#pragma once
// The movies that names stand for, as a drop on the player window expands them: movie files,
// list files (read, nested lists too) and patterns with '*' and '?', in the order of the drop.
// Every name, and every line of a list named, that adds no movie or cannot be read is noted in
// `problems` (one text each, naming the name, and the list file and line for a line); the
// movies the other names stand for are still returned. Any thread; each call has sequences of
// its own.

#include <string>
#include <vector>

#include "common/RollEntry.h"

namespace torvane {

std::vector<TRollEntry> ExpandNames(const std::vector<std::string>& names,
                                    std::vector<std::string>& problems);

// The same as one drop: names that match nothing are passed over; throws TIOError when a list
// file cannot be read (the movies found until then are lost with the exception).
std::vector<TRollEntry> ExpandNames(const std::vector<std::string>& names);

}  // namespace torvane
