#pragma once
// The [http] section of the output config (~/.config/torvane/output.conf):
//   [http]
//   listen = 127.0.0.1:8080        ([ADDR:]PORT, as --http takes it)
//   token-file = /srv/roof/token   (optional, as --http-token-file)
// Other sections are left to their readers. Lines starting with # or ; are comments.
// Plain function; blocks on reading the file.

#include <string>

#include "web/WebOptions.h"

namespace torvane {

// Reads the section into options; `enabled` when it has a listen line. A missing file or section
// leaves enabled false. False with error ("FILE:LINE: what is wrong") on a bad line of the section.
bool ReadHttpSettings(const std::string& path, TWebOptions& options, bool& enabled,
                      std::string& error);

}  // namespace torvane
