#pragma once
// The question asked before the player closes while its panel output is on: closing ends the
// show and blanks the roof, so a stray key or click must not do it. The box defaults to No, so
// that Enter or Esc on it keeps the show going.
//
// Threads: the window thread; blocks in the box's own event loop until it is answered.

class QWidget;

namespace torvane {

inline constexpr const char* EndShowCaption = "End the show?";
inline constexpr const char* EndShowText = "End the show? The roof goes dark.";
// The box's object name, by which a test or an accessibility tool finds it.
inline constexpr const char* EndShowObjectName = "EndShowQuestion";

// True when the user chose Yes.
bool AskEndShow(QWidget* parent);

}  // namespace torvane
