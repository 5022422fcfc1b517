#pragma once
// The error box of a decoder's error, as the system has always shown it: text "Bad IMG file"
// (for AVI files too), caption "#" and the whole code, the error sign, and under it the file's
// full name and the reason. Code 0 shows nothing.
//
// Any thread; blocks until the box is dismissed, or keeps it when the thread holds a
// TBoxDeferral (platform/BoxDeferral.h), as ShowBox does.

#include "decoders/DecodeError.h"

namespace torvane {

void ShowDecodeError(const TDecodeError& error);

}  // namespace torvane
