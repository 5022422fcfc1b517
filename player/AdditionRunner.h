#pragma once
// TAdditionRunner: expands names into a sequence of their own (TEngine::NewAddition) on a thread
// of its own, while the window thread waits in a local event loop: the window goes on painting and
// the show goes on (frames are shown and delivered), and the bus is answered. When the expansion
// takes longer than a moment a progress dialog shows what it has done so far and offers to cancel
// it (the addition then ends with TAdditionCancelled).
//
// Threads: Run on the window thread; `add` runs on the runner's thread and must touch nothing but
// the sequence it is given. The list-source records are collected for the logbook (which belongs
// to the window thread) and handed back.

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace torvane {

class TRollsOrderLFN;

class TAdditionRunner {
  public:
    struct TResult {
        std::exception_ptr Error;  // what ended the expansion; null: it ran to its end
        bool Cancelled = false;    // the user cancelled it (Error is then TAdditionCancelled)
        std::vector<std::pair<int32_t, std::string>> ListSources;  // depth, list file
    };
    // How long an expansion runs before its progress dialog shows (ms).
    static constexpr int ProgressDelayMs = 400;

    // parent: the progress dialog's window.
    static TResult Run(QWidget* parent, TRollsOrderLFN& order,
                       const std::function<void(TRollsOrderLFN&)>& add);
};

}  // namespace torvane
