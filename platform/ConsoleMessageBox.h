#pragma once
#include <cstdio>

#include "platform/MessageBoxService.h"

namespace torvane {

// The box of command-line tools: one line "caption: text" on standard error (with a detail text:
// "caption: text: detail", the detail's line ends as "; "); never blocks.
class TConsoleMessageBox : public TMessageBoxService {
  public:
    explicit TConsoleMessageBox(std::FILE* out = stderr) : Out_(out) {}
    int Show(const std::string& text, const std::string& caption, unsigned type) override;
    int ShowDetailed(const std::string& text, const std::string& caption, unsigned type,
                     const std::string& detail) override;

  private:
    std::FILE* Out_;
};

}  // namespace torvane
