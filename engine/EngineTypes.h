#pragma once
// Values the engine hands out (engine/Engine.h): what a frame slot holds, the sound it brings, and
// the result of adding names. Plain value types; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/WaveTypes.h"

namespace torvane {

// What a slot holds; valid while the caller owns the slot (the tick in OnTake, the window
// between WM_FRAMEREADY and the delivery).
struct TSlotInfo {
    int32_t SequenceIndex = 0;  // 1-based position of its movie; 0: from before a restart
    int32_t FrameNumber = 0;    // 1: first frame of a pass
    int32_t HoldCount = 0;
    uint8_t Flags = 0;
};

// The sound a slot hands to the wave output when it is delivered.
struct TSlotSound {
    std::optional<TWaveFormatEx> Format;  // set: the wave output starts with this format
    int32_t FirstSample = 0;              // of the block, when there is one
    uint32_t Bytes = 0;                   // 0: no block
};

// A name of an addition that brought nothing to play, and why, in a plain sentence.
struct TRefusedName {
    std::string Name;
    std::string Reason;
    // The engine has told its events of it (a movie that did not open); false: the name
    // matched nothing, and only this result says so.
    bool Reported = false;
};

// The result of adding names and starting.
struct TOpened {
    int32_t Added = 0;     // entries added to the sequence
    bool Started = false;  // the sequence's current movie plays
    // The names that added nothing, and the movie that did not open when an addition was
    // refused for it; in the order given.
    std::vector<TRefusedName> Refused;
};

// What waiting for the reader found.
enum class TFrameWait {
    Queued,         // a frame waits in the play queue
    NothingToRead,  // none, and no movie is open, or its decoder closed after a read error
    TimedOut,       // none yet; the reader is still on a movie
};

}  // namespace torvane
