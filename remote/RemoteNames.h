#pragma once
// How names travel over the session bus: a caller makes its relative names absolute before it
// hands them to a player running in another folder, and a file:// URI becomes the local name it
// stands for. Names are bytes in the file system's encoding. Any thread.

#include <optional>
#include <string>

#include <QString>

namespace torvane {

// name made absolute against folder (an absolute folder): a name starting with '/' stays as it
// is; any other (also a pattern, whose '*' and '?' stay) gets folder and '/' put in front. An
// empty name stays empty.
std::string AbsoluteName(const std::string& name, const std::string& folder);

// The local file a file:// URI names (host empty or "localhost"), its percent-escapes decoded to
// the name's bytes. Nothing for another scheme, another host, a query or fragment, a path that is
// not absolute or that holds a NUL.
std::optional<std::string> LocalFileOfUri(const QString& uri);

// Whether a URI's scheme is "file" (in any case).
bool IsFileUri(const QString& uri);

}  // namespace torvane
