#pragma once
// TShowControl: what a front end (the session bus, the web page) may ask of a running show. The
// show (TShow) implements it; front ends hold it by reference and never outlive it.
//
// Threads: every operation may be called from any thread. Queries return snapshots and never
// wait for a tick. Operations that change the show are carried out on the show's own thread (the
// window's, or the headless tool's main loop) and the call waits until they are done; they never
// run on the tick's thread and never wait for the network. Picture listeners are called on the
// tick's thread with each picture put on show: they must copy what they need and return at once.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Panel.h"

namespace torvane {

// The panel's picture as the window shows it: 64 x 40 pixels of 8-bit RGB, rows top first.
using TPanelRgb = std::array<uint8_t, PanelPixels * 3>;

enum class TShowState {
    Idle,  // nothing plays (no movie, or none readable)
    Playing,
    Paused,
    Blank,  // the panel is blanked on purpose; the show goes on behind it
};

// One panel output's health, as its sender last saw it.
struct TOutputHealth {
    std::string Url;             // as configured
    std::string State;           // "sending", "retrying", "resolving", "stopped"
    double FramesPerSecond = 0;  // frames sent over the last second
    uint64_t Packets = 0;        // packets sent since start
    uint64_t Errors = 0;         // sends that failed since start
    std::string LastError;       // empty: none yet
    double StateSeconds = 0;     // how long it has been in State
};

struct TShowStatus {
    std::string Movie;   // full name of the movie on the panel; empty: none
    int32_t Frame = 0;   // the frame on the panel, 1..Frames; 0: none
    int32_t Frames = 0;  // frames of that movie; 0: not known
    double PositionSeconds = 0;
    double LengthSeconds = -1;  // -1: not known
    TTickRate Rate = TTickRate::Rate50();
    TShowState State = TShowState::Idle;
    bool TestPattern = false;
    int32_t Entry = 0;  // the playlist position of the movie on the panel, 1..Entries; 0: none
    int32_t Entries = 0;
    std::string NextMovie;  // full name of the movie that follows; empty: none
    std::vector<TOutputHealth> Outputs;
    // Why the show stands still when it does, in a plain sentence ("nothing to show: 3 names, none
    // readable"); empty otherwise.
    std::string Note;
};

struct TShowEntry {
    int32_t Position = 0;             // 1-based
    std::string Name;                 // full name
    std::optional<double> TimeOfDay;  // fraction of a day, only when a list gives one
    bool OnPanel = false;
};

// A planned start in a day's timeline and what the logbook recorded against it.
struct TScheduleItem {
    double Due = 0;  // seconds since the day's midnight
    std::string Name;
    std::string Outcome;           // "played", "late", "missing", "extra", "due" (still to come)
    std::optional<double> Logged;  // seconds since midnight of the matching record
};

// The result of an operation that changes the show: Ok, or why not in a plain sentence.
struct TShowReply {
    bool Ok = true;
    std::string Reason;
    static TShowReply Refused(std::string reason) { return {false, std::move(reason)}; }
};

enum class TShowCommand { Play, Pause, Next, Previous, First, Blank, Unblank, TestPattern, Rate };

class TShowControl {
  public:
    virtual ~TShowControl() = default;

    virtual TShowStatus Status() const = 0;
    virtual std::vector<TShowEntry> Playlist() const = 0;
    // The panel's current picture.
    virtual TPanelRgb Picture() const = 0;
    // The day's timeline (date as YYYY-MM-DD) from the show's lists; for times already past,
    // what the logbook recorded. Refused (Reason set, empty result) for a malformed date.
    virtual std::vector<TScheduleItem> Schedule(const std::string& date,
                                                TShowReply& reply) const = 0;
    // Where names given without a folder are found, and where accepted uploads go.
    virtual std::string MovieFolder() const = 0;
    virtual TTickRate Rate() const = 0;

    // Local names (files, lists, patterns) appended to the playlist.
    virtual TShowReply AddNames(const std::vector<std::string>& names) = 0;
    virtual TShowReply RemoveEntry(int32_t position) = 0;
    virtual TShowReply PlayEntry(int32_t position) = 0;
    virtual TShowReply MoveEntry(int32_t from, int32_t to) = 0;
    // value: Rate 50 or 55; TestPattern 1 (on) or 0 (off); otherwise unused. The commands cut
    // the queue as the window's do.
    virtual TShowReply Command(TShowCommand command, double value = 0) = 0;

    using TPictureListener = std::function<void(const TPanelRgb& picture, uint64_t tick)>;
    // Returns an id for RemovePictureListener. After RemovePictureListener returns, the listener
    // is not called again.
    virtual int AddPictureListener(TPictureListener listener) = 0;
    virtual void RemovePictureListener(int id) = 0;
};

}  // namespace torvane
