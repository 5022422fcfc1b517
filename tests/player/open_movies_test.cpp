// Opening movies in the player window on the real engine (timers tick only on request): the open
// dialog's file types and names buffer, command 104 with the real dialog chosen from and
// cancelled, files dropped from a file manager, and the open-movie entry.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "decoders/DecoderIMG.h"
#include "platform/WindowMessages.h"
#include "player/OpenDialog.h"
#include "player/StretchWindow.h"
#include "resources/StringTable.h"
#include "sequence/RollsOrderLFN.h"
#include "tests/player/WindowTest.h"
#include "tests/support/DiagnosticCapture.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

using test::RunCodes;
using test::TImgBuilder;
using test::WaitFor;

struct TEntry {
    std::string Name;
    int32_t Number;
    bool operator==(const TEntry&) const = default;
};
void PrintTo(const TEntry& e, std::ostream* out) {
    *out << e.Name << " #" << e.Number;
}

// --- The dialog ---------------------------------------------------------------------------

TEST(OpenDialog, FiveFileTypesInOrderTheFirstSelected) {
    const QStringList expected = {"Movie or list (*.img *.avi *.lst *.txt)",
                                  "Torvane movie (*.img) (*.img)", "Video files (*.avi) (*.avi)",
                                  "List files (*.lst;*.txt) (*.lst *.txt)", "All files (*.*) (*)"};
    EXPECT_EQ(OpenDialogFilters(), expected);

    const std::unique_ptr<QFileDialog> dialog = CreateOpenDialog(nullptr);
    EXPECT_EQ(dialog->nameFilters(), expected);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->defaultSuffix(), "img");
    // The user sees the descriptions exactly.
    const auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
    EXPECT_EQ(shown, QStringList({strings::MovieOrList, strings::ImgMovies, strings::VideoFiles,
                                  strings::ListFiles, strings::AllFiles}));
    EXPECT_EQ(types->currentIndex(), 0);
}

// The files the dialog lists in a folder under each file type.
TEST(OpenDialog, EachFileTypeListsItsFiles) {
    test::TScratchFolder folder;
    for (const char* name : {"a.img", "b.AVI", "c.lst", "d.txt", "e.bmp", "noext"})
        folder.Touch(name);
    const std::unique_ptr<QFileDialog> dialog = CreateOpenDialog(nullptr);
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    dialog->setDirectory(QString::fromStdString(folder.Path().string()));
    const QModelIndex root = model->index(QString::fromStdString(folder.Path().string()));
    auto listed = [&] {
        QStringList names;
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->index(row, 0, root).data().toString();
        names.sort();
        return names.join(' ');
    };
    const std::vector<std::pair<int, QString>> cases = {{0, "a.img b.AVI c.lst d.txt"},
                                                        {1, "a.img"},
                                                        {2, "b.AVI"},
                                                        {3, "c.lst d.txt"},
                                                        {4, "a.img b.AVI c.lst d.txt e.bmp noext"}};
    for (const auto& [type, files] : cases) {
        dialog->selectNameFilter(OpenDialogFilters()[type]);
        EXPECT_TRUE(WaitFor([&] { return listed() == files; }))
            << type << ": " << listed().toStdString();
    }
}

TEST(DialogNames, OneNameOrAFolderWithNames) {
    struct TCase {
        std::vector<std::string> Files;
        std::string Buffer;
        unsigned Offset;
    };
    using namespace std::string_literals;
    const std::vector<TCase> cases = {
        {{}, "", 0},
        {{"/m/clips/a.img"}, "/m/clips/a.img", 9},
        {{"a.img"}, "a.img", 0},
        {{"/m/a.img", "/m/b.avi"}, "/m\0a.img\0b.avi\0\0"s, 3},
        {{"/m/x/a.img", "/m/y/b.img", "/m/c.lst"}, "/m\0x/a.img\0y/b.img\0c.lst\0\0"s, 3},
        {{"/mx/a.img", "/my/b.img"}, "/\0mx/a.img\0my/b.img\0\0"s, 2},
        {{"/m/a.img", "/m/a.img"}, "/m\0a.img\0a.img\0\0"s, 3},
    };
    for (const TCase& c : cases) {
        const TDialogNames names = DialogNames(c.Files);
        EXPECT_EQ(names.Buffer, c.Buffer);
        EXPECT_EQ(names.FileOffset, c.Offset) << c.Buffer;
    }
}

