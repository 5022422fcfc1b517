// A running show and the user's commands, in the real window on the real engine with timers that
// tick by hand (one tick is 20 ms of play): a movie handed over by a second start of the program
// over a private session bus replaces a still at once; names that cannot be played leave the show
// alone and are reported; each key press is one command and shows its movie at once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "player/RemoteBridge.h"
#include "remote/BusNames.h"
#include "resources/StringTable.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

using test::WaitFor;

constexpr int TicksPerSecond = 50;

// Panel colour codes: red bits 0-1, green 2-3, blue 4-5.
constexpr uint8_t Red = 3;
constexpr uint8_t Green = 12;

enum class TShade { None, Red, Green, Blue, Other };

// What the panel shows at a pixel, by its strongest channel.
TShade ShadeOf(const QColor& c) {
    if (c.red() > 150 && c.green() < 90 && c.blue() < 90) return TShade::Red;
    if (c.green() > 150 && c.red() < 90 && c.blue() < 90) return TShade::Green;
    if (c.blue() > 150 && c.red() < 90 && c.green() < 90) return TShade::Blue;
    return TShade::Other;
}

class ShowCommandsTest : public test::WindowTest {
  protected:
    ShowCommandsTest() {
        Window->resize(960, 600 + Window->menuBar()->height());
        QCoreApplication::processEvents();
    }

    // An IMG movie of one block: full-panel frames of the colour codes, each with its hold count.
    std::string Movie(const std::string& name,
                      const std::vector<std::pair<uint8_t, uint8_t>>& frames) {
        test::TImgBuilder builder;
        builder.Block();
        for (auto [colour, hold] : frames) builder.Frame(hold, 0, test::RunCodes(colour, 64 * 40));
        const test::TBytes bytes = builder.Bytes();
        Folder.Write(name,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return Folder.Prefix() + name;
    }
    // The panel's middle pixel as the window shows it (960 x 600: the panel spans 504..695 and
    // 90..209).
    QColor PanelPixel() {
        Window->View().RenderPending();
        return Window->View().Snapshot().pixelColor(600, 150);
    }
    // The colour code of the picture on show, as the window keeps it (one colour per frame).
    int ShownCode() {
        const TTickPicture* picture = Window->PictureForPaint();
        if (!picture || !picture->IsImg()) return -1;
        return picture->Codes[0];
    }
    // One tick of play once the reader has queued a frame (or had half a second for it), with
    // the window's messages handled.
    void Tick() {
        WaitFor([&] { return Engine().Statistics().QueueCount >= 1; });
        Timers.Tick();
        QCoreApplication::processEvents();
    }
    // Ticks until done(), at most `ticks`; the number of ticks it took, or -1.
    int TicksUntil(int ticks, const std::function<bool()>& done) {
        for (int tick = 0; tick <= ticks; ++tick) {
            if (done()) return tick;
            if (tick < ticks) Tick();
        }
        return -1;
    }
    int32_t ShownMovie() { return Engine().OnShow().Shown; }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&Window->View(), &event);
    }
};

// --- A second start hands a movie over while a still is on show -----------------------------

class HandOverTest : public ShowCommandsTest {
  protected:
    void SetUp() override {
        if (!Bus.Started()) GTEST_SKIP() << "dbus-daemon is not installed";
        Bridge = std::make_unique<TRemoteBridge>(*Window, Bus.Connect("player"));
        ASSERT_EQ(Bridge->Service()->BusName(), QLatin1String(bus::MprisService));
    }
    void TearDown() override { Bridge.reset(); }

    // The built player started again in the test's folder, on this bus: it hands its names over.
    test::TProgramRun Torvane(const QStringList& arguments) {
        QProcessEnvironment environment = Bus.Environment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SDL_AUDIODRIVER", "dummy");
        return test::RunProgram(TORVANE_PLAYER, arguments, environment,
                                QString::fromStdString(Folder.Path().string()));
    }

    test::TPrivateSessionBus Bus;
    std::unique_ptr<TRemoteBridge> Bridge;
};

