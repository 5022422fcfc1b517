#pragma once
// The newest picture put on show, handed from the tick's thread to the web server's thread
// without a lock: three buffers, the writer fills its own and swaps it with the shared one, the
// reader swaps the shared one with its own when a new one is there. The writer never waits; the
// reader sees the newest picture and skips the ones in between.
// Threads: Put from one thread (the tick's), Take from one other thread (the server's).

#include <array>
#include <atomic>
#include <cstdint>

#include "show/ShowControl.h"

namespace torvane {

class TLatestPicture {
  public:
    TLatestPicture();
    void Put(const TPanelRgb& picture, uint64_t tick);
    // True and the newest picture when one came since the last Take.
    bool Take(TPanelRgb& picture, uint64_t& tick);

  private:
    struct TSlot {
        TPanelRgb Picture{};
        uint64_t Tick = 0;
    };
    static constexpr unsigned Fresh = 4;  // in Shared_: the slot holds a picture not yet taken
    std::array<TSlot, 3> Slots_;
    unsigned Back_ = 0;                // writer only
    std::atomic<unsigned> Shared_{1};  // slot index | Fresh
    unsigned Front_ = 2;               // reader only
};

}  // namespace torvane