// --- The window ---------------------------------------------------------------------------

class OpenMoviesTest : public test::WindowTest {
  protected:
    std::vector<TEntry> Entries() {
        std::vector<TEntry> entries;
        for (const TRollEntry& e : Engine().Entries()) entries.push_back({e.Name, e.Number});
        return entries;
    }
    // The blocks a pass through the movie now playing shows (each of BlockMovie's blocks is
    // one frame).
    int32_t PlayingBlocks(const std::string& movie) {
        return test::FramesInPass(Engine(), Timers, Events, movie);
    }

    std::string Write(const std::string& name, const test::TBytes& bytes) {
        Folder.Write(name,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return Folder.Prefix() + name;
    }
    // An IMG movie of one block of full-panel frames; it outlasts the ring, so that the reader
    // does not move on by itself. The first frame has its own colour.
    std::string Movie(const std::string& name, uint8_t first = 3, uint8_t rest = 12) {
        TImgBuilder builder;
        builder.Block().Frame(1, 0, RunCodes(first, 64 * 40));
        for (int i = 0; i < 59; ++i) builder.Frame(1, 0, RunCodes(rest, 64 * 40));
        return Write(name, builder.Bytes());
    }
    // An IMG movie of the given number of blocks, one frame each.
    std::string BlockMovie(const std::string& name, int blocks) {
        TImgBuilder builder;
        for (int b = 0; b < blocks; ++b)
            builder.Block().Frame(2, 0, RunCodes(static_cast<uint8_t>(b), 64 * 40));
        return Write(name, builder.Bytes());
    }
    void WaitForFrames() {
        ASSERT_TRUE(WaitFor([&] { return Queued() >= 2; }));
    }
    // Ticks, each once a frame is queued, until the frame taken has the colour; at most ticks
    // times. The colour is read before the window delivers the slot, after which the reader may
    // fill the slot again.
    bool TickUntilColour(int colour, int ticks = 40) {
        for (int tick = 0; tick < ticks; ++tick) {
            if (!WaitFor([&] { return Queued() >= 1; })) return false;
            Timers.Tick();
            const bool shown = ShownColour() == colour;
            QCoreApplication::processEvents();  // the window delivers the slot
            if (shown) return true;
        }
        return false;
    }
    // The colour code of the frame the tick took last (the whole panel has one colour).
    int ShownColour() {
        const TTickPicture* picture = Window->PictureForPaint();
        if (!picture || !picture->IsImg()) return -1;
        return picture->Codes[0];
    }
    // Drags URLs onto the window and drops them; gives whether the drag was taken.
    bool Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(Window->width() / 2, Window->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(Window.get(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(Window.get(), &drop);
        QCoreApplication::processEvents();  // the names open right after the drop
        EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
        if (drop.isAccepted()) {
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
        return drop.isAccepted();
    }
    static QUrl File(const std::string& name) {
        return QUrl::fromLocalFile(QString::fromStdString(name));
    }
};

TEST_F(OpenMoviesTest, DialogNamesReachTheSequenceInTheirOrder) {
    const std::string c = Movie("c.img"), a = Movie("a.img"), b = Movie("b.img");
    Window->OpenNames(DialogNames({c, a, b}));  // the folder-plus-names form
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{c, 1}, {a, 2}, {b, 3}}));
    EXPECT_EQ(Index(), 1);
    EXPECT_TRUE(TickUntilCaption("c.img [play]"));

    Window->OpenNames(DialogNames({b}));  // one name, the sequence replaced
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{b, 1}}));
    EXPECT_TRUE(TickUntilCaption("b.img [play]"));
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the wait cursor is gone again
    EXPECT_TRUE(Boxes.Boxes().empty());
}

