#pragma once
// The program's string table: every text the user sees from the engine and the window, by its
// entry number.

namespace torvane::strings {

inline constexpr const char* SystemError = "System Error";                    // entry 3
inline constexpr const char* BadImgFile = "Bad IMG file";                     // entry 4
inline constexpr const char* NoMoreTimers = "In system of no more free timers";  // entry 6
inline constexpr const char* ContactLine = "Torvane Player, by the Torvane project";  // entry 36
inline constexpr const char* Pause = "pause";                                 // entry 37
inline constexpr const char* Play = "play";                                   // entry 38

}  // namespace torvane::strings
