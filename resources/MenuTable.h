#pragma once
// The menus of the program's windows as data: MIVO, the player window's menu bar, and MENU_STAT,
// the statistic window's. A table is read in order: a popup opens a submenu (or a top-level menu),
// its entries follow, and an end closes it. An item at the outermost level sits on the menu bar
// itself.

#include <cstdint>
#include <span>

#include "resources/Commands.h"

namespace torvane {

enum class TMenuKind : uint8_t { Popup, End, Item, Separator };

// Whether an item carries a check mark: never (None), or checkable and initially off or on.
enum class TMenuCheck : uint8_t { None, Off, On };

struct TMenuEntry {
    TMenuKind Kind;
    int Command;       // items only
    const char* Text;  // '&' marks the mnemonic
    const char* Hint;  // shortcut hint shown right-aligned after the text; "" when none
    TMenuCheck Check;
};

namespace menu {
constexpr TMenuEntry Popup(const char* text) {
    return {TMenuKind::Popup, 0, text, "", TMenuCheck::None};
}
constexpr TMenuEntry End() {
    return {TMenuKind::End, 0, "", "", TMenuCheck::None};
}
constexpr TMenuEntry Separator() {
    return {TMenuKind::Separator, 0, "", "", TMenuCheck::None};
}
constexpr TMenuEntry Item(int command, const char* text, const char* hint = "",
                          TMenuCheck check = TMenuCheck::None) {
    return {TMenuKind::Item, command, text, hint, check};
}
}  // namespace menu

inline constexpr TMenuEntry MenuMIVO[] = {
    menu::Popup("&File"),
    menu::Item(cmOpen, "&Open...", "Ctrl+O"),
    menu::Item(cmMakeMovie, "&Make IMG movie..."),
    menu::Item(cmExportVideo, "&Export video..."),
    menu::Item(cmCheckMovie, "&Check movie..."),
    menu::Separator(),
    menu::Item(cmFirstFrame, "&First frame", "Home"),
    menu::Item(cmNextFrame, "&Next frame", "Right"),
    menu::Item(cmNextKeyFrame, "Next &key frame", "F7"),
    menu::Item(cmPreviousFrame, "P&revious frame", "Left"),
    menu::Item(cmSecondForward, "One second f&orward", "Shift+Right"),
    menu::Item(cmSecondBack, "One second &back", "Shift+Left"),
    menu::Item(cmPauseView, "&Pause view", "Space", TMenuCheck::Off),
    menu::Separator(),
    menu::Item(cmFirstMovie, "&First movie", "Ctrl+Home"),
    menu::Item(cmPreviousMovie, "Pre&vious movie", "Page Up"),
    menu::Item(cmNextMovie, "Ne&xt movie", "Page Down"),
    menu::Separator(),
    menu::Item(cmExit, "E&xit", "Ctrl+Q"),
    menu::End(),
    menu::Popup("&Options"),
    menu::Item(cmSleepWhenIdle, "&Sleep when idle time", "", TMenuCheck::On),
    menu::Item(cmWriteLog, "Write &log to file", "", TMenuCheck::Off),
    menu::Item(cmPanelOutput, "Panel &output..."),
    menu::Popup("Movie se&quence"),
    menu::Item(cmForward, "&Forward", "", TMenuCheck::On),
    menu::Item(cmReplaceOnOpen, "&Replace on open", "", TMenuCheck::On),
    menu::End(),
    menu::Popup("&IMG movies"),
    menu::Popup("&Frame rate"),
    menu::Item(cm50Fps, "5&0 fps", "", TMenuCheck::On),
    menu::Item(cm55Fps, "5&5,5 fps", "", TMenuCheck::Off),
    menu::End(),
    menu::Item(cmFileBuffering, "File &buffering", "", TMenuCheck::On),
    menu::End(),
    menu::Separator(),
    menu::Item(cmGammaCorrection, "&Gamma correction", "", TMenuCheck::On),
    menu::Popup("So&und"),
    menu::Item(cmVolumeUp, "Volume &up", "0"),
    menu::Item(cmVolumeDown, "Volume &down", "9"),
    menu::Item(cmMute, "&Mute", "M", TMenuCheck::Off),
    menu::End(),
    menu::Item(cmRefresh, "Refresh", "F5"),
    menu::Popup("&Window"),
    menu::Item(cmBackgroundPicture, "&Background picture", "B", TMenuCheck::On),
    menu::Item(cmStretchToWindow, "&Stretch to window", "", TMenuCheck::On),
    menu::Item(cmAlwaysOnTop, "&Always on top", "", TMenuCheck::Off),
    menu::Item(cmDefaultSize, "&Default size"),
    menu::Item(cmFullScreen, "&Full screen", "F11", TMenuCheck::Off),
    menu::End(),
    menu::Popup("&View"),
    menu::Item(cmStatistic, "&Statistic", "S"),
    menu::Item(cmLogbook, "&Logbook", "L"),
    menu::Item(cmPlaylist, "&Playlist", "Q"),
    menu::End(),
    menu::End(),
    menu::Popup("&?"),
    menu::Item(cmShortcuts, "&Keyboard shortcuts"),
    menu::Item(cmAbout, "&About"),
    menu::End(),
};

inline constexpr TMenuEntry MenuStat[] = {
    menu::Item(cmStatUpdateNow, "&Update Now!"),
    menu::Popup("Options"),
    menu::Item(cmStatEveryFrame, "&Auto update every frame", "", TMenuCheck::Off),
    menu::Item(cmStatEverySecond, "Auto update &1 sec.", "", TMenuCheck::On),
    menu::Item(cmStatEveryFiveSeconds, "Auto update &5 sec.", "", TMenuCheck::Off),
    menu::Item(cmStatManual, "&Manual update", "", TMenuCheck::Off),
    menu::End(),
};

}  // namespace torvane