// Command 104 with the real dialog: files typed into its name field, then chosen.
TEST_F(OpenMoviesTest, OpenCommandChoosesFilesInTheDialog) {
    const std::string a = Movie("a.img"), b = Movie("b.img");
    Movie("c.img");
    QString title;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->findChild<QComboBox*>("fileTypeCombo")->currentText();
        dialog->setDirectory(QString::fromStdString(Folder.Path().string()));
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"b\" \"a.img\"");
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's check that the files exist
    });
    Window->DispatchCommand(cmOpen);
    EXPECT_EQ(title, strings::MovieOrList);
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{b, 1}, {a, 2}}));  // "b" took the default suffix
    EXPECT_TRUE(TickUntilCaption("b.img [play]"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(OpenMoviesTest, CancelledDialogChangesNothingAndWritesZero) {
    const std::string a = Movie("a.img");
    Window->DropFiles({a});
    ASSERT_TRUE(TickUntilCaption("a.img [play]"));
    test::TDiagnosticCapture diagnostics;
    int shown = 0;
    auto cancel = [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            ++shown;
            dialog->reject();
        }
    };
    QTimer::singleShot(0, cancel);
    QKeyEvent ctrlO(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier, "\x0f");
    QCoreApplication::sendEvent(&Window->View(), &ctrlO);
    QTimer::singleShot(0, cancel);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window->View(), &f3);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(diagnostics.Text(), "00");  // no line ends
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{a, 1}}));
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
    EXPECT_EQ(Caption(), "a.img [play]");
}

TEST_F(OpenMoviesTest, DroppedFilesAreNumberedInDropOrderAndPlay) {
    const std::string c = Movie("c.img"), a = Movie("a.img"), b = Movie("b.img");
    EXPECT_TRUE(Drop({File(c), File(a), File(b)}));
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{c, 1}, {a, 2}, {b, 3}}));
    EXPECT_TRUE(TickUntilCaption("c.img [play]"));
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(OpenMoviesTest, DropOfFilesThatMatchNothing) {
    Window->DropFiles({Movie("old.img")});
    ASSERT_TRUE(TickUntilCaption("old.img [play]"));
    Folder.Touch("picture.bmp");
    EXPECT_TRUE(
        Drop({File(Folder.Prefix() + "missing.img"), File(Folder.Prefix() + "picture.bmp")}));
    // Nothing was added: the sequence is not replaced and the show plays on.
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{Folder.Prefix() + "old.img", 1}}));
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
    EXPECT_EQ(Caption(), "old.img [play]");
    EXPECT_TRUE(Boxes.Boxes().empty());  // names that match nothing are passed over silently
}

TEST_F(OpenMoviesTest, OnlyLocalFilesOfADropCount) {
    EXPECT_FALSE(Drop({QUrl("https://example.org/a.img")}));  // refused
    EXPECT_TRUE(Entries().empty());
    const std::string a = Movie("a.img");
    EXPECT_TRUE(Drop({QUrl("https://example.org/b.img"), File(a)}));
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{a, 1}}));
    QMimeData text;
    text.setText(QString::fromStdString(a));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// With Replace on open off the dropped file is appended and the movie at the current position
// starts again from its first frame.
TEST_F(OpenMoviesTest, ReplaceOffAppendsAndRestartsTheCurrentMovie) {
    const std::string one = Movie("one.img"), two = Movie("two.img", 48, 12);
    const std::string three = Movie("three.img"), four = Movie("four.img");
    Window->DropFiles({one, two, three, four});
    Window->DispatchCommand(cmNextMovie);
    ASSERT_EQ(Index(), 2);
    // Frames of movie 1 that were queued before the step are shown first.
    ASSERT_TRUE(TickUntilColour(48)) << "movie 2's first frame";
    ASSERT_TRUE(TickUntilColour(12, 1)) << "movie 2 is past its first frame";
    Window->DispatchCommand(cmReplaceOnOpen);

    const std::string five = Movie("five.img");
    EXPECT_TRUE(Drop({File(five)}));
    EXPECT_EQ(Entries(),
              (std::vector<TEntry>{{one, 1}, {two, 2}, {three, 3}, {four, 4}, {five, 1}}));
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Caption(), "two.img [play]");  // its frame is on screen
    // Frames queued before the drop are shown first; then movie 2's first frame comes again
    // (its other frames, and those of the movies after it, have other colours).
    EXPECT_TRUE(TickUntilColour(48));
    EXPECT_EQ(Index(), 2);
}

