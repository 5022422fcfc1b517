#pragma once
// One player per desktop session: a start of the program while a player runs hands its work to
// that player over the session bus instead of opening a second window. The names (made absolute
// against this process's folder) are added there like a drop, each --open-movie runs that
// player's open-movie entry, and its window is raised.
//
// Threads: the program's main thread, with the QApplication built and before the window is.

#include <optional>

#include "player/CommandLine.h"

namespace torvane {

// The exit status when a running player took the command line's work: 0, or 1 when a name could
// not be added there, a movie of --open-movie could not be shown or the player did not answer
// (each said on standard error: "torvane: NAME: not added: REASON" for a name).
// Nothing when this start is to open a window of its own: --new-window, no session bus, or no
// player on it.
std::optional<int> HandToRunningPlayer(const TCommandLine& line);

}  // namespace torvane
