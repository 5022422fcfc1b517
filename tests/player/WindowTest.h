#pragma once
// What the window tests share: a wait that runs the window thread's events, and a fixture with a
// shown player window on hand-ticked timers and its engine within reach.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/StretchWindow.h"
#include "resources/Books.h"
#include "show/Show.h"
#include "tests/support/ManualTimerService.h"
#include "tests/support/RecordingEngineEvents.h"
#include "tests/support/RecordingMessageBox.h"
#include "tests/support/ScratchFolder.h"

namespace torvane::test {

// Runs the window thread's events until done(). The limit only keeps a broken test from hanging:
// it is far beyond what a busy machine takes (a second player starting beside a build can take
// many seconds), and a wait that succeeds ends as soon as done() holds.
inline bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Ticks the engine (each tick once a frame is queued, or after a short wait) and lets the window
// deliver, until a pass through `movie` (a name ending so) has ended, and returns the number of
// frames a pass shows: frames are numbered 1, 2, ... and the last of a pass 0, so it is one more
// than the highest number among the movie's pictures since the call. 0 when no pass ended within
// `ticks` ticks.
inline int32_t FramesInPass(TEngine& engine, TManualTimerService& timers,
                            const TRecordingEngineEvents& events, const std::string& movie,
                            int ticks = 400) {
    const auto named = [&](const std::string& name) {
        return name.size() >= movie.size() &&
               name.compare(name.size() - movie.size(), movie.size(), movie) == 0;
    };
    const std::size_t picturesBefore = events.Pictures().size();
    const std::size_t endedBefore = events.Ended().size();
    const auto ended = [&] {
        const std::vector<TEndedMovie> all = events.Ended();
        for (std::size_t i = endedBefore; i < all.size(); ++i)
            if (all[i].Entry && named(all[i].Entry->Name)) return true;
        return false;
    };
    for (int tick = 0; tick < ticks && !ended(); ++tick) {
        QElapsedTimer clock;
        clock.start();
        while (engine.Statistics().QueueCount < 1 && clock.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        timers.Tick();
        QCoreApplication::processEvents();
    }
    if (!ended()) return 0;
    int32_t highest = 0;
    const std::vector<TRecordingEngineEvents::TShown> pictures = events.Pictures();
    for (std::size_t i = picturesBefore; i < pictures.size(); ++i)
        if (named(pictures[i].Movie)) highest = std::max(highest, pictures[i].Frame);
    return highest + 1;
}

class WindowTest : public ::testing::Test {
  protected:
    WindowTest() {
        qputenv("SDL_AUDIODRIVER", "dummy");
        Window = std::make_unique<TStretchWindow>(TStretchWindowSetup{&Timers, BooksResource()});
        Window->Show().AddEventsHost(&Events);
        Window->show();
        QCoreApplication::processEvents();
    }
    ~WindowTest() override { Window.reset(); }

    TEngine& Engine() { return *Window->Engine(); }
    int32_t Queued() { return Engine().Statistics().QueueCount; }
    bool Checked(int command) { return Window->Menu().IsChecked(command); }
    std::string Caption() { return Window->windowTitle().toStdString(); }
    int32_t Index() { return Engine().OnShow().Current; }
    // Ticks, each once a frame is queued (or after a short wait), letting the window deliver,
    // until the caption reads `caption`; at most `ticks` ticks. The caption names the movie on
    // screen, so it changes when a movie's first frame is shown.
    bool TickUntilCaption(const std::string& caption, int ticks = 100) {
        for (int tick = 0; tick < ticks && Caption() != caption; ++tick) {
            QElapsedTimer clock;
            clock.start();
            while (Engine().Statistics().QueueCount < 1 && clock.elapsed() < 500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            Timers.Tick();
            QCoreApplication::processEvents();
        }
        return Caption() == caption;
    }

    TScratchFolder Folder;
    TRecordingEngineEvents Events;  // what the window's engine told, through its show
    TManualTimerService Timers;
    TRecordingMessageBox Boxes;
    std::unique_ptr<TStretchWindow> Window;
};

}  // namespace torvane::test
