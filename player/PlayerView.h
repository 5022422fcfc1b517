#pragma once
// The player window's client area. It keeps the drawing surface, an image of the client area
// guarded by the surface lock, and shows it. Paints requested on the window thread (Invalidate)
// are drawn into the surface by the presenter and then shown; a frame taken by the tick is drawn
// into the surface on the timer thread at once (try-lock: skipped while a paint holds the surface)
// and shown by the window thread right after.
//
// Threads: FrameTaken runs on the timer thread (or on the window thread for manual
// steps); everything else on the window thread. The view must outlive the timer (the player window
// frees the engine before its widgets).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "presentation/FramePresenter.h"

namespace torvane {

class TPlayerView : public QWidget {
    Q_OBJECT
  public:
    TPlayerView(TFramePresenter& presenter, QWidget* parent = nullptr);

    // Marks the whole client area (or a part) to be painted anew, erasing it first when asked.
    void Invalidate(bool erase);
    void Invalidate(const QRect& area, bool erase);
    // Paints what is marked now.
    void UpdateNow();

    // The tick's picture listener: draws the picture's changed area at once. By reference: the
    // picture is read only during the call.
    void FrameTaken(const TTickPicture& picture);

    // Called once, on the window thread, right after the first frame taken by the tick has been
    // shown (for start-up measurements). Set before playback starts.
    std::function<void()> FirstFrameShown;

    // While set, the panel's place shows this 64 x 40 picture in place of the movie's frames (the
    // test pattern the panel output sends); a null picture gives the frames back. Window thread.
    void SetPanelPicture(const QImage& picture);
    // The device rectangle the panel's 64 x 40 pixels are drawn into.
    QRect PanelArea() const;

    // A copy of the surface (takes the surface lock); for tests and diagnostics.
    QImage Snapshot() const;
    // Paints what is marked into the surface without showing it (tests run without a screen).
    void RenderPending();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ShowDrawError(const std::string& text);
    // Window thread: shows a frame the tick has taken (painting the area anew when asked).
    void ShowTaken(const QRect& area, bool paintAnew);
    void RenderLocked();
    void DrawOpenHint(QPainter& painter);
    void EnsureSurfaceLocked();

    TFramePresenter& Presenter_;
    mutable std::mutex SurfaceLock_;
    QImage Surface_;           // guarded by SurfaceLock_
    bool CrossShown_ = false;  // guarded by SurfaceLock_: the surface shows the cross
    QRegion Dirty_;            // window thread: to be painted anew before it is shown
    QRegion EraseFirst_;  // window thread: part of Dirty_ to fill with the background colour first
    bool FrameToShow_ = false;  // window thread: a taken frame awaits its first showing
    QImage PanelPicture_;       // guarded by SurfaceLock_; null: the movie's frames
    std::atomic<bool> PanelPictureOn_{false};  // the tick leaves the panel's place alone
};

}  // namespace torvane
