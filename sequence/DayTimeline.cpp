/*
 * Reads the names once through a TRollsOrderLFN as at the start moment, copies its entries with
 * each one's pass length, and takes the entry the lists selected as the first to start. Next then
 * walks the entries round and round, adding each pass to the clock.
 */
#include "sequence/DayTimeline.h"

#include "sequence/RollsOrderLFN.h"

namespace torvane {

TDayTimeline::TDayTimeline(const std::vector<std::string>& names, int64_t startMs,
                           TPassLength passLength)
    : NowMs_(startMs) {
    TRollsOrderLFN sequence;
    // A fraction of a day: startMs 43 200 000 reads the lists as at noon, 0.5.
    sequence.ReadingTime = static_cast<double>(startMs) / DayMs;  // the times compete with it
    sequence.AddDropped(names);
    std::map<std::string, int64_t> known;  // a movie named twice is measured once
    for (int32_t p = 1; p <= sequence.Count(); ++p) {
        const TRollEntry& entry = *sequence.EntryAt(p);
        auto length = known.find(entry.Name);
        if (length == known.end()) length = known.emplace(entry.Name, passLength(entry)).first;
        Entries_.push_back(entry);
        PassMs_.push_back(length->second);
        CycleMs_ += length->second;
    }
    // An Index outside 1..Count (no list time chose an entry) leaves the first entry to start.
    if (sequence.Index >= 1 && sequence.Index <= sequence.Count())
        Position_ = static_cast<size_t>(sequence.Index - 1);
}

bool TDayTimeline::ContinueWith(const std::string& name, int32_t number, int64_t atMs) {
    std::optional<size_t> byName;
    for (size_t i = 0; i < Entries_.size(); ++i) {
        if (Entries_[i].Name != name) continue;
        // An exact name-and-number match wins at once; otherwise the first entry of that name is
        // kept.
        if (Entries_[i].Number == number) {
            byName = i;
            break;
        }
        if (!byName) byName = i;
    }
    if (!byName) return false;
    Position_ = *byName;
    NowMs_ = atMs;
    return true;
}

std::optional<TPlannedStart> TDayTimeline::Next() {
    if (CycleMs_ <= 0) return std::nullopt;
    while (PassMs_[Position_] <= 0) Position_ = (Position_ + 1) % Entries_.size();
    const TRollEntry& entry = Entries_[Position_];
    TPlannedStart start{NowMs_, entry.Name, entry.Number, PassMs_[Position_]};
    NowMs_ += PassMs_[Position_];
    Position_ = (Position_ + 1) % Entries_.size();
    return start;
}

}  // namespace torvane
