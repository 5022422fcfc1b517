#pragma once
// What the window tests share: a wait that runs the window thread's events, and a fixture with a
// shown player window on hand-ticked timers and its engine within reach.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>

#include "player/StretchWindow.h"
#include "resources/Books.h"
#include "tests/support/EngineAccess.h"
#include "tests/support/ManualTimerService.h"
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

class WindowTest : public ::testing::Test {
  protected:
    WindowTest() {
        qputenv("SDL_AUDIODRIVER", "dummy");
        Window = std::make_unique<TStretchWindow>(TStretchWindowSetup{&Timers, BooksResource()});
        Window->show();
        QCoreApplication::processEvents();
    }
    ~WindowTest() override { Window.reset(); }

    TBufferIO& Engine() { return *Window->Engine(); }
    TFrameRing& Ring() { return TBufferIOTestAccess::Ring(Engine()); }
    bool Checked(int command) { return Window->Menu().IsChecked(command); }
    std::string Caption() { return Window->windowTitle().toStdString(); }
    int32_t Index() { return Engine().CurrentIndex(); }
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
    TManualTimerService Timers;
    TRecordingMessageBox Boxes;
    std::unique_ptr<TStretchWindow> Window;
};

}  // namespace torvane::test