TEST_F(HandOverTest, AMovieReplacesAStillAtOnceAndUnplayableNamesLeaveTheShowAlone) {
    // A red still: one frame held 250 ticks (5 s), played again and again.
    Window->DropFiles({Movie("red.img", {{Red, 250}})});
    ASSERT_GE(TicksUntil(5, [&] { return ShadeOf(PanelPixel()) == TShade::Red; }), 0);
    ASSERT_EQ(Caption(), "red.img [play]");
    ASSERT_TRUE(WaitFor([&] { return Engine().Statistics().QueueCount == RingSlots; }))
        << "the reader has queued 35 x 5 s of the still";

    Movie("green.img", std::vector<std::pair<uint8_t, uint8_t>>(60, {Green, 1}));
    const test::TProgramRun green = Torvane({"green.img"});
    ASSERT_TRUE(green.Finished) << green.Errors.toStdString();
    EXPECT_EQ(green.ExitCode, 0) << green.Errors.toStdString();
    EXPECT_FALSE(green.Errors.contains("not added")) << green.Errors.toStdString();
    // Half a second of play at the most.
    const int ticks =
        TicksUntil(TicksPerSecond / 2, [&] { return ShadeOf(PanelPixel()) == TShade::Green; });
    EXPECT_GE(ticks, 0) << "green is not on screen after half a second of play";
    EXPECT_TRUE(WaitFor([&] { return Caption() == "green.img [play]"; })) << Caption();

    // A missing name and a text file that calls itself a movie.
    Folder.Write("notes.img", "These are notes, not a movie.\n");
    const test::TProgramRun bad = Torvane({"missing.img", "notes.img"});
    ASSERT_TRUE(bad.Finished) << bad.Errors.toStdString();
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_TRUE(bad.Errors.contains("torvane: missing.img: not added: The file does not exist."))
        << bad.Errors.toStdString();
    EXPECT_TRUE(bad.Errors.contains("torvane: notes.img: not added: ")) << bad.Errors.toStdString();

    // The green movie plays on: frame after frame is delivered, green stays on the panel, and
    // the caption, the sequence and the play state are as they were.
    int newFrames = 0;
    for (int tick = 0; tick < TicksPerSecond; ++tick) {
        const int32_t before = Engine().Statistics().LastFrameNumber;
        Tick();
        newFrames += Engine().Statistics().LastFrameNumber != before;
        ASSERT_EQ(ShadeOf(PanelPixel()), TShade::Green) << "tick " << tick;
        ASSERT_EQ(Caption(), "green.img [play]") << "tick " << tick;
    }
    EXPECT_GE(newFrames, TicksPerSecond - 2) << "a new frame on (nearly) every tick";
    EXPECT_EQ(Engine().OnShow().Count, 1);
    EXPECT_EQ(Engine().OnShow().ShownName, Folder.Prefix() + "green.img");
    EXPECT_FALSE(Engine().OnShow().Paused);

    // Each name that brought nothing gets a box that says what happened, names the file and
    // gives the reason, the code in the detail: the text file is a bad movie, the missing name
    // cannot be opened.
    ASSERT_TRUE(WaitFor([&] { return Boxes.Boxes().size() >= 2; }));
    ASSERT_EQ(Boxes.Boxes().size(), 2u);
    const auto boxOf = [&](const std::string& title) {
        for (const test::TShownBox& box : Boxes.Boxes())
            if (box.Caption == title) return box;
        ADD_FAILURE() << "no box titled " << title;
        return test::TShownBox{};
    };
    const test::TShownBox notes = boxOf("Bad IMG file");
    EXPECT_EQ(notes.Text.rfind("Cannot play " + Folder.Prefix() + "notes.img.\n", 0), 0u)
        << notes.Text;
    EXPECT_GT(notes.Text.size(), Folder.Prefix().size() + 24) << "a reason follows the name";
    EXPECT_EQ(notes.Detail.rfind("Error #", 0), 0u) << notes.Detail;
    const test::TShownBox missing = boxOf("Cannot open movie");
    EXPECT_NE(missing.Text.find("missing.img"), std::string::npos) << missing.Text;
    EXPECT_NE(missing.Text.find("The file does not exist."), std::string::npos) << missing.Text;
}

// --- Keys ------------------------------------------------------------------------------------

// Each movie: its first frame in one colour for 5 ticks, then a still of another colour for 250.
// Which of the two is on screen tells the movie and whether it is at its first frame.
struct TKeyCase {
    const char* Key;
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    int32_t Movie;  // the sequence position whose first frame shows
};

