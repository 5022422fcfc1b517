#pragma once
// encode's guard: after the summary, the check lines of the made movie at both rates
// (checks/CheckReport.h), and on standard error, when the made movie fails where its source
// passes, which --dither avoids that (workflow/EncodeGuard.h). Main thread; blocks.

#include "encoder/EncodeOptions.h"

namespace torvane::tool {

void PrintEncodeCheck(const TEncodeOptions& made);

}  // namespace torvane::tool
