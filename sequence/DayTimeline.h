#pragma once
// TDayTimeline: the starts a show makes from a moment of a day on, as the show plays its names:
// the names are read as the show reads them at that moment (a list's times of day choose the
// movie it starts with, the one nearest to the moment), then the movies follow one another, each
// for one pass, round the sequence, without end; a movie that cannot be played is passed by.
// The starts are given one at a time (Next), so that a timeline as long as a log costs no memory.
// Times are milliseconds since the midnight that starts the day; they go on past the next
// midnight (the show does not start again there) and may lie before it (a show already running).
//
// Threads: one thread at a time. Blocking: reads the list files and asks for each distinct movie's
// pass length once, at construction.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/RollEntry.h"

namespace torvane {

constexpr int64_t DayMs = 86'400'000;

struct TPlannedStart {
    int64_t AtMs = 0;
    std::string Name;
    int32_t Number = 0;  // the entry's line in its list, or its position in its group
    int64_t ForMs = 0;   // one pass
};

class TDayTimeline {
  public:
    // One pass of an entry in milliseconds; 0 when it cannot be played.
    using TPassLength = std::function<int64_t(const TRollEntry& entry)>;

    // names: as a drop (movies, list files, patterns), read as at startMs (0..DayMs).
    TDayTimeline(const std::vector<std::string>& names, int64_t startMs, TPassLength passLength);

    // Entries in the sequence; 0: nothing to show.
    int32_t Entries() const { return static_cast<int32_t>(Entries_.size()); }
    // One round of the sequence.
    int64_t CycleMs() const { return CycleMs_; }
    // Goes on from the entry of that name and number (by name alone when no number matches)
    // starting at atMs: the timeline of a show found already running. False, changing nothing,
    // when no entry has that name.
    bool ContinueWith(const std::string& name, int32_t number, int64_t atMs);
    // The next start; nothing when no movie of the sequence can be played.
    std::optional<TPlannedStart> Next();

  private:
    std::vector<TRollEntry> Entries_;
    std::vector<int64_t> PassMs_;  // per entry
    int64_t CycleMs_ = 0;
    size_t Position_ = 0;  // 0-based, the entry that starts next
    int64_t NowMs_ = 0;
};

}  // namespace torvane
