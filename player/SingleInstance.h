#pragma once
// One player per desktop session: a start of the program while a player runs hands its work to
// that player over the session bus instead of opening a second window. The names (made absolute
// against this process's folder) are added there like a drop, each --open-movie runs that
// player's open-movie entry, and its window is raised (and goes to full screen with
// --full-screen).
//
// Exactly one of two starts at the same moment becomes the player: each first asks the bus for
// the player's well-known name, and only the one that got it opens a window; the other hands
// its work over (waiting while the new player is still starting).
//
// Threads: the program's main thread, with the QApplication built and before the window is.

#include <optional>

#include "player/CommandLine.h"

namespace torvane {

// The exit status when a running player took the command line's work: 0, or 1 when a name could
// not be added there ("torvane: NAME: not added: REASON" on standard error), a movie of
// --open-movie could not be shown or the player did not answer (in time) (a message on standard
// error). Nothing when this start is to open a window of its own: --new-window, no session bus, or
// no player on it.
std::optional<int> HandToRunningPlayer(const TCommandLine& line);

// How long a second start waits for the running player to answer an --open-movie (its answer
// waits while it shows an error box); then it says so and ends with status 1.
constexpr int OpenMovieTimeoutMs = 25000;

}  // namespace torvane
