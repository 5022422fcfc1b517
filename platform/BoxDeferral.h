#pragma once
#include <string>
#include <vector>

namespace torvane {

// Keeps the message boxes asked for on this thread while it is alive and shows them, in order,
// when it ends. A thread declares one before taking a lock inside which a box may be asked for, so
// that no lock is held while a box is open:
//
//     TBoxDeferral boxes;                 // shows after the lock below is released
//     std::lock_guard lock(EngineLock);
//     decoder.Open(...);                  // may report an error
//
// Nested deferrals on one thread hand their boxes to the outermost one.
class TBoxDeferral {
  public:
    TBoxDeferral();
    ~TBoxDeferral();
    TBoxDeferral(const TBoxDeferral&) = delete;
    TBoxDeferral& operator=(const TBoxDeferral&) = delete;

    // True when the calling thread holds a deferral; then Keep stores the box.
    static bool Active();
    static void Keep(const std::string& text, const std::string& caption, unsigned type,
                     const std::string& detail = {});

    struct TKeptBox {
        std::string Text;
        std::string Caption;
        unsigned Type;
        std::string Detail;
    };
    // Takes the boxes kept so far out of the outermost deferral of this thread, which then no
    // longer shows them: the caller shows them later itself (say, after answering a request).
    static std::vector<TKeptBox> Take();

  private:
    bool Outermost_;
    static thread_local TBoxDeferral* Current_;
    std::vector<TKeptBox> Kept_;
};

}  // namespace torvane
