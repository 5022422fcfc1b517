// Edits of the list reach the screen at once: with three stills of 4 s each (the reader has the
// following stills queued long before they are due), removing the still on screen shows the next
// one within a second of play, and removing or moving a queued entry changes what follows the
// still on screen; the engine's mark of the movie on screen follows the screen.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"

namespace torvane {
namespace {

constexpr int TicksPerSecond = 50;
constexpr int StillHold = 200;  // 4 s

class PlaylistEditsTest : public test::WindowTest {
  protected:
    void Stills() {
        for (const auto& [name, code] : {std::pair{"a.img", 3}, {"b.img", 12}, {"c.img", 48}}) {
            const test::TBytes movie = test::TImgBuilder()
                                           .Frame(StillHold, 0, test::RunCodes(uint8_t(code), 2560))
                                           .Bytes();
            Folder.Write(name, std::string(movie.begin(), movie.end()));
        }
        Window->DropFiles(
            {Folder.Prefix() + "a.img", Folder.Prefix() + "b.img", Folder.Prefix() + "c.img"});
        ASSERT_TRUE(TickUntilCaption("a.img [play]"));
        // The reader has gone round the list: b and c are queued behind a.
        ASSERT_TRUE(test::WaitFor([&] { return Engine().Statistics().QueueCount >= 3; }));
    }
};

TEST_F(PlaylistEditsTest, EditsChangeWhatIsOnScreenAndWhatFollowsAtOnce) {
    const struct {
        const char* Name;
        std::function<bool(TEngine&)> Edit;
        const char* Next;  // the caption that must come next
        int Ticks;         // at most this many ticks until it is on screen
        int32_t Position;  // its position then
    } cases[] = {
        {"remove the still on screen", [](TEngine& e) { return e.RemoveEntries({1}) == 1; },
         "b.img [play]", TicksPerSecond, 1},
        {"remove the queued still", [](TEngine& e) { return e.RemoveEntries({2}) == 1; },
         "c.img [play]", StillHold + TicksPerSecond, 2},
        {"move the last still before the queued one", [](TEngine& e) { return e.MoveEntry(3, 2); },
         "c.img [play]", StillHold + TicksPerSecond, 2},
        {"move the still on screen before the last", [](TEngine& e) { return e.MoveEntry(1, 2); },
         "c.img [play]", StillHold + TicksPerSecond, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Stills();
        ASSERT_TRUE(c.Edit(Engine()));
        // The still that comes next is the one the edited list names; no other comes between.
        ASSERT_TRUE(TickUntilCaption(c.Next, c.Ticks)) << Caption();
        EXPECT_EQ(Engine().OnShow().Shown, c.Position);
        EXPECT_EQ(Engine().Entries().at(c.Position - 1).Name,
                  Folder.Prefix() + std::string(c.Next).substr(0, 5));
    }
}

}  // namespace
}  // namespace torvane
