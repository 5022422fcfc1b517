#include "tools/torvane-tool/EscapeName.h"

namespace torvane::tool {

// The help text describing the escaping below, for showing to the user.
const char* const EscapeNameHelp =
    "Names in the output have the backslash written as \\\\, line feed as \\n, carriage return\n"
    "as \\r, tab as \\t and any other control character as \\xHH (two hex digits), so that one\n"
    "line always stands for one item.\n";

// Escapes a name so it stays on one line and stays readable: backslash and the three common
// controls get short escapes, other control bytes get \xHH, and every other byte is copied
// unchanged. Because of this, UTF-8 names pass through as they are.
std::string EscapeName(std::string_view name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(name.size());
    for (const char c : name) {
        // The unsigned value lets bytes from 0x80 up compare as high values and pass unchanged.
        // For example, 0x1B becomes \x1B, from Hex[1] and Hex[0xB].
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                text += "\\\\";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    text += "\\x";
                    text += Hex[byte >> 4];
                    text += Hex[byte & 0xF];
                } else {
                    text += c;
                }
        }
    }
    return text;
}

}  // namespace torvane::tool
