#pragma once
// The end of an encode that made nothing, with the one line the user is shown. BadInput: the
// input, an option or the output's place is not acceptable; Failed: writing broke down on the
// way; Cancelled: the user stopped it. In every case nothing is left behind. Plain value type.

#include <string>

#include "common/TorvaneError.h"

namespace torvane {

class TEncodeError : public TTorvaneError {
  public:
    enum TKind { BadInput, Failed, Cancelled };
    TEncodeError(TKind kind, const std::string& message) : TTorvaneError(message), Kind(kind) {}
    TKind Kind;
};

}  // namespace torvane
