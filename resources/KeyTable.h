#pragma once
// The player window's key table MIVO as data. A virtual-key entry matches a pressed key with
// exactly the listed modifier keys held; a character entry matches the typed character, each case
// listed apart. Entries are tried in order; the first match gives the command.

#include <cstdint>

#include "resources/Commands.h"

namespace torvane {

// Virtual-key codes (those of the original system; letters and digits are their upper-case
// character codes).
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;  // Page Up
constexpr uint16_t VK_NEXT = 0x22;   // Page Down
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_F1 = 0x70;
constexpr uint16_t VK_F3 = 0x72;
constexpr uint16_t VK_F5 = 0x74;
constexpr uint16_t VK_F7 = 0x76;
constexpr uint16_t VK_F8 = 0x77;
constexpr uint16_t VK_F11 = 0x7A;

// Modifier bits of a virtual-key entry.
constexpr uint8_t kmShift = 1;
constexpr uint8_t kmControl = 2;
constexpr uint8_t kmAlt = 4;

enum class TKeyKind : uint8_t { VirtualKey, Character };

struct TKeyEntry {
    TKeyKind Kind;
    uint16_t Key;       // virtual-key code or character code
    uint8_t Modifiers;  // virtual-key entries only
    int Command;
};

namespace keys {
constexpr TKeyEntry Virtual(uint16_t key, int command, uint8_t modifiers = 0) {
    return {TKeyKind::VirtualKey, key, modifiers, command};
}
constexpr TKeyEntry Char(uint16_t character, int command) {
    return {TKeyKind::Character, character, 0, command};
}
}  // namespace keys

inline constexpr TKeyEntry KeyTableMIVO[] = {
    keys::Virtual(VK_ESCAPE, cmEscape),
    keys::Virtual(VK_ESCAPE, cmMinimize, kmShift),
    keys::Virtual(VK_SPACE, cmPauseView),
    keys::Char(16, cmPauseView),  // Ctrl+P
    keys::Virtual('P', cmPauseView),
    keys::Virtual(VK_F1, cmPauseView),
    keys::Virtual(VK_F7, cmNextFrame),
    keys::Virtual(VK_F8, cmNextKeyFrame),
    keys::Virtual(VK_RIGHT, cmNextKeyFrame, kmControl),
    keys::Virtual(VK_RIGHT, cmNextFrame),
    keys::Char(15, cmOpen),  // Ctrl+O
    keys::Virtual(VK_F3, cmOpen),
    keys::Char('G', cmGammaCorrection),
    keys::Char('g', cmGammaCorrection),
    keys::Virtual(VK_F5, cmRefresh),
    keys::Virtual(VK_NEXT, cmNextMovie),
    keys::Char('l', cmLogbook),
    keys::Char('L', cmLogbook),
    keys::Char('s', cmStatistic),
    keys::Char('S', cmStatistic),
    keys::Char('b', cmBackgroundPicture),
    keys::Char('B', cmBackgroundPicture),
    keys::Virtual(VK_HOME, cmFirstMovie, kmControl),
    keys::Virtual(VK_PRIOR, cmPreviousMovie),
    keys::Virtual(VK_HOME, cmFirstFrame),
    keys::Virtual(VK_F11, cmFullScreen),
    keys::Char('q', cmPlaylist),
    keys::Char('Q', cmPlaylist),
    keys::Char(17, cmExit),  // Ctrl+Q
    keys::Virtual(VK_LEFT, cmPreviousFrame),
    keys::Virtual(VK_RIGHT, cmSecondForward, kmShift),
    keys::Virtual(VK_LEFT, cmSecondBack, kmShift),
    keys::Char('9', cmVolumeDown),
    keys::Char('0', cmVolumeUp),
    keys::Char('m', cmMute),
    keys::Char('M', cmMute),
};

}  // namespace torvane
