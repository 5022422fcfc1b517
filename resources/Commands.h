#pragma once
// Command numbers of the player window's menu and key table, and of the statistic window's menu.
// A command reaches its window's handler as message WM_COMMAND_BASE + number; numbers 100..150
// belong to the windows' own handlers, those without one do nothing.

namespace torvane {

constexpr int cmFirstOwn = 100;  // first and last number handled by the windows themselves
constexpr int cmLastOwn = 150;

// The player window.
constexpr int cmStretchToWindow = 101;
constexpr int cmBackgroundPicture = 102;
constexpr int cmAbout = 103;
constexpr int cmOpen = 104;
constexpr int cmNextFrame = 105;
constexpr int cmPauseView = 106;
constexpr int cmReplaceOnOpen = 107;
constexpr int cmExit = 108;
constexpr int cmDefaultSize = 109;
constexpr int cm50Fps = 110;
constexpr int cm55Fps = 111;
constexpr int cmSleepWhenIdle = 112;
constexpr int cmAlwaysOnTop = 113;
constexpr int cmGammaCorrection = 114;
constexpr int cmStatistic = 115;
constexpr int cmLogbook = 116;
constexpr int cmFileBuffering = 117;
constexpr int cmRefresh = 118;
constexpr int cmNextKeyFrame = 119;
constexpr int cmNextMovie = 120;
constexpr int cmForward = 121;
constexpr int cmPreviousMovie = 122;
constexpr int cmFirstMovie = 123;
constexpr int cmFirstFrame = 124;
constexpr int cmWriteLog = 125;
constexpr int cmMinimize = 126;  // key Shift+Esc only
constexpr int cmEscape = 127;    // key Esc only
constexpr int cmExportVideo = 135;
constexpr int cmCheckMovie = 130;   // File > Check movie...: flashes and brightness
constexpr int cmPanelOutput = 148;  // Options > Panel output...: the roof's panel over the network
constexpr int cmMakeMovie = 134;    // File > Make IMG movie...: encode a video into an IMG movie
constexpr int cmFullScreen = 146;   // Options > Window > Full screen (F11)
constexpr int cmPlaylist = 147;     // Options > View > Playlist (Q)
constexpr int cmShortcuts = 149;    // ? > Keyboard shortcuts: every key of the key table
constexpr int cmPreviousFrame = 136;  // File > Previous frame (Left): the frame before, whole
constexpr int cmSecondForward = 137;  // File > One second forward (Shift+Right)
constexpr int cmSecondBack = 138;     // File > One second back (Shift+Left)
constexpr int cmVolumeUp = 139;       // Options > Sound > Volume up (0)
constexpr int cmVolumeDown = 140;     // Options > Sound > Volume down (9)
constexpr int cmMute = 141;           // Options > Sound > Mute (M)

// The statistic window.
constexpr int cmStatUpdateNow = 118;
constexpr int cmStatEveryFrame = 121;
constexpr int cmStatEverySecond = 122;
constexpr int cmStatEveryFiveSeconds = 123;
constexpr int cmStatManual = 124;

}  // namespace torvane
