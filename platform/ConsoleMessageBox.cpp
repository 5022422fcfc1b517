#include "platform/ConsoleMessageBox.h"

namespace torvane {

int TConsoleMessageBox::Show(const std::string& text, const std::string& caption, unsigned) {
    std::fprintf(Out_, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(Out_);
    return IDOK;
}

}  // namespace torvane
