#pragma once
#include <cstdio>

#include "platform/MessageBoxService.h"

namespace torvane {

// The box of command-line tools: one line "caption: text" on standard error; never blocks.
class TConsoleMessageBox : public TMessageBoxService {
  public:
    explicit TConsoleMessageBox(std::FILE* out = stderr) : Out_(out) {}
    int Show(const std::string& text, const std::string& caption, unsigned type) override;

  private:
    std::FILE* Out_;
};

}  // namespace torvane
