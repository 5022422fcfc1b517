#pragma once
// Names as torvane-tool prints them. A file name may hold any byte but '/' and NUL; printed as it
// is, a line end or a terminal's control sequence in a name would forge the tool's output. So every
// name (and every message that holds one) goes through EscapeName: the backslash becomes "\\",
// LF "\n", CR "\r", tab "\t", and every other control character (bytes 0x01 to 0x1F and 0x7F)
// "\xHH" with two upper-case hex digits. Other bytes, UTF-8 included, pass as they are.
// Thread-safe.

#include <string>
#include <string_view>

namespace torvane::tool {

std::string EscapeName(std::string_view name);

// The paragraph of --help that explains the escaping.
extern const char* const EscapeNameHelp;

}  // namespace torvane::tool
