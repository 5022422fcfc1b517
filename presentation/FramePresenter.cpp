/*
 * Draws the scene through a painter. PaintContents and PaintNewFrame64c both go through
 * DrawPicture, which picks one isotropic map: from the background picture's size when the
 * background is shown, otherwise from the frame's size. It clips the source to the repaint area in
 * frame pixels and hands the device rectangle to the DIB drawer. A negative device or source size
 * pauses the source and reports the rectangles. BackgroundFlags carries state across calls so the
 * background is redrawn once per change between AVI and IMG pictures on a palette screen.
 */
#include "presentation/FramePresenter.h"

#include <algorithm>
#include <cstdio>

#include <QFontMetrics>
#include <QPainter>

#include "platform/MessageBoxService.h"

namespace torvane {
namespace {

int32_t Width(const TRect32& r) {
    return r.Right - r.Left;
}
int32_t Height(const TRect32& r) {
    return r.Bottom - r.Top;
}

TRect32 Offset(TRect32 r, int32_t dx, int32_t dy) {
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// The common part of two rectangles; false when it is empty.
bool Intersect(const TRect32& a, const TRect32& b, TRect32& out) {
    out = {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
           std::min(a.Bottom, b.Bottom)};
    return out.Left < out.Right && out.Top < out.Bottom;
}

// QRect's right() and bottom() are the last pixel inside, so one is added to make the edges
// exclusive, as Width and Height expect; a 10 x 10 QRect at 0,0 becomes (0,0,10,10).
TRect32 FromQRect(const QRect& r) {
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}
QRect ToQRect(const TRect32& r) {
    return QRect(r.Left, r.Top, Width(r), Height(r));
}

}  // namespace

TFramePresenter::TFramePresenter(TFrameSource& source, std::span<const uint8_t> books)
    : Source_(source), Books_(books), Layout_(ReadBooksLayout(books)) {}

TIsotropicMap TFramePresenter::MapFor(int logicalWidth, int logicalHeight,
                                      const QRect& client) const {
    if (!StretchToWindow) return {};
    return TIsotropicMap(logicalWidth, logicalHeight, client.width(), client.height());
}

bool TFramePresenter::PaintContents(QPainter& painter, const QRect& client,
                                    const QRect& repaintArea) {
    // The background goes first so that the picture drawn next lands on top of it; the result is
    // true only when the source had a picture.
    if (ShowBackground) PaintBook(painter, client);
    if (const TTickPicture* picture = Source_.PictureForPaint()) {
        DrawPicture(painter, client, *picture, {0, 0, picture->Width, picture->Height},
                    &repaintArea, nullptr);
        return true;
    }
    if (CrossWhenEmpty) DrawCross(painter, client);
    return false;
}

void TFramePresenter::PaintBook(QPainter& painter, const QRect& client) {
    if (!Books_.empty()) {
        const TRect32& picture = Layout_.Picture;
        const TRect32 dest = MapFor(picture.Right, picture.Bottom, client).ToDevice(picture);
        // A negative device size pauses playback and reports the client area and the destination;
        // the other two rectangles are sent empty.
        if (Width(dest) < 0 || Height(dest) < 0) {
            Source_.PauseForError();
            ReportDrawError("PaintBook", FromQRect(client), dest, {}, {});
        } else if (const TBitmapInfoHeader* header = BooksPicture(Books_)) {
            // The source height is taken as an absolute value because a DIB header with a negative
            // height stores its rows top-down.
            Drawer_.Draw(painter, ToQRect(dest), *header, nullptr,
                         {0, 0, header->Width, std::abs(header->Height)});
        }
    }
    DrawCredit(painter, client);
}

void TFramePresenter::DrawCredit(QPainter& painter, const QRect& client) {
    const QString text = QString::fromUtf8(CreditText);
    DrawOutlined(painter, TextOrigin(*painter.device(), client, text, false), text);
}

QPoint TFramePresenter::TextOrigin(const QPaintDevice& device, const QRect& client,
                                   const QString& text, bool bottom) const {
    const QFontMetrics metrics(Font, &device);
    // A glyph that reaches left of its origin (a negative bearing) moves the text right.
    const QRect ink = metrics.boundingRect(text);
    // Example: with a glyph bearing of -2, ink.left() is -2 and the text starts 2 pixels further
    // right, at left + 4 + 2.
    const int x = client.left() + TextMargin + std::max(0, -ink.left());
    // client.bottom() + 1 is the exclusive bottom edge, and the extra 2 keeps the lower outline
    // copy inside; with bottom 479 and descent 3 the baseline is at 480 - 4 - 2 - 3 = 471.
    const int y = bottom ? client.bottom() + 1 - TextMargin - 2 - metrics.descent()
                         : client.top() + TextMargin + metrics.ascent();
    return {x, y};
}

void TFramePresenter::DrawOutlined(QPainter& painter, const QPoint& origin, const QString& text) {
    painter.save();
    painter.setFont(Font);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(QColor(0, 255, 0));
    // Green copies at (0,0), (0,2) and (2,0) and the black one at (1,1) leave a green rim around
    // the black glyphs; save and restore keep the caller's pen and font.
    for (const QPoint offset : {QPoint(0, 0), QPoint(0, 2), QPoint(2, 0)})
        painter.drawText(origin + offset, text);
    painter.setPen(Qt::black);
    painter.drawText(origin + QPoint(1, 1), text);
    painter.restore();
}

TRect32 TFramePresenter::FrameDest(const TRect32& source, int frameWidth, int frameHeight,
                                   const QRect& client) const {
    const bool background = ShowBackground;
    TRect32 dest = source;
    // With the background, the frame sits at the panel's place inside the picture, so it is moved
    // there before being mapped with the picture's scale.
    if (background) dest = Offset(dest, Layout_.Panel.Left, Layout_.Panel.Top);
    const TIsotropicMap map = background
                                  ? MapFor(Layout_.Picture.Right, Layout_.Picture.Bottom, client)
                                  : MapFor(frameWidth, frameHeight, client);
    return map.ToDevice(dest);
}

void TFramePresenter::PaintNewFrame64c(QPainter& painter, const QRect& client,
                                       const TTickPicture& picture, QRect* changed) {
    DrawPicture(painter, client, picture, picture.Changed, nullptr, changed);
}

void TFramePresenter::DrawPicture(QPainter& painter, const QRect& client,
                                  const TTickPicture& picture, TRect32 source,
                                  const QRect* repaintArea, QRect* changed) {
    const bool background = ShowBackground;
    const TIsotropicMap map = background
                                  ? MapFor(Layout_.Picture.Right, Layout_.Picture.Bottom, client)
                                  : MapFor(picture.Width, picture.Height, client);
    TRect32 paint;
    if (repaintArea) {
        // The repaint area in the frame's own pixels: logical, then moved off the panel's place.
        paint = map.ToLogical(FromQRect(*repaintArea));
        const TRect32 inFrame =
            background ? Offset(paint, -Layout_.Panel.Left, -Layout_.Panel.Top) : paint;
        TRect32 common;
        if (!Intersect(inFrame, source, common)) return;
        source = common;
    }
    const TRect32 dest = FrameDest(source, picture.Width, picture.Height, client);
    const bool avi = !picture.IsImg();
    const bool palette = PaletteDevice;
    // Any negative size, device or source, pauses playback and reports all four rectangles;
    // otherwise changed receives the destination only when the drawer reports success.
    if (Width(dest) < 0 || Height(dest) < 0 || Width(source) < 0 || Height(source) < 0) {
        Source_.PauseForError();
        ReportDrawError(repaintArea ? "PaintNewFrame64c" : "PaintNewFrame64c(NULL)", paint, dest,
                        FromQRect(client), source);
    } else if (Drawer_.Draw(painter, ToQRect(dest), picture, source) && changed) {
        *changed = ToQRect(dest);
    }
    // On a palette screen the background is drawn halftoned behind AVI movies and plain behind
    // IMG movies, once at each change of kind.
    if (background && palette) {
        const uint32_t flags = BackgroundFlags;
        // Flags of zero mean the plain background was drawn last. An AVI picture switches them to
        // halftone and an IMG picture back to zero, and the whole client area then counts as
        // changed.
        if ((avi && flags == 0) || (!avi && flags != 0)) {
            BackgroundFlags = avi ? DDF_HALFTONE : 0;
            PaintBook(painter, client);
            if (changed) *changed = client;
        }
    }
}

void TFramePresenter::DrawCross(QPainter& painter, const QRect& client) {
    if (client.isEmpty()) return;
    painter.drawLine(client.topLeft(), client.bottomRight());
    painter.drawLine(client.bottomLeft(), client.topRight());
}

std::string TFramePresenter::DrawErrorText(const char* name, const TRect32& paint,
                                           const TRect32& frame, const TRect32& all,
                                           const TRect32& norm) {
    // snprintf cuts a longer text to 100 characters and still ends it with a zero.
    char text[101];  // the box shows at most 100 characters
    std::snprintf(text, sizeof text,
                  "%s Rects: AErPaint(%d,%d;%d,%d) AErFrame(%d,%d;%d,%d) AErAll(%d,%d;%d,%d) "
                  "AErnorm(%d,%d;%d,%d)",
                  name, paint.Left, paint.Top, paint.Right, paint.Bottom, frame.Left, frame.Top,
                  frame.Right, frame.Bottom, all.Left, all.Top, all.Right, all.Bottom, norm.Left,
                  norm.Top, norm.Right, norm.Bottom);
    return text;
}

void TFramePresenter::ReportDrawError(const char* name, const TRect32& paint, const TRect32& frame,
                                      const TRect32& all, const TRect32& norm) {
    const std::string text = DrawErrorText(name, paint, frame, all, norm);
    if (ShowDrawError)
        ShowDrawError(text);
    else
        ShowBox(text, DrawErrorCaption, MB_ICONEXCLAMATION);
}

}  // namespace torvane
