#pragma once
// Translates key presses through the key table (resources/KeyTable.h) into command numbers.
// A Qt key event gives the virtual-key code and the modifier keys held (for the virtual-key
// entries, matched with exactly their modifiers) and the character typed (for the character
// entries; Ctrl with a letter types the control character, Ctrl+P is 16).
//
// Threads: any; pure.

#include <cstdint>
#include <span>

#include "resources/KeyTable.h"

class QKeyEvent;

namespace torvane {

class TKeyTranslator {
  public:
    explicit TKeyTranslator(std::span<const TKeyEntry> table = KeyTableMIVO) : Table_(table) {}

    // The command of the first virtual-key entry the key matches; 0 when none.
    int VirtualKeyCommand(const QKeyEvent& event) const;
    // The command of the first character entry the typed character matches; 0 when none.
    int CharacterCommand(const QKeyEvent& event) const;

    static uint16_t VirtualKeyOf(const QKeyEvent& event);  // 0: a key the table cannot name
    static uint8_t ModifiersOf(const QKeyEvent& event);
    static uint16_t CharacterOf(const QKeyEvent& event);  // 0: no character typed

  private:
    std::span<const TKeyEntry> Table_;
};

}  // namespace torvane
