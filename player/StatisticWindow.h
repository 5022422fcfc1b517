#pragma once
// The statistic window: six labelled lines of the frame ring's queue and timing counters, each
// value green when normal and red when it signals trouble, redrawn on every frame, every second,
// every five seconds or only on request, as chosen in its own menu (MENU_STAT).
//
// Threads: window thread only. The values come from the engine's statistics snapshot, taken while
// the reader and timer threads change the counters (the numbers need not agree with each other).
//
// There is at most one statistic window: Instance() is the process-wide reference, set by the
// constructor and cleared by the destructor. Closing the window only hides it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QMainWindow>

#include "engine/EngineStatistics.h"
#include "platform/qt/CommandMenu.h"

namespace torvane {

class TStatisticWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int LineCount = 6;
    static constexpr int LabelWidth = 18;  // characters
    static constexpr int ValueWidth = 5;   // characters a value takes at least

    struct TValue {
        int32_t Value;
        bool Red;
        bool operator==(const TValue&) const = default;
    };
    using TLines = std::array<std::vector<TValue>, LineCount>;

    explicit TStatisticWindow(QWidget* owner = nullptr);
    ~TStatisticWindow() override;

    static TStatisticWindow* Instance();

    // The engine's counters; none until the player window sets it (then only the labels are
    // drawn). What it reads must outlive the window's use of it.
    std::function<TEngineStatistics()> Statistics;

    // Counts a tick (Shown: a new frame came with it) and redraws when due.
    void FrameTick(bool shown);
    // Redraws the values now (synchronously) and restarts the tick count.
    void UpdateNow();
    // Moves the check mark and sets the mode: 1 every frame, 50 every second, 250 every five
    // seconds, 0 manual.
    void SetUpdateMode(int32_t mode);
    // The commands of MENU_STAT; numbers 100..150 without a handler do nothing.
    void Command(int command);

    int32_t Ticks() const { return Ticks_; }
    int32_t UpdateMode() const { return UpdateMode_; }
    int32_t UpdateLimit() const { return UpdateLimit_; }
    TCommandMenu& Menu() { return *Menu_; }
    QWidget* View() const { return View_; }

    static const char* Label(int line);
    // The values of the six lines as the window shows them, with their colours.
    static TLines ReadValues(const TEngineStatistics& statistics);
    // Where the value column starts and the width of one character, as of the last paint (0
    // before it).
    int ValueColumnX() const;
    int AverageCharWidth() const { return AverageWidth_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void PaintStatistics(QPainter& painter, const QRect& area);
    void PaintLabels(QPainter& painter, int w, int h);
    void PaintValues(QPainter& painter, int w, int h, int leading, int ascent);

    QWidget* View_;  // the client area; owned by the window
    std::unique_ptr<TCommandMenu> Menu_;
    int AverageWidth_ = 0;  // of the font, from the last paint
    int ExternalLeading_ = 0;
    int32_t Ticks_ = 0;
    int32_t UpdateMode_ = 50;
    int32_t UpdateLimit_ = 75;
};

}  // namespace torvane
