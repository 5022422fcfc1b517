#pragma once
// The program's string table: every text the user sees from the engine and the window, by its
// entry number.

namespace torvane::strings {

inline constexpr const char* SystemError = "System Error";                            // entry 3
inline constexpr const char* BadImgFile = "Bad IMG file";                             // entry 4
inline constexpr const char* NoMoreTimers = "In system of no more free timers";       // entry 6
inline constexpr const char* ContactLine = "Torvane Player, by the Torvane project";  // entry 36
inline constexpr const char* Pause = "pause";                                         // entry 37
inline constexpr const char* Play = "play";                                           // entry 38

// Texts of this program beyond the original table.
// The reader thread ended on an error it could not handle (the error's text follows).
inline constexpr const char* ReaderStopped = "Playback stopped reading movies: ";
// The first screen, while nothing plays: how to open movies.
inline constexpr const char* OpenHint = "Open movies with Ctrl+O, or drop files on the window";

// The open dialog: its default extension and its file types (description and pattern of each).
inline constexpr const char* DefaultExtension = "img";                        // entry 7
inline constexpr const char* MovieOrListPattern = "*.img;*.avi;*.lst;*.txt";  // entry 9
inline constexpr const char* ImgPattern = "*.img";                            // entry 10
inline constexpr const char* ListPattern = "*.lst;*.txt";                     // entry 11
inline constexpr const char* MovieOrList = "Movie or list";                   // entry 12
inline constexpr const char* ImgMovies = "Torvane movie (*.img)";             // entry 13
inline constexpr const char* ListFiles = "List files (*.lst;*.txt)";          // entry 14
inline constexpr const char* AllPattern = "*.*";                              // entry 15
inline constexpr const char* AllFiles = "All files (*.*)";                    // entry 16
inline constexpr const char* AviPattern = "*.avi";                            // entry 17
inline constexpr const char* VideoFiles = "Video files (*.avi)";              // entry 18

}  // namespace torvane::strings
