#pragma once
// What a running player tells the session bus about itself: the movie on screen, the play state
// and the engine's counters. Plain values, filled by the remote target (see RemoteTarget.h).

#include <cstdint>
#include <string>

#include "common/Panel.h"

namespace torvane {

struct TRemoteStatistics {
    int32_t QueueCount = 0;   // frames waiting in the play queue
    int32_t Misses = 0;       // ticks at which the due frame was not there
    int32_t FailedPosts = 0;  // messages to the window that its full queue refused
};

struct TRemoteState {
    std::string
        MoviePath;  // the current movie's absolute name (bytes); empty: the sequence is empty
    int32_t Position = 0;  // the current movie's place in the sequence, 1..Count; 0: none
    int32_t Count = 0;     // entries in the sequence
    bool Open = false;     // a movie is open (playing or paused); false: nothing plays
    bool Paused = false;
    int64_t LengthUs = -1;   // the current movie's length in microseconds; -1: not known
    int64_t PositionUs = 0;  // where the frame on screen starts in that movie, in microseconds
    TTickRate FrameRate = TTickRate::Rate50();  // the bus gives it as 50 or 55.5
    double Volume = 1.0;                        // the sound's level, 0..1
    TRemoteStatistics Statistics;
};

}  // namespace torvane
