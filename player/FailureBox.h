#pragma once
// The window's box for one of the engine's failures (engine/EngineFailure.h): its title says
// what happened ("Bad IMG file", "Cannot open movie"), its text names the file and the reason,
// its detail gives the code. A failure met while the show played on opens its box without
// waiting (the window keeps working); one of a command blocks until the box is dismissed, or is
// kept while the thread holds a TBoxDeferral.
//
// Window thread.

#include "engine/EngineFailure.h"

namespace torvane {

void ShowFailureBox(const TEngineFailure& failure);

}  // namespace torvane
