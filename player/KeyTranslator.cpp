/*
 * Turns Qt key events into the table's key codes, modifier bits and characters, and looks commands
 * up in the key table. Virtual-key entries need the key and an exact modifier match; character
 * entries match only the typed character. In both, the first matching entry wins.
 */
#include "player/KeyTranslator.h"

#include <QKeyEvent>

namespace torvane {
namespace {

constexpr uint8_t kmOther = 0x80;  // Meta and the like: never part of an entry

}  // namespace

uint16_t TKeyTranslator::VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    // Letters and digits are mapped by their offset from Qt's first code: Key_C gives 'C', Key_7
    // gives '7'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + key - Qt::Key_0);
    // Function keys keep their order, so F5 gives VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<uint16_t>(VK_F1 + key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_End:
            return 0x23;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return 0x26;
        case Qt::Key_Down:
            return 0x28;
        default:
            return 0;
    }
}

uint8_t TKeyTranslator::ModifiersOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    uint8_t modifiers = 0;
    if (held & Qt::ShiftModifier) modifiers |= kmShift;
    if (held & Qt::ControlModifier) modifiers |= kmControl;
    if (held & Qt::AltModifier) modifiers |= kmAlt;
    // Because modifiers must match exactly, any key pressed with Meta finds no virtual-key entry.
    if (held & Qt::MetaModifier) modifiers |= kmOther;
    return modifiers;  // the keypad flag is no modifier key
}

uint16_t TKeyTranslator::CharacterOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    const int key = event.key();
    // Ctrl without Alt, on a letter, gives the letter's control code: Ctrl+P gives 'P' - 'A' + 1 =
    // 16, whatever text Qt reported.
    if ((held & Qt::ControlModifier) && !(held & Qt::AltModifier) && key >= Qt::Key_A &&
        key <= Qt::Key_Z)
        return static_cast<uint16_t>(key - Qt::Key_A + 1);
    const QString text = event.text();
    // Only text of exactly one UTF-16 unit counts. Empty text, several characters or a surrogate
    // pair all give 0.
    return text.size() == 1 ? text.at(0).unicode() : 0;
}

int TKeyTranslator::VirtualKeyCommand(const QKeyEvent& event) const {
    const uint16_t key = VirtualKeyOf(event);
    if (key == 0) return 0;
    const uint8_t modifiers = ModifiersOf(event);
    // A PageUp entry without modifiers does not match Shift+PageUp, because the modifiers are
    // compared for equality.
    for (const TKeyEntry& entry : Table_)
        if (entry.Kind == TKeyKind::VirtualKey && entry.Key == key && entry.Modifiers == modifiers)
            return entry.Command;
    return 0;
}

int TKeyTranslator::CharacterCommand(const QKeyEvent& event) const {
    const uint16_t character = CharacterOf(event);
    if (character == 0) return 0;
    // Character entries ignore the modifiers held.
    for (const TKeyEntry& entry : Table_)
        if (entry.Kind == TKeyKind::Character && entry.Key == character) return entry.Command;
    return 0;
}

}  // namespace torvane
