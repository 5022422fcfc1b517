#include "checks/CheckNames.h"

#include "sequence/RollsOrderLFN.h"

namespace torvane {

std::vector<TRollEntry> ExpandNames(const std::vector<std::string>& names) {
    TRollsOrderLFN sequence;
    sequence.AddDropped(names);
    std::vector<TRollEntry> entries;
    for (int32_t position = 1; position <= sequence.Count(); ++position)
        entries.push_back(*sequence.EntryAt(position));
    return entries;
}

}  // namespace torvane