TEST_F(ShowCommandsTest, EachKeyShowsItsMovieFromItsFirstFrameAtOnce) {
    // First frames 16, 20, 24, 28, 32; stills 1, 5, 9, 13, 17 (each code used once).
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        const auto first = static_cast<uint8_t>(16 + 4 * i),
                   still = static_cast<uint8_t>(1 + 4 * i);
        names.push_back(Movie("m" + std::to_string(i + 1) + ".img", {{first, 5}, {still, 250}}));
    }
    const auto firstCode = [](int32_t movie) { return 16 + 4 * (movie - 1); };
    const auto stillCode = [](int32_t movie) { return 1 + 4 * (movie - 1); };
    Window->DropFiles(names);
    ASSERT_GE(TicksUntil(20, [&] { return ShownCode() == stillCode(1); }), 0);

    const std::vector<TKeyCase> cases = {
        {"Home", Qt::Key_Home, Qt::NoModifier, 1},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 2},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 3},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 4},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 3},
        {"Home", Qt::Key_Home, Qt::NoModifier, 3},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 1},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Key);
        // The key comes 0.6 s after the last one, while a still is on screen.
        ASSERT_GE(TicksUntil(30, [&] { return ShownCode() == stillCode(ShownMovie()); }), 0);
        Key(c.QtKey, c.Modifiers);
        // Its movie's first frame within 0.3 s of play, and the caption names it.
        const int ticks =
            TicksUntil(TicksPerSecond * 3 / 10, [&] { return ShownCode() == firstCode(c.Movie); });
        EXPECT_GE(ticks, 0) << "shown: code " << ShownCode();
        EXPECT_EQ(Caption(), "m" + std::to_string(c.Movie) + ".img [play]");
        EXPECT_EQ(ShownMovie(), c.Movie);
        for (int tick = 0; tick < 30; ++tick) Tick();
    }
}

TEST_F(ShowCommandsTest, KeysFasterThanTheFramesAreEachOneCommand) {
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i)
        names.push_back(Movie("m" + std::to_string(i + 1) + ".img", {{Red, 250}}));
    Window->DropFiles(names);
    ASSERT_TRUE(TickUntilCaption("m1.img [play]"));
    // The reader runs ahead through these one-frame movies meanwhile; the keys go from the
    // movie on screen and then from the one the last key chose.
    for (int press = 0; press < 3; ++press) Key(Qt::Key_PageDown);
    ASSERT_GE(TicksUntil(5, [&] { return Caption() == "m4.img [play]"; }), 0) << Caption();
    EXPECT_EQ(ShownMovie(), 4);
    Key(Qt::Key_PageUp);
    Key(Qt::Key_PageUp);
    EXPECT_GE(TicksUntil(5, [&] { return Caption() == "m2.img [play]"; }), 0) << Caption();
    EXPECT_EQ(ShownMovie(), 2);
}

// --- A long addition ------------------------------------------------------------------------

// A list of many patterns over a large folder takes a while to expand: meanwhile the window goes
// on showing frames, a progress dialog comes up, and cancelling it leaves the show as it was.
TEST_F(ShowCommandsTest, ALongAdditionRunsBesideTheShowAndCanBeCancelled) {
    const std::string playing =
        Movie("playing.img", std::vector<std::pair<uint8_t, uint8_t>>(60, {Green, 1}));
    Window->DropFiles({playing});
    ASSERT_TRUE(TickUntilCaption("playing.img [play]"));
    Folder.MakeFolder("big");
    for (int i = 0; i < 4000; ++i) Folder.Touch("big/other" + std::to_string(i) + ".dat");
    std::string list;
    for (int i = 0; i < 20000; ++i) list += "big/*" + std::to_string(i) + ".img\r\n";
    Folder.Write("big.lst", list);

    int framesMeanwhile = 0;
    bool sawDialog = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = Window->findChild<QProgressDialog*>();
        if (!dialog || !dialog->isVisible()) return;
        sawDialog = true;
        if (framesMeanwhile < 5) {  // the show goes on while the names are searched
            const int32_t before = Engine().Statistics().LastFrameNumber;
            Timers.Tick();
            QCoreApplication::processEvents();
            framesMeanwhile += Engine().Statistics().LastFrameNumber != before;
            return;
        }
        EXPECT_NE(dialog->labelText().toStdString().find("folder entries searched"),
                  std::string::npos);
        QPushButton* button = dialog->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        button->click();
    });
    driver.start(5);
    const TOpened opened = Window->DropFiles({Folder.Prefix() + "big.lst"});
    driver.stop();
    EXPECT_TRUE(sawDialog);
    EXPECT_GE(framesMeanwhile, 5);
    EXPECT_EQ(opened.Added, 0);
    EXPECT_FALSE(opened.Started);
    EXPECT_EQ(Engine().OnShow().Count, 1);
    EXPECT_EQ(Caption(), "playing.img [play]");
    EXPECT_TRUE(Boxes.Boxes().empty()) << Boxes.Boxes()[0].Text;
    EXPECT_GE(TicksUntil(3, [&] { return ShadeOf(PanelPixel()) == TShade::Green; }), 0);
}

}  // namespace
}  // namespace torvane
