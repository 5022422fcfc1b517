#pragma once
// The failure of an export: what went wrong, in one line for the user.

#include <string>

#include "common/TorvaneError.h"

namespace torvane {

class TExportError : public TTorvaneError {
  public:
    explicit TExportError(const std::string& message) : TTorvaneError(message) {}
};

}  // namespace torvane
