/*
 * Keeps a playlist under Lock_: the names, the entry on the panel (1-based, 0 when the list is
 * empty), the frame and the state, which every command and getter reads or edits under that lock.
 * Tick moves the frame on, counts the tick and passes Picture's result to each listener under
 * ListenerLock_. Lock_ is released before the listeners run. StartTicking calls Tick on its own
 * thread at absolute deadlines one tick period apart. StopTicking, which the destructor also
 * calls, clears the flag and joins that thread.
 */
#include "tests/support/FakeShow.h"

#include <time.h>

#include <algorithm>
#include <chrono>

namespace torvane::test {

namespace {

// Uses the monotonic clock, the same clock clock_nanosleep waits on in StartTicking, so deadlines
// and measured lateness share one time base.
int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

TFakeShow::TFakeShow(std::vector<std::string> names, std::string movieFolder)
    : Names_(std::move(names)), MovieFolder_(std::move(movieFolder)) {
    // An empty list starts with no entry on the panel and Idle, not the default Playing on entry
    // 1.
    if (Names_.empty()) {
        Entry_ = 0;
        State_ = TShowState::Idle;
    }
}

TFakeShow::~TFakeShow() {
    StopTicking();
}

TPanelRgb TFakeShow::EntryPicture(int32_t entry, uint64_t tick, bool stampTick) {
    TPanelRgb picture{};
    for (int y = 0; y < PanelHeight; ++y) {
        for (int x = 0; x < PanelWidth; ++x) {
            // Each 8x8 cell gets a colour code in 0..63 that shifts with the entry, so different
            // entries give different pictures. For example, entry 2 at pixel (17, 9) gives (26 + 2
            // + 8) % 64 = 36.
            const auto code = static_cast<uint8_t>((entry * 13 + x / 8 + (y / 8) * 8) % 64);
            const auto colour = DisplayedColour(code, true);
            std::copy(colour.begin(), colour.end(), picture.begin() + (y * PanelWidth + x) * 3);
        }
    }
    // The tick's low 24 bits go into the first pixel's three bytes, high byte first, so ticks past
    // 16777215 wrap. For example, tick 70000 is stored as 1, 17, 112.
    if (stampTick) {
        picture[0] = static_cast<uint8_t>(tick >> 16);
        picture[1] = static_cast<uint8_t>(tick >> 8);
        picture[2] = static_cast<uint8_t>(tick);
    }
    return picture;
}

uint64_t TFakeShow::StampedTick(const uint8_t* rgb) {
    // Undoes the stamp from EntryPicture, giving back only those 24 bits.
    return static_cast<uint64_t>(rgb[0]) << 16 | static_cast<uint64_t>(rgb[1]) << 8 | rgb[2];
}

TShowStatus TFakeShow::Status() const {
    std::lock_guard lock(Lock_);
    TShowStatus status;
    status.Rate = Rate_;
    status.State = State_;
    status.TestPattern = TestPattern_;
    status.Entries = static_cast<int32_t>(Names_.size());
    status.Entry = Entry_;
    // Movie fields are filled only while an entry is on the panel. Frame 1 is at 0 seconds. Using
    // Entry_ as a 0-based index gives the following name: on entry 3 of 3, NextMovie is name 0.
    if (Entry_ > 0) {
        status.Movie = MovieFolder_ + "/" + Names_[static_cast<std::size_t>(Entry_ - 1)];
        status.Frame = Frame_;
        status.Frames = 500;
        status.PositionSeconds = Rate_.TicksToSeconds(Frame_ - 1);
        status.LengthSeconds = Rate_.TicksToSeconds(500);
        status.NextMovie =
            MovieFolder_ + "/" + Names_[static_cast<std::size_t>(Entry_) % Names_.size()];
    }
    // Two fixed outputs, one sending and one retrying with an error, so front ends see both
    // states.
    status.Outputs.push_back({"sacn://127.0.0.1/1", "sending", 50, 1234, 0, "", 12.5});
    status.Outputs.push_back({"artnet://10.0.0.9", "retrying", 0, 10, 3, "no route to host", 2});
    return status;
}

std::vector<TShowEntry> TFakeShow::Playlist() const {
    std::lock_guard lock(Lock_);
    std::vector<TShowEntry> entries;
    for (std::size_t i = 0; i < Names_.size(); ++i) {
        TShowEntry entry;
        entry.Position = static_cast<int32_t>(i + 1);
        entry.Name = MovieFolder_ + "/" + Names_[i];
        entry.OnPanel = entry.Position == Entry_;
        entries.push_back(entry);
    }
    return entries;
}

TPanelRgb TFakeShow::Picture() const {
    std::lock_guard lock(Lock_);
    // Blank, or no entry, gives an all-zero picture. The test pattern is the picture of entry 0.
    if (State_ == TShowState::Blank || Entry_ == 0) return TPanelRgb{};
    return EntryPicture(TestPattern_ ? 0 : Entry_, TickCount_, Stamp_);
}

std::vector<TScheduleItem> TFakeShow::Schedule(const std::string& date, TShowReply& reply) const {
    reply = {};
    // Only the shape is checked: ten characters with dashes at indices 4 and 7. Any accepted date
    // gets the same four items.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        reply = TShowReply::Refused("the date '" + date + "' is not YYYY-MM-DD");
        return {};
    }
    return {{8 * 3600, "dawn.img", "played", 8 * 3600 + 1},
            {12 * 3600, "noon.img", "late", 12 * 3600 + 95},
            {18 * 3600, "dusk.img", "missing", std::nullopt},
            {23 * 3600, "night.img", "due", std::nullopt}};
}

TTickRate TFakeShow::Rate() const {
    std::lock_guard lock(Lock_);
    return Rate_;
}

TShowReply TFakeShow::AddNames(const std::vector<std::string>& names) {
    std::lock_guard lock(Lock_);
    for (const std::string& name : names) {
        if (name.empty()) return TShowReply::Refused("an empty name");
        // Names arrive as the real show keeps them: a name without a folder is the movie folder's.
        const std::string prefix = MovieFolder_ + "/";
        Names_.push_back(name.starts_with(prefix) ? name.substr(prefix.size()) : name);
    }
    // Adding to an empty list puts entry 1 on the panel and leaves the state unchanged.
    if (Entry_ == 0 && !Names_.empty()) Entry_ = 1;
    return {};
}

TShowReply TFakeShow::RemoveEntry(int32_t position) {
    std::lock_guard lock(Lock_);
    if (position < 1 || position > static_cast<int32_t>(Names_.size()))
        return TShowReply::Refused("no entry " + std::to_string(position));
    Names_.erase(Names_.begin() + (position - 1));
    // Entry_ is not shifted when an earlier entry goes, so the panel keeps its position number.
    // Only when that number passes the end does it fall back to 1, or to 0 for an empty list.
    if (Entry_ > static_cast<int32_t>(Names_.size())) Entry_ = Names_.empty() ? 0 : 1;
    return {};
}

TShowReply TFakeShow::PlayEntry(int32_t position) {
    std::lock_guard lock(Lock_);
    if (position < 1 || position > static_cast<int32_t>(Names_.size()))
        return TShowReply::Refused("no entry " + std::to_string(position));
    Entry_ = position;
    Frame_ = 1;
    State_ = TShowState::Playing;
    return {};
}

TShowReply TFakeShow::MoveEntry(int32_t from, int32_t to) {
    std::lock_guard lock(Lock_);
    const auto size = static_cast<int32_t>(Names_.size());
    if (from < 1 || from > size || to < 1 || to > size) return TShowReply::Refused("no such entry");
    const std::string name = Names_[static_cast<std::size_t>(from - 1)];
    // Erase then insert, so names a, b, c moved from 1 to 3 become b, c, a. Only an entry on the
    // panel at `from` follows the move.
    Names_.erase(Names_.begin() + (from - 1));
    Names_.insert(Names_.begin() + (to - 1), name);
    if (Entry_ == from) Entry_ = to;
    return {};
}

TShowReply TFakeShow::Command(TShowCommand command, double value) {
    std::lock_guard lock(Lock_);
    // Every command is recorded before any check, refused ones included. With an empty list only
    // Rate is accepted.
    Commands_.push_back(command);
    const auto size = static_cast<int32_t>(Names_.size());
    if (size == 0 && command != TShowCommand::Rate) return TShowReply::Refused("nothing to play");
    switch (command) {
        case TShowCommand::Play:
            State_ = TShowState::Playing;
            break;
        case TShowCommand::Pause:
            State_ = TShowState::Paused;
            break;
        case TShowCommand::Next:
            // Wraps at both ends: Next on entry 3 of 3 gives 1, and Previous on 1 gives 3.
            Entry_ = Entry_ % size + 1;
            break;
        case TShowCommand::Previous:
            Entry_ = Entry_ == 1 ? size : Entry_ - 1;
            break;
        case TShowCommand::First:
            Entry_ = 1;
            break;
        case TShowCommand::Blank:
            State_ = TShowState::Blank;
            break;
        case TShowCommand::Unblank:
            State_ = TShowState::Playing;
            break;
        case TShowCommand::TestPattern:
            TestPattern_ = value != 0;
            break;
        case TShowCommand::Rate:
            if (value != 50 && value != 55 && value != 55.5)
                return TShowReply::Refused("the rate is 50 or 55");
            // 55.5 is accepted and gives the same rate as 55.
            Rate_ = value == 50 ? TTickRate::Rate50() : TTickRate::Rate55();
            break;
    }
    // Changing entries restarts at frame 1. Play, Pause and the other commands keep the frame.
    if (command == TShowCommand::Next || command == TShowCommand::Previous ||
        command == TShowCommand::First)
        Frame_ = 1;
    return {};
}

int TFakeShow::AddPictureListener(TPictureListener listener) {
    std::lock_guard lock(ListenerLock_);
    Listeners_[NextListener_] = std::move(listener);
    // Ids start at 1 and only count up, so a removed id is never handed out again.
    return NextListener_++;
}

void TFakeShow::RemovePictureListener(int id) {
    std::lock_guard lock(ListenerLock_);
    Listeners_.erase(id);
}

void TFakeShow::Tick() {
    {
        std::lock_guard lock(Lock_);
        // Frames run 1..500, wrapping 500 to 1, and move only while Playing.
        if (State_ == TShowState::Playing) Frame_ = Frame_ % 500 + 1;
    }
    ++TickCount_;
    const TPanelRgb picture = Picture();
    std::lock_guard lock(ListenerLock_);
    for (auto& [id, listener] : Listeners_) listener(picture, TickCount_);
}

void TFakeShow::StartTicking() {
    // exchange makes a second StartTicking a no-op while the thread runs.
    if (Ticking_.exchange(true)) return;
    Ticker_ = std::thread([this] {
        // The period is read once, so a later rate change leaves a running ticker at the old
        // period. For example, a 20 ms tick gives 20000000 ns.
        const int64_t period = static_cast<int64_t>(Rate().TickMs() * 1000000.0);
        int64_t deadline = MonotonicNs() + period;
        while (Ticking_) {
            timespec at{static_cast<time_t>(deadline / 1000000000),
                        static_cast<long>(deadline % 1000000000)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
            const int64_t late = MonotonicNs() - deadline;
            Tick();
            {
                std::lock_guard lock(Lock_);
                Lateness_.push_back(late);
            }
            // Deadlines advance by fixed steps, not from when a tick ended, so delays do not
            // drift. After a stall, the past deadlines return at once and ticks run back to back
            // until caught up.
            deadline += period;
        }
    });
}

void TFakeShow::StopTicking() {
    Ticking_ = false;
    // Waits for the tick in progress. Tick takes both locks, so StopTicking must not be called
    // from a listener.
    if (Ticker_.joinable()) Ticker_.join();
}

std::vector<int64_t> TFakeShow::Lateness() const {
    std::lock_guard lock(Lock_);
    return Lateness_;
}

std::vector<TShowCommand> TFakeShow::Commands() const {
    std::lock_guard lock(Lock_);
    return Commands_;
}

}  // namespace torvane::test
