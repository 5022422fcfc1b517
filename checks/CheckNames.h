#pragma once
// The movies that names stand for, as a drop on the player window expands them: movie files,
// list files (read, nested lists too) and patterns with '*' and '?', in the order of the drop.
// Names that match nothing are passed over. Throws TIOError when a list file cannot be read
// (the movies found until then are lost with the exception). Any thread; each call has a
// sequence of its own.

#include <string>
#include <vector>

#include "common/RollEntry.h"

namespace torvane {

std::vector<TRollEntry> ExpandNames(const std::vector<std::string>& names);

}  // namespace torvane
