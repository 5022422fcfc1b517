// The key table: each key event, with and without modifiers, gives the command of the table (or
// none), virtual-key entries only with exactly their modifiers, character entries by the typed
// character.

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "player/KeyTranslator.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

struct TKeyCase {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Text;
    int VirtualCommand;    // from the virtual-key entries (0: none)
    int CharacterCommand;  // from the character entries (0: none)
};

TEST(KeyTranslator, TableOfKeyEvents) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const TKeyCase cases[] = {
        {Qt::Key_Escape, none, "\x1b", cmEscape, 0},
        {Qt::Key_Escape, Qt::ShiftModifier, "\x1b", cmMinimize, 0},
        {Qt::Key_Escape, Qt::ControlModifier, "", 0, 0},
        {Qt::Key_Space, none, " ", cmPauseView, 0},
        {Qt::Key_Space, Qt::ShiftModifier, " ", 0, 0},
        {Qt::Key_P, none, "p", cmPauseView, 0},
        {Qt::Key_P, Qt::ShiftModifier, "P", 0, 0},
        {Qt::Key_P, Qt::ControlModifier, "\x10", 0, cmPauseView},
        {Qt::Key_F1, none, "", cmPauseView, 0},
        {Qt::Key_F7, none, "", cmNextFrame, 0},
        {Qt::Key_F8, none, "", cmNextKeyFrame, 0},
        {Qt::Key_F8, Qt::AltModifier, "", 0, 0},
        {Qt::Key_Right, none, "", cmNextFrame, 0},
        {Qt::Key_Right, Qt::ControlModifier, "", cmNextKeyFrame, 0},
        {Qt::Key_Right, Qt::KeypadModifier, "", cmNextFrame, 0},  // the keypad is no modifier
        {Qt::Key_Right, Qt::ShiftModifier, "", cmSecondForward, 0},
        {Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, "", 0, 0},
        {Qt::Key_Left, none, "", cmPreviousFrame, 0},
        {Qt::Key_Left, Qt::ShiftModifier, "", cmSecondBack, 0},
        {Qt::Key_Left, Qt::ControlModifier, "", 0, 0},
        {Qt::Key_9, none, "9", 0, cmVolumeDown},
        {Qt::Key_0, none, "0", 0, cmVolumeUp},
        {Qt::Key_M, none, "m", 0, cmMute},
        {Qt::Key_M, Qt::ShiftModifier, "M", 0, cmMute},
        {Qt::Key_O, Qt::ControlModifier, "", 0, cmOpen},  // no text given: Ctrl+O types 15
        {Qt::Key_F3, none, "", cmOpen, 0},
        {Qt::Key_G, none, "g", 0, cmGammaCorrection},
        {Qt::Key_G, Qt::ShiftModifier, "G", 0, cmGammaCorrection},
        {Qt::Key_F5, none, "", cmRefresh, 0},
        {Qt::Key_PageDown, none, "", cmNextMovie, 0},
        {Qt::Key_PageUp, none, "", cmPreviousMovie, 0},
        {Qt::Key_L, none, "l", 0, cmLogbook},
        {Qt::Key_L, Qt::ShiftModifier, "L", 0, cmLogbook},
        {Qt::Key_S, none, "s", 0, cmStatistic},
        {Qt::Key_S, Qt::ShiftModifier, "S", 0, cmStatistic},
        {Qt::Key_B, none, "b", 0, cmBackgroundPicture},
        {Qt::Key_B, Qt::ShiftModifier, "B", 0, cmBackgroundPicture},
        {Qt::Key_Home, Qt::ControlModifier, "", cmFirstMovie, 0},
        {Qt::Key_Home, none, "", cmFirstFrame, 0},
        {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, "", 0, 0},
        {Qt::Key_Home, Qt::MetaModifier, "", 0, 0},
        {Qt::Key_F11, none, "", cmFullScreen, 0},
        {Qt::Key_F11, Qt::ShiftModifier, "", 0, 0},
        {Qt::Key_Q, none, "q", 0, cmPlaylist},
        {Qt::Key_Q, Qt::ShiftModifier, "Q", 0, cmPlaylist},
        {Qt::Key_Q, Qt::ControlModifier, "", 0, cmExit},
        {Qt::Key_X, none, "x", 0, 0},
        {Qt::Key_Up, none, "", 0, 0},
    };
    const TKeyTranslator keys;
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.Key, c.Modifiers, QString::fromLatin1(c.Text));
        SCOPED_TRACE(testing::Message()
                     << "key 0x" << std::hex << c.Key << " modifiers 0x" << c.Modifiers.toInt());
        EXPECT_EQ(keys.VirtualKeyCommand(event), c.VirtualCommand);
        EXPECT_EQ(keys.CharacterCommand(event), c.CharacterCommand);
    }
}

TEST(KeyTranslator, TableFollowsTheKeyTableOrder) {
    // Esc is the first entry and Home the last of the original table, followed by F11 (full
    // screen), Q (playlist), Ctrl+Q (exit), then seeking and sound; F8 and Ctrl+Right both step
    // to the key frame.
    ASSERT_EQ(std::size(KeyTableMIVO), 36u);
    EXPECT_EQ(KeyTableMIVO[0].Command, cmEscape);
    EXPECT_EQ(KeyTableMIVO[24].Command, cmFirstFrame);
    EXPECT_EQ(KeyTableMIVO[25].Command, cmFullScreen);
    EXPECT_EQ(KeyTableMIVO[26].Command, cmPlaylist);
    int keyFrameKeys = 0;
    for (const auto& entry : KeyTableMIVO) keyFrameKeys += entry.Command == cmNextKeyFrame;
    EXPECT_EQ(keyFrameKeys, 2);
}

}  // namespace
}  // namespace torvane
