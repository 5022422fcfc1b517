#pragma once
// TRollEntry: one entry of the movie sequence. A plain value; the sequence owns its entries.

#include <cstdint>
#include <string>

#include "common/MovieKind.h"

namespace torvane {

struct TRollEntry {
    // The movie file as found: the folder part as it was named, then the file's name as the
    // folder lists it. Empty only for "no entry".
    std::string Name;
    // Time of day (fraction of a day): the moment of adding, or the time on its list-file line.
    double Time = 0;
    // Its line in its list file, or its 1-based place in the group of names added together.
    int32_t Number = 0;
    // rkIMG or rkAVI for stored entries; rkNone for "no entry".
    uint8_t Kind = rkNone;
    // Time is the one written on the entry's own list-file line (not the moment of adding, nor a
    // time carried on from an earlier line).
    bool TimeGiven = false;
};

}  // namespace torvane
