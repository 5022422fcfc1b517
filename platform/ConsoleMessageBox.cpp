/*
 * Prints each box as one "caption: text" line and returns IDOK at once. A detail is added after ":
 * " with each newline turned into "; ", so the detail "a\nb" gives "caption: text: a; b".
 */
#include "platform/ConsoleMessageBox.h"

namespace torvane {

int TConsoleMessageBox::Show(const std::string& text, const std::string& caption, unsigned) {
    std::fprintf(Out_, "%s: %s\n", caption.c_str(), text.c_str());
    // The flush makes the line appear at once, even when the stream is buffered.
    std::fflush(Out_);
    return IDOK;
}

int TConsoleMessageBox::ShowDetailed(const std::string& text, const std::string& caption,
                                     unsigned type, const std::string& detail) {
    std::string line = text;
    if (!detail.empty()) {
        line += ": ";
        for (const char c : detail) {
            if (c == '\n') {
                line += "; ";
            } else {
                line += c;
            }
        }
    }
    return Show(line, caption, type);
}

}  // namespace torvane
