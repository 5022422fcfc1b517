#pragma once
#include <string_view>

namespace torvane {

// Where FFmpeg's messages go. By default FFmpeg prints its warnings and errors about damaged
// files on stderr, a line for every frame it cannot decode; a desktop program sends them to its
// diagnostic output instead. Messages of warning level and above reach the sink, each formatted
// as FFmpeg prints it (with its "[codec @ address]" prefix at the start of a line); less severe
// ones are dropped. A null sink drops everything.
//
// Threads: call before FFmpeg is used by other threads; the sink is then called from any thread
// that decodes, so it must be thread-safe.
using TFfmpegSink = void (*)(std::string_view text);
void RouteFfmpegMessages(TFfmpegSink sink);

}  // namespace torvane
