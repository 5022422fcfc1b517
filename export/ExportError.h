#pragma once
// The failure of an export: what went wrong, in one line for the user.

#include <stdexcept>
#include <string>

namespace torvane {

class TExportError : public std::runtime_error {
  public:
    explicit TExportError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace torvane