// A drop that adds something brings the window to the front, unless it is always on top.
TEST_F(OpenMoviesTest, DropBringsTheWindowForward) {
    QWidget other;
    other.show();
    auto activate = [&](QWidget& widget) {
        widget.activateWindow();
        return WaitFor([&] { return QApplication::activeWindow() == &widget; });
    };
    if (!activate(other)) GTEST_SKIP() << "the platform does not change the active window";
    Drop({File(Folder.Prefix() + "missing.img")});  // nothing added: stays behind
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &other);
    Drop({File(Movie("a.img"))});
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Window.get(); }));
}

// --- The open-movie entry ------------------------------------------------------------------

TEST_F(OpenMoviesTest, OpenMoviePlaysAtMostNBlocksAloneOnTopWithoutBackground) {
    Window->DropFiles({Movie("a.img"), Movie("b.img")});
    const std::string ten = BlockMovie("ten.img", 10);
    EXPECT_TRUE(Window->OpenMovie(ten, 3));
    EXPECT_EQ(PlayingBlocks(ten), 3);
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{ten, 1}}));
    EXPECT_TRUE(Window->AlwaysOnTop);
    EXPECT_TRUE(Checked(cmAlwaysOnTop));
    EXPECT_TRUE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(Window->Presenter().ShowBackground);
    EXPECT_FALSE(Checked(cmBackgroundPicture));
    EXPECT_EQ(Window->View().size(), QSize(267, 167));  // the default size without the picture
    EXPECT_TRUE(TickUntilCaption("ten.img [play]"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Through the window's message path; the options, already set, stay set.
    const std::string name = ten;
    EXPECT_EQ(Window->SendMessage({WM_OPENMOVIE, 255, reinterpret_cast<intptr_t>(name.c_str())}),
              1);
    EXPECT_EQ(PlayingBlocks(ten), 10);
    EXPECT_TRUE(Checked(cmAlwaysOnTop));
    EXPECT_FALSE(Checked(cmBackgroundPicture));
}

TEST_F(OpenMoviesTest, OpenMovieOfAnInvalidMovieKeepsTheOptionChanges) {
    const std::string bad = Write("bad.img", {0, 0, 0});  // a block count of 0
    EXPECT_FALSE(Window->OpenMovie(bad, 3));
    ASSERT_EQ(Boxes.Boxes().size(), 1u);
    EXPECT_EQ(Boxes.Boxes()[0].Caption, strings::BadImgFile);
    EXPECT_EQ(Boxes.Boxes()[0].Text.rfind("Cannot play " + bad + ".\n", 0), 0u)
        << Boxes.Boxes()[0].Text;
    EXPECT_EQ(Boxes.Boxes()[0].Detail, "Error #5");
    EXPECT_TRUE(Checked(cmAlwaysOnTop));
    EXPECT_FALSE(Checked(cmBackgroundPicture));
    EXPECT_EQ(Engine().MovieKind(), rkNone);
    EXPECT_EQ(Caption(), "Torvane Player");  // not updated
}

TEST_F(OpenMoviesTest, OpenMovieOfAMissingFileLeavesTheShowAsItWas) {
    const std::string a = Movie("a.img");
    Window->DropFiles({a});
    EXPECT_FALSE(Window->OpenMovie(Folder.Prefix() + "missing.img", 3));
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{a, 1}}));
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
    EXPECT_TRUE(Boxes.Boxes().empty());
}

TEST_F(OpenMoviesTest, OpenMovieOutsideOneTo255ChangesNothing) {
    const std::string a = Movie("a.img");
    Window->DropFiles({a});
    ASSERT_TRUE(TickUntilCaption("a.img [play]"));
    const std::string ten = BlockMovie("ten.img", 10);
    for (int32_t blocks : {0, 256, -1}) {
        EXPECT_FALSE(Window->OpenMovie(ten, blocks));
        EXPECT_EQ(Window->SendMessage({WM_OPENMOVIE, static_cast<uintptr_t>(blocks),
                                       reinterpret_cast<intptr_t>(ten.c_str())}),
                  0);
    }
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{a, 1}}));
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
    EXPECT_EQ(Caption(), "a.img [play]");
    EXPECT_FALSE(Window->AlwaysOnTop);
    EXPECT_FALSE(Checked(cmAlwaysOnTop));
    EXPECT_TRUE(Window->Presenter().ShowBackground);
    EXPECT_TRUE(Checked(cmBackgroundPicture));
    EXPECT_EQ(Window->View().size(), QSize(640, 400));
}

}  // namespace
}  // namespace torvane
