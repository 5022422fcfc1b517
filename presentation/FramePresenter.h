#pragma once
// The presentation of the scene: the background picture BOOKS with its credit text, the movie's
// frame at the panel's place (or alone without the background), stretched to the window with one
// scale for both axes or drawn at one device pixel per picture pixel, and the cross that shows
// that no frame is available. The drawing errors pause playback and show a diagnostic box.
//
// Threads: the options are atomics written by the window thread and read by both. The drawing
// operations draw through a painter on the window's drawing surface; their caller holds the surface
// lock (so one drawing at a time) and declares a TBoxDeferral before taking it, so that a draw
// error's box is shown only after the lock is released. The layout is written once at construction.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <QFont>
#include <QRect>

#include "platform/qt/DibDrawer.h"
#include "presentation/BooksLayout.h"
#include "presentation/FrameSource.h"
#include "presentation/IsotropicMap.h"

class QPainter;
class QPaintDevice;

namespace torvane {

constexpr uint32_t DDF_HALFTONE = 0x1000;

class TFramePresenter {
  public:
    static constexpr const char* CreditText = "Torvane Player - picture by the Torvane project";
    static constexpr const char* DrawErrorCaption = "Error detected in DrawDibDraw (MSVIDEO)";
    // Device pixels between the client area's edge and the credit text (and the hint line): the
    // outline reaches two pixels beyond the glyphs, and a glyph may start left of its origin.
    static constexpr int TextMargin = 4;

    // books: the background picture's bytes (empty: none); they must outlive the presenter.
    TFramePresenter(TFrameSource& source, std::span<const uint8_t> books);

    std::atomic<bool> ShowBackground{true};
    std::atomic<bool> StretchToWindow{true};
    // With no frame to show, the scene is crossed out; off, it shows as it is (the player's
    // window tells how to open movies instead).
    std::atomic<bool> CrossWhenEmpty{true};
    std::atomic<bool> PaletteDevice{false};
    std::atomic<uint32_t> BackgroundFlags{0};
    QFont Font;  // for the credit text; set before drawing starts
    // Shows a draw error's text (caption DrawErrorCaption); empty: ShowBox at once. Set before
    // drawing starts.
    std::function<void(const std::string& text)> ShowDrawError;

    const TRect32& PictureRect() const { return Layout_.Picture; }
    const TRect32& PanelRect() const { return Layout_.Panel; }

    // A paint of the repaint area (device pixels): background, then the whole picture on show
    // (TFrameSource::PictureForPaint) or the cross. False when no picture was available.
    bool PaintContents(QPainter& painter, const QRect& client, const QRect& repaintArea);
    // The background picture and the credit text.
    void PaintBook(QPainter& painter, const QRect& client);
    // A picture just taken: its changed area. changed (when given) receives the device area
    // drawn. By reference: the caller's picture is read only during the call.
    void PaintNewFrame64c(QPainter& painter, const QRect& client, const TTickPicture& picture,
                          QRect* changed = nullptr);
    void DrawCross(QPainter& painter, const QRect& client);
    // A line of text in the credit text's style (black with a green outline, in Font) whose
    // baseline starts at origin.
    void DrawOutlined(QPainter& painter, const QPoint& origin, const QString& text);
    // The origin at which a line of text in Font starts so that all of it, outline included, lies
    // inside the client area at the margin: at the top-left corner, or at the bottom-left corner.
    QPoint TextOrigin(const QPaintDevice& device, const QRect& client, const QString& text,
                      bool bottom) const;

    // The device rectangle into which the frame's area source (frame pixels) is drawn for a frame
    // of frameWidth x frameHeight in a client area of that size.
    TRect32 FrameDest(const TRect32& source, int frameWidth, int frameHeight,
                      const QRect& client) const;

    static std::string DrawErrorText(const char* name, const TRect32& paint, const TRect32& frame,
                                     const TRect32& all, const TRect32& norm);
    void ReportDrawError(const char* name, const TRect32& paint, const TRect32& frame,
                         const TRect32& all, const TRect32& norm);

  private:
    // The source area of the picture, only where it meets the repaint area when one is given.
    void DrawPicture(QPainter& painter, const QRect& client, const TTickPicture& picture,
                     TRect32 source, const QRect* repaintArea, QRect* changed);
    TIsotropicMap MapFor(int logicalWidth, int logicalHeight, const QRect& client) const;
    void DrawCredit(QPainter& painter, const QRect& client);

    TFrameSource& Source_;
    std::span<const uint8_t> Books_;
    TBooksLayout Layout_;
    TDibDrawer Drawer_;  // used under the surface lock
};

}  // namespace torvane
