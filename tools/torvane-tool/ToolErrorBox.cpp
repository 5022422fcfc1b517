/*
 * Writes each box to standard error, escaped, and keeps the code of the first caption starting
 * with '#', which PrintError prints.
 */
#include "tools/torvane-tool/ToolErrorBox.h"

#include <cstdio>

#include "resources/StringTable.h"
#include "tools/torvane-tool/EscapeName.h"

namespace torvane::tool {

int TToolErrorBox::Show(const std::string& text, const std::string& caption, unsigned) {
    std::fprintf(stderr, "torvane-tool: %s: %s\n", EscapeName(caption).c_str(),
                 EscapeName(text).c_str());
    // Later '#' captions are ignored; caption "#12" stores "12".
    if (!Code_ && caption.starts_with('#')) Code_ = caption.substr(1);
    return IDOK;
}

int TToolErrorBox::PrintError() const {
    // With no code kept this prints "error " and still returns 2.
    std::printf("error %s\n", Code_.value_or("").c_str());
    return 2;
}

void ShowDecodeError(const TDecodeError& error) {
    // Code 0 means no error, so no box is shown.
    if (error.Code == 0) return;
    ShowBox(strings::BadImgFile, ErrorCaption(error.Code), MB_OK | MB_ICONERROR, error.Detail());
}

}  // namespace torvane::tool
