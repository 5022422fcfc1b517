#pragma once
// Values the engine hands out (engine/Engine.h): what a frame taken for show is, the sound it
// brings, and the result of adding names. Plain value types; any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/TickPicture.h"
#include "common/WaveTypes.h"

namespace torvane {

// The sound a slot hands to the wave output when it is delivered.
struct TSlotSound {
    std::optional<TWaveFormatEx> Format;  // set: the wave output starts with this format
    int32_t FirstSample = 0;              // of the block, when there is one
    uint32_t Bytes = 0;                   // 0: no block
};

// What a frame taken for show is, as a value: given to the taker's listener and to the
// window's message handlers (engine/EngineMessages.h).
struct TFrameFacts {
    // The full name of its movie; null: not known (a frame from before a restart).
    std::shared_ptr<const std::string> Movie;
    int32_t SequenceIndex = 0;  // 1-based position of its movie; 0: from before a restart
    int32_t FrameNumber = 0;    // 1: first frame of a pass
    int32_t HoldCount = 0;      // ticks on show
    TTickPicture::TKind Kind = TTickPicture::TKind::Img;
    bool PassEnd = false;  // the last frame of a pass through its movie
    TSlotSound Sound;      // filled for the window's handlers only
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
