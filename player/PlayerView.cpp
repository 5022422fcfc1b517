#include "player/PlayerView.h"

#include <utility>

#include <QFontMetrics>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>

#include "common/Panel.h"
#include "platform/BoxDeferral.h"
#include "platform/MessageBoxService.h"
#include "resources/StringTable.h"

namespace torvane {

TPlayerView::TPlayerView(TFramePresenter& presenter, QWidget* parent)
    : QWidget(parent), Presenter_(presenter) {
    // The surface covers the whole client area: Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Presenter_.Font = font();
    Presenter_.ShowDrawError = [this](const std::string& text) { ShowDrawError(text); };
}

void TPlayerView::ShowDrawError(const std::string& text) {
    if (QThread::currentThread() != thread()) {
        // The timer thread: it waits for the box (outside the surface lock, see DrawTaken).
        ShowBox(text, TFramePresenter::DrawErrorCaption, MB_ICONEXCLAMATION);
        return;
    }
    // The window thread may be inside a paint: show the box once the paint is over.
    QMetaObject::invokeMethod(
        this, [text] { ShowBox(text, TFramePresenter::DrawErrorCaption, MB_ICONEXCLAMATION); },
        Qt::QueuedConnection);
}

void TPlayerView::Invalidate(bool erase) {
    Invalidate(rect(), erase);
}

void TPlayerView::Invalidate(const QRect& area, bool erase) {
    Dirty_ += area;
    if (erase) EraseFirst_ += area;
    update(area);
}

void TPlayerView::UpdateNow() {
    repaint(Dirty_);
}

void TPlayerView::FrameTaken(const TTickPicture& picture) {
    if (PanelPictureOn_) return;  // the panel's place shows the picture set for it
    QRect drawn;
    bool skipped = false;
    bool crossShown = false;
    {
        TBoxDeferral boxes;  // a draw error's box shows after the surface is unlocked
        std::unique_lock lock(SurfaceLock_, std::try_to_lock);
        if (!lock.owns_lock()) {
            skipped = true;
        } else if (!Surface_.isNull()) {
            QPainter painter(&Surface_);
            Presenter_.PaintNewFrame64c(painter, Surface_.rect(), picture, &drawn);
            crossShown = !drawn.isEmpty() && std::exchange(CrossShown_, false);
        }
    }
    if (skipped || crossShown) {
        // A paint holds the surface, or the scene still shows the cross of a window without a
        // frame: the window thread paints the whole scene anew, with this frame.
        QMetaObject::invokeMethod(
            this, [this] { ShowTaken(rect(), true); }, Qt::QueuedConnection);
    } else if (!drawn.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, drawn] { ShowTaken(drawn, false); }, Qt::QueuedConnection);
    }
}

void TPlayerView::ShowTaken(const QRect& area, bool paintAnew) {
    if (FirstFrameShown) FrameToShow_ = true;
    if (paintAnew)
        Invalidate(area, false);
    else
        update(area);
}

void TPlayerView::SetPanelPicture(const QImage& picture) {
    {
        std::lock_guard lock(SurfaceLock_);
        PanelPicture_ = picture;
        PanelPictureOn_ = !picture.isNull();
    }
    Invalidate(!picture.isNull() ? PanelArea() : rect(), false);
}

QRect TPlayerView::PanelArea() const {
    const TRect32 dest =
        Presenter_.FrameDest({0, 0, PanelWidth, PanelHeight}, PanelWidth, PanelHeight, rect());
    return QRect(QPoint(dest.Left, dest.Top), QPoint(dest.Right - 1, dest.Bottom - 1));
}

QImage TPlayerView::Snapshot() const {
    std::lock_guard lock(SurfaceLock_);
    return Surface_.copy();
}

void TPlayerView::RenderPending() {
    std::lock_guard lock(SurfaceLock_);
    RenderLocked();
}

void TPlayerView::EnsureSurfaceLocked() {
    if (Surface_.size() == size()) return;
    Surface_ = QImage(size(), QImage::Format_RGB32);
    Surface_.fill(palette().color(QPalette::Window));
    Dirty_ = rect();
    EraseFirst_ = rect();
}

void TPlayerView::RenderLocked() {
    EnsureSurfaceLocked();
    if (Dirty_.isEmpty() || Surface_.isNull()) return;
    QPainter painter(&Surface_);
    if (!EraseFirst_.isEmpty()) {
        painter.setClipRegion(EraseFirst_);
        painter.fillRect(Surface_.rect(), palette().color(QPalette::Window));
    }
    painter.setClipRegion(Dirty_);
    if (!Presenter_.PaintContents(painter, Surface_.rect(), Dirty_.boundingRect())) {
        CrossShown_ = true;
        if (PanelPicture_.isNull()) DrawOpenHint(painter);
    }
    if (!PanelPicture_.isNull()) painter.drawImage(PanelArea(), PanelPicture_);
    Dirty_ = QRegion();
    EraseFirst_ = QRegion();
}

// Nothing to show: a line at the bottom, in the credit text's style, tells how to open movies.
void TPlayerView::DrawOpenHint(QPainter& painter) {
    const QString hint = QString::fromUtf8(strings::OpenHint);
    Presenter_.DrawOutlined(painter, Presenter_.TextOrigin(Surface_, Surface_.rect(), hint, true),
                            hint);
}

void TPlayerView::paintEvent(QPaintEvent* event) {
    std::lock_guard lock(SurfaceLock_);
    RenderLocked();
    QPainter painter(this);
    for (const QRect& r : event->region()) painter.drawImage(r, Surface_, r);
    if (FrameToShow_) {
        FrameToShow_ = false;
        auto shown = std::exchange(FirstFrameShown, nullptr);
        shown();
    }
}

void TPlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    {
        std::lock_guard lock(SurfaceLock_);
        EnsureSurfaceLocked();
    }
    Invalidate(true);
}

}  // namespace torvane
