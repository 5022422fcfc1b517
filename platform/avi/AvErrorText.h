#pragma once
// FFmpeg's own text for one of its error codes (av_strerror), for the messages of every program
// and test that uses FFmpeg: "Invalid data found when processing input" for AVERROR_INVALIDDATA,
// the system's text for an AVERROR(errno), "Error number N occurred" for a code FFmpeg does not
// know (N whole, never cut). Pure; any thread.

#include <string>

namespace torvane {

std::string AvErrorText(int code);

}  // namespace torvane
