#pragma once
// The player window's default size: the background picture at the largest whole-number scale that
// fits the screen, or, without the background, a window of about the screen width divided by a
// factor chosen by the screen width, in the picture's proportions. Pure arithmetic, no window.

#include "common/PictureTypes.h"

namespace torvane {

struct TScreenMetrics {
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    int FrameWidth = 0;   // the window frame's left plus right border
    int FrameHeight = 0;  // the window frame's top (with the caption) plus bottom border
    int MenuHeight = 0;   // one line of menu bar
    // The part of the screen a window may take (without panels and docks) and the height of what
    // the window shows below the scene (a status line). With an available area, the scene's size
    // is chosen as before and then made smaller until the whole window fits into that area.
    // 0 x 0: no such limit.
    int AvailableWidth = 0;
    int AvailableHeight = 0;
    int ExtraHeight = 0;
};

struct TDefaultSize {
    int ClientWidth = 0;  // the area the scene gets, at least 128 x 80
    int ClientHeight = 0;
    int DefaultWidth = 0;  // outer size: client, frame and menu bar
    int DefaultHeight = 0;
};

// pictureWidth x pictureHeight: the background picture's size (used with or without it).
TDefaultSize ComputeDefaultSize(const TScreenMetrics& screen, int pictureWidth, int pictureHeight,
                                bool showBackground);

// Where a window whose outer rectangle is outer moves to take the default size and stay on the
// screen: false when it stays where it is; otherwise left and top receive the new corner.
bool KeepOnScreen(const TScreenMetrics& screen, const TRect32& outer, const TDefaultSize& size,
                  int& left, int& top);

}  // namespace torvane
