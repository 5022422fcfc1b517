#include "presentation/DefaultSize.h"

#include <algorithm>
#include <cmath>

namespace torvane {
namespace {

// Rounds to the nearest integer, a half to the even neighbour.
int RoundEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

// The divisor of the screen width for the window without the background picture.
int WidthDivisor(int screenWidth, int f) {
    if (screenWidth >= 640 && screenWidth <= 800) {
        if (f == 2) f = 3;
    } else if (screenWidth >= 801 && screenWidth <= 1023) {
        f = RoundEven(f / 1.25);
    } else if (screenWidth >= 1024 && screenWidth <= 1279) {
        if (f == 3) f = 4;
    } else if (screenWidth > 1280) {
        f = RoundEven(f / 1.25);
    }
    return std::max(f, 1);
}

// Makes the scene c x d smaller until the window around it fits the available area: with the
// background, whole-number scales of the picture (never below one); without it, the same
// proportions.
// unitWidth x unitHeight: the picture's size at scale 1.
void FitAvailable(const TScreenMetrics& screen, bool showBackground, int unitWidth, int unitHeight,
                  int& c, int& d) {
    const int roomWidth = screen.AvailableWidth - screen.FrameWidth;
    const int roomHeight =
        screen.AvailableHeight - screen.FrameHeight - screen.MenuHeight - screen.ExtraHeight;
    if (c <= roomWidth && d <= roomHeight) return;
    if (roomWidth <= 0 || roomHeight <= 0) return;  // nothing sensible fits: keep the size
    if (showBackground) {
        const int e = std::max(1, std::min(roomWidth / unitWidth, roomHeight / unitHeight));
        if (e * unitWidth < c) {
            c = e * unitWidth;
            d = e * unitHeight;
        }
        return;
    }
    const double scale = std::min(double(roomWidth) / c, double(roomHeight) / d);
    c = RoundEven(c * scale);
    d = RoundEven(d * scale);
}

}  // namespace

TDefaultSize ComputeDefaultSize(const TScreenMetrics& screen, int pictureWidth, int pictureHeight,
                                bool showBackground) {
    const int sw = screen.ScreenWidth;
    const int sh = screen.ScreenHeight;
    int c = std::min(sw, pictureWidth);
    int d = std::min(sh, pictureHeight);
    if (c <= 0) c = 128;
    if (d <= 0) d = 80;
    const int unitWidth = c, unitHeight = d;
    if (showBackground) {
        int e = std::min(sw / c, sh / d);
        if (e <= 0) e = 1;
        c *= e;
        d *= e;
    } else {
        const int f = WidthDivisor(sw, sw / c);
        const double cd = c;
        d = RoundEven(double(sw) * d / (f * cd));
        c = RoundEven(double(sw) / f);
    }
    if (screen.AvailableWidth > 0 && screen.AvailableHeight > 0)
        FitAvailable(screen, showBackground, unitWidth, unitHeight, c, d);
    TDefaultSize size;
    size.ClientWidth = std::max(128, c);
    size.ClientHeight = std::max(80, d);
    size.DefaultWidth = size.ClientWidth + screen.FrameWidth;
    size.DefaultHeight =
        size.ClientHeight + screen.FrameHeight + screen.MenuHeight + screen.ExtraHeight;
    return size;
}

bool KeepOnScreen(const TScreenMetrics& screen, const TRect32& outer, const TDefaultSize& size,
                  int& left, int& top) {
    const bool widthFits = screen.ScreenWidth >= outer.Left + size.DefaultWidth;
    const bool heightFits = screen.ScreenHeight >= outer.Top + size.DefaultHeight;
    if (widthFits && heightFits) return false;
    left = widthFits ? 0 : std::max(screen.ScreenWidth - size.DefaultWidth, 0);
    top = heightFits ? 0 : std::max(screen.ScreenHeight - size.DefaultHeight, 0);
    return true;
}

}  // namespace torvane
