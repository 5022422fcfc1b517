// Reading list files: line ends, times, blanks, the list-folder retry, nesting and its budget,
// the time contest and the trace.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "common/IOError.h"
#include "sequence/ExpansionLimitError.h"
#include "tests/sequence/SequenceFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace torvane {
namespace {

using Strings = std::vector<std::string>;

class ListFileTest : public test::SequenceFixture {};

TEST_F(ListFileTest, LinesEndAtCrLfCrAloneOrLfAlone) {
    for (const char* name : {"a.img", "b.img", "c.img", "d.img", "e.img", "f.img", "g.img"}) {
        Folder.Touch(name);
    }
    Folder.Write("l.lst",
                 "a.img\r\n"      // 1: CR LF
                 "b.img\r"        // 2: CR alone
                 "c.img\n"        // 3: LF alone
                 "\r\n"           // 4: empty, still counted
                 "\n"             // 5: empty
                 "d.img\n\r"      // 6, then 7: an empty line ended by its CR
                 "e.img\r\r\n"    // 8, then 9: empty
                 "f.img\x1a\r\n"  // 10: Ctrl-Z ends the file
                 "g.img\r\n");
    EXPECT_TRUE(Sequence.LstFileOpen("l.lst"));
    EXPECT_EQ(Entries(),
              (Strings{"a.img#1", "b.img#2", "c.img#3", "d.img#6", "e.img#8", "f.img#10"}));
}

// The same list as Windows, old Mac and Linux editors write it, with a space or a tab before
// the times: the same entries, times and start.
TEST_F(ListFileTest, ListsReadAlikeWhateverTheirLineEndsAndBlanks) {
    for (const char* name : {"a.img", "b.img", "c.img"}) Folder.Touch(name);
    for (const char* end : {"\r\n", "\r", "\n"}) {
        for (const char* blank : {" ", "\t"}) {
            SCOPED_TRACE(testing::PrintToString(std::string(end) + blank));
            const std::string b = blank, e = end;
            Folder.Write("day.lst", "a.img" + b + "08:00" + e + "b.img" + b + "12:00" + b + e +
                                        "c.img" + b + b + "12:30" + e);
            OpenedAt(12, 10);
            Open("day.lst");
            EXPECT_EQ(Entries(), (Strings{"a.img#1", "b.img#2", "c.img#3"}));
            EXPECT_EQ(Sequence.Index, 2);
            ASSERT_EQ(Sequence.Count(), 3);
            EXPECT_EQ(std::llround(Sequence.EntryAt(3)->Time * 1440), 12 * 60 + 30);
        }
    }
}

TEST_F(ListFileTest, LastLineNeedsNoEndAndLinesHaveNoLengthLimit) {
    Folder.Touch("a.img");
    Folder.Touch("b.img");
    Folder.Touch("c.img");
    // The first line's CR is the last byte of the reader's 16 KiB block, its LF the first byte of
    // the next one; the second line is far longer than a block.
    std::string list = "a.img" + std::string(16383 - 5, ' ') + "\r\n";
    list += "b.img" + std::string(40000, ' ') + " 12:30" + std::string(30000, ' ') + "\r";
    list += "c.img";
    Folder.Write("l.lst", list);
    EXPECT_TRUE(Sequence.LstFileOpen("l.lst"));
    EXPECT_EQ(Entries(), (Strings{"a.img#1", "b.img#2", "c.img#3"}));
    EXPECT_EQ(std::llround(Sequence.EntryAt(2)->Time * 86400), 12 * 3600 + 30 * 60);
}

TEST_F(ListFileTest, EntriesCarryTheirLineTimeAndUntimedLinesTheLastOne) {
    for (const char* name : {"a.img", "b.img", "c.img", "d.avi", "a.img 12"}) Folder.Touch(name);
    Folder.Write("l.lst",
                 "a.img 08:00\r\n"
                 "b.img\r\n"              // no run: keeps 08:00
                 "missing.img 25:00\r\n"  // invalid run: the time becomes 0
                 "c.img\r\n"
                 "d.avi 18:00:00.500\r\n"
                 "a.img 12\r\n");  // invalid run: names "a.img 12", which is no movie name
    OpenedAt(12, 0);
    EXPECT_TRUE(Sequence.LstFileOpen("l.lst"));
    ASSERT_EQ(Entries(), (Strings{"a.img#1", "b.img#2", "c.img#4", "d.avi#5"}));
    const int64_t expectedMs[] = {8 * 3600000, 8 * 3600000, 0, 18 * 3600000 + 500};
    for (int32_t position = 1; position <= 4; ++position) {
        EXPECT_EQ(std::llround(Sequence.EntryAt(position)->Time * 86400000.0),
                  expectedMs[position - 1])
            << position;
    }
    EXPECT_EQ(Sequence.EntryAt(4)->Kind, rkAVI);
}

TEST_F(ListFileTest, LeadingBlanksBelongToTheNameTrailingOnesDoNot) {
    Folder.Touch("a.img");
    Folder.Touch("   a.img");
    Folder.Write("l.lst", "   a.img\r\na.img   \r\n   a.img   09:00   \r\n");
    EXPECT_TRUE(Sequence.LstFileOpen("l.lst"));
    EXPECT_EQ(Entries(), (Strings{"   a.img#1", "a.img#2", "   a.img#3"}));
}

TEST_F(ListFileTest, NamesMissingHereAreLookedUpInTheListsFolder) {
    Folder.Touch("lists/only-there.img");
    Folder.Touch("lists/both.img");
    Folder.Touch("both.img");
    Folder.Write("lists/l.lst", "only-there.img\r\nboth.img\r\nnowhere.img\r\n");
    EXPECT_TRUE(Sequence.LstFileOpen("lists/l.lst"));
    EXPECT_EQ(Entries(), (Strings{"lists/only-there.img#1", "both.img#2"}));
}

TEST_F(ListFileTest, NestedListsAreReadDepthFirstAndRecordTheirDepth) {
    Folder.Touch("a.img");
    Folder.Touch("lists/b.img");
    Folder.Touch("lists/c.img");
    Folder.Write("top.lst", "a.img\r\nlists/inner.lst\r\na.img\r\n");
    Folder.Write("lists/inner.lst", "b.img\r\ndeep.txt\r\n");
    Folder.Write("lists/deep.txt", "c.img\r\n");
    ASSERT_TRUE(LogBook.OpenLog());
    Open("top.lst");
    EXPECT_EQ(Entries(), (Strings{"a.img#1", "lists/b.img#1", "lists/c.img#1", "a.img#3"}));
    EXPECT_EQ(SourceRecords(), (Strings{"1>top.lst", "2>lists/inner.lst", "3>lists/deep.txt"}));
    LogBook.CloseLog();
    EXPECT_EQ(Folder.Read("L261216.LOG"),
              "#Source: 1>top.lst\r\n#Source: 2>lists/inner.lst\r\n#Source: 3>lists/deep.txt\r\n");
    EXPECT_EQ(Sequence.Budget, FileHandleBudget);
}

TEST_F(ListFileTest, NestedListThatAddsNothingIsTriedAgainInTheOuterListsFolder) {
    Folder.Write("sub.lst", "missing.img\r\n");
    Folder.Write("lists/sub.lst", "m.img\r\n");
    Folder.Touch("lists/m.img");
    Folder.Write("lists/outer.lst", "sub.lst\r\n");
    Open("lists/outer.lst");
    EXPECT_EQ(Entries(), (Strings{"lists/m.img#1"}));
    EXPECT_EQ(SourceRecords(), (Strings{"1>lists/outer.lst", "2>sub.lst", "2>lists/sub.lst"}));
}

TEST_F(ListFileTest, ListThatCannotBeOpenedIsRecordedAndAddsNothing) {
    EXPECT_FALSE(Sequence.LstFileOpen("missing.lst"));
    EXPECT_EQ(SourceRecords(), (Strings{"0>missing.lst"}));  // read directly, outside AutoInsert
    EXPECT_FALSE(Sequence.LstFileOpen(""));
    EXPECT_EQ(SourceRecords().size(), 1u);
}

TEST_F(ListFileTest, SelfNamingListIsReadAtDepthsOneTo193) {
    Folder.Write("loop/self.lst", "self.lst\r\na.img\r\n");
    Folder.Touch("loop/a.img");
    Open("loop/self.lst");
    Strings expected;
    for (int depth = 1; depth <= 193; ++depth)
        expected.push_back(std::to_string(depth) + ">loop/self.lst");
    EXPECT_EQ(SourceRecords(), expected);
    // Lines read at depth 193 add nothing: one a.img from each of the depths 1 to 192.
    EXPECT_EQ(Sequence.Count(), 192);
    EXPECT_EQ(Sequence.Budget, FileHandleBudget);
    EXPECT_GT(DefaultListReadLimit, 193);
}

TEST_F(ListFileTest, ListNamingItselfTwiceStopsAtTheReadLimit) {
    Folder.Write("twice.lst", "twice.lst\r\ntwice.lst\r\na.img\r\n");
    Folder.Touch("a.img");
    Sequence.ListReadLimit = 300;
    Open("twice.lst");
    EXPECT_EQ(SourceRecords().size(), 300u);
    EXPECT_EQ(Sequence.Budget, FileHandleBudget);
    // The next addition has the whole limit again.
    Sequence.AutoClear = false;
    Open("twice.lst");
    EXPECT_EQ(SourceRecords().size(), 600u);
}

TEST_F(ListFileTest, ListOpenedAtTenPastTwelveStartsAtTheNearestLine) {
    for (const char* name : {"a.img", "b.img", "c.img"}) Folder.Touch(name);
    Folder.Write("day.lst", "a.img 08:00\r\nb.img 12:00\r\nc.img 12:30\r\n");
    OpenedAt(12, 10);
    Open("day.lst");
    EXPECT_EQ(Sequence.Count(), 3);
    EXPECT_EQ(Sequence.Index, 2);
    EXPECT_EQ(std::llround(Sequence.BestTime * 1440), 12 * 60);
    std::string name;
    EXPECT_EQ(Sequence.SelectCurrent(name), rkIMG);
    EXPECT_EQ(name, "b.img");
    EXPECT_NE(
        Diagnostics.Text().find("First: b.img\nLine: #2[2] of 3[3] Time: 12:00:00[12:10:00]\n"),
        std::string::npos)
        << Diagnostics.Text();
}

TEST_F(ListFileTest, LineFartherThanTheLatestTimeNeverWins) {
    Folder.Touch("a.img");
    Folder.Touch("b.img");
    Folder.Write("evening.lst", "a.img\r\nb.img 06:00\r\n");
    OpenedAt(18, 0);
    Open("evening.lst");
    EXPECT_EQ(Sequence.Index, 0);
    std::string name;
    EXPECT_EQ(Sequence.SelectCurrent(name), rkIMG);
    EXPECT_EQ(Sequence.Index, 1);
    EXPECT_EQ(name, "a.img");
}

TEST_F(ListFileTest, ContestFirstOfEqualsNestedListsAndTheirNamingLine) {
    for (const char* name : {"a.img", "b.img", "c.img", "d.img"}) Folder.Touch(name);
    struct TCase {
        const char* Outer;
        const char* Inner;
        int32_t Index;
    };
    const TCase cases[] = {
        // 12:00 and 12:20 are equally near to 12:10: the first wins.
        {"a.img 12:00\r\nb.img 12:20\r\n", "", 1},
        // A nested list's line takes part.
        {"a.img 08:00\r\ninner.lst\r\nd.img 13:00\r\n", "b.img 12:05\r\nc.img\r\n", 2},
        // The line naming the nested list takes part with its own time, after the nested lines.
        {"a.img 08:00\r\ninner.lst 12:09\r\n", "b.img 15:00\r\nc.img\r\n", 3},
        // A timed line that adds nothing still moves Index to the last entry so far.
        {"a.img 08:00\r\nb.img\r\nmissing.img 12:10\r\nc.img\r\n", "", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Outer);
        Folder.Write("outer.lst", c.Outer);
        Folder.Write("inner.lst", c.Inner);
        OpenedAt(12, 10);
        Open("outer.lst");
        EXPECT_EQ(Sequence.Index, c.Index);
    }
}

// Equally near lines: the first wins, also where the distances as fractions of a day differ in
// their last bits.
TEST_F(ListFileTest, EquallyNearLinesLetTheFirstWin) {
    Folder.Touch("a.img");
    Folder.Touch("b.img");
    struct TCase {
        int Hour, Minute;  // the list's opening time
        const char* List;
    };
    const TCase cases[] = {
        {12, 0, "a.img 11:00\r\nb.img 13:00\r\n"},
        {18, 30, "a.img 17:15\r\nb.img 19:45\r\n"},
        {6, 0, "a.img 05:00\r\nb.img 07:00\r\n"},
        {12, 0, "a.img 11:59:59.999\r\nb.img 12:00:00.001\r\n"},
        {12, 0, "a.img 13:00\r\nb.img 11:00\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.List);
        Folder.Write("tie.lst", c.List);
        OpenedAt(c.Hour, c.Minute);
        Open("tie.lst");
        EXPECT_EQ(Sequence.Index, 1);
    }
}

TEST_F(ListFileTest, WithoutReplaceOnOpenTheContestGoesOnFromTheEarlierBest) {
    for (const char* name : {"a.img", "b.img", "c.img"}) Folder.Touch(name);
    Folder.Write("first.lst", "a.img 12:00\r\n");
    Folder.Write("farther.lst", "b.img 12:30\r\n");
    Folder.Write("nearer.lst", "c.img 12:05\r\n");
    OpenedAt(12, 10);
    Open("first.lst");
    EXPECT_EQ(Sequence.Index, 1);
    Sequence.AutoClear = false;
    Open("farther.lst");
    EXPECT_EQ(Sequence.Index, 1);
    Open("nearer.lst");
    EXPECT_EQ(Sequence.Count(), 3);
    EXPECT_EQ(Sequence.Index, 3);
}

TEST_F(ListFileTest, NamesWrittenWithBackslashesAreReadWithSlashesWhenNeeded) {
    Folder.Touch("clips/m.img");
    Folder.Touch("odd\\name.img");  // a real backslash in a file name is taken as written
    Folder.Write("l.lst", "clips\\m.img\r\nodd\\name.img\r\nclips\\*.img 10:00\r\n");
    EXPECT_TRUE(Sequence.LstFileOpen("l.lst"));
    EXPECT_EQ(Entries(), (Strings{"clips/m.img#1", "odd\\name.img#2", "clips/m.img#3"}));
}

// /proc/self/mem is a regular file that cannot be read from its start, even by root.
TEST_F(ListFileTest, ReadErrorRaisesNamingTheFile) {
    std::filesystem::create_symlink("/proc/self/mem", Folder.Path() / "mem.lst");
    try {
        Sequence.LstFileOpen("mem.lst");
        FAIL() << "no error raised";
    } catch (const TIOError& error) {
        EXPECT_EQ(error.FileName(), "mem.lst");
        EXPECT_NE(std::string(error.what()).find("mem.lst"), std::string::npos);
    }
}

// Opening a FIFO for reading would wait for a writer; a folder or device is no list either.
TEST_F(ListFileTest, ListsThatAreNoRegularFilesAreNotOpened) {
    ASSERT_EQ(::mkfifo((Folder.Path() / "fifo.lst").c_str(), 0600), 0);
    Folder.MakeFolder("folder.lst");
    std::filesystem::create_symlink("/dev/zero", Folder.Path() / "zero.lst");
    for (const char* name : {"fifo.lst", "folder.lst", "zero.lst"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Sequence.LstFileOpen(name));
    }
    EXPECT_EQ(Sequence.Count(), 0);
}

TEST_F(ListFileTest, LogWriteErrorEndsTheAdditionKeepsEntriesAndRestoresTheBudget) {
    Folder.Touch("a.img");
    Folder.Write("l.lst", "a.img\r\n");
    ASSERT_TRUE(LogBook.OpenLog());
    {
        const test::TFileSizeLimit diskFull;
        EXPECT_THROW(Sequence.AddDropped({"a.img", "l.lst", "a.img"}), TIOError);
    }
    EXPECT_EQ(Entries(), (Strings{"a.img#1"}));
    EXPECT_EQ(Sequence.Budget, FileHandleBudget);
    // The sequence is not left thinking an expansion is running: the next open replaces.
    LogBook.CloseLog();
    Open("a.img");
    EXPECT_EQ(Entries(), (Strings{"a.img#1"}));
}

// Three short lists that multiply a pattern: 4 x 4 x 40 files would be 640 entries.
TEST_F(ListFileTest, AnAdditionStopsAtTheEntryLimitAndKeepsWhatItAdded) {
    for (int i = 0; i < 40; ++i) Folder.Touch("many/m" + std::to_string(100 + i) + ".img");
    std::string one, two, three;
    for (int i = 0; i < 4; ++i) {
        one += "many/*.img\n";
        two += "one.lst\n";
        three += "two.lst\n";
    }
    Folder.Write("one.lst", one);
    Folder.Write("two.lst", two);
    Folder.Write("three.lst", three);
    Sequence.EntryLimit = 100;
    try {
        Open("three.lst");
        FAIL() << "no error raised";
    } catch (const TExpansionLimitError& error) {
        EXPECT_EQ(error.Limit(), 100);
        EXPECT_NE(std::string(error.what()).find("100"), std::string::npos);
    }
    ASSERT_EQ(Sequence.Count(), 100);
    EXPECT_EQ(Sequence.EntryAt(100)->Name, "many/m119.img");  // the third pass, 20 files in
    EXPECT_EQ(Sequence.Budget, FileHandleBudget);
    // The limit is for one addition: the next one may add as many again.
    Sequence.AutoClear = false;
    Sequence.EntryLimit = 140;
    EXPECT_THROW(Sequence.AddDropped({"many/*.img", "three.lst"}), TExpansionLimitError);
    EXPECT_EQ(Sequence.Count(), 240);
}

// Many lines of patterns over a large folder: the folder is read once per addition and a pattern's
// matches are kept, so the search work is bounded by SearchLimit whatever the lines say.
TEST_F(ListFileTest, PatternSearchesAreBoundedPerAddition) {
    Folder.MakeFolder("big");
    for (int i = 0; i < 300; ++i) Folder.Touch("big/other" + std::to_string(i) + ".dat");
    Folder.Touch("big/one.img");
    std::string same, varied;
    for (int i = 0; i < 200; ++i) {
        same += "big/*.img\r\n";
        varied += "big/*" + std::to_string(i) + ".img\r\n";
    }
    Folder.Write("same.lst", same);
    Folder.Write("varied.lst", varied);
    Sequence.SearchLimit = 2000;  // 200 lines x 302 entries would be 60400 without the caches

    struct TCase {
        const char* List;
        bool Stops;       // TExpansionLimitError after SearchLimit entries
        int32_t Entries;  // added, also when it stops
    };
    for (const TCase& c : {TCase{"same.lst", false, 200}, TCase{"varied.lst", true, 0}}) {
        SCOPED_TRACE(c.List);
        int64_t lastSearched = 0;
        Sequence.Progress = [&](int64_t, int64_t searched) { lastSearched = searched; };
        if (c.Stops) {
            try {
                Open(c.List);
                FAIL() << "no error raised";
            } catch (const TExpansionLimitError& error) {
                EXPECT_NE(std::string(error.what()).find("2000 folder entries"), std::string::npos)
                    << error.what();
            }
        } else {
            EXPECT_NO_THROW(Open(c.List));
        }
        EXPECT_EQ(Sequence.Count(), c.Entries);
        EXPECT_GT(lastSearched, 300) << "progress was told";
        EXPECT_LE(lastSearched, Sequence.SearchLimit + 303);
        EXPECT_EQ(Sequence.Budget, FileHandleBudget);
    }
}

TEST_F(ListFileTest, ASetCancelFlagEndsTheAdditionKeepingWhatWasAdded) {
    Folder.Touch("a.img");
    Folder.Write("l.lst", "a.img\r\na.img\r\na.img\r\n");
    std::atomic<bool> cancel{false};
    Sequence.Cancel = &cancel;
    Sequence.Progress = [&](int64_t lines, int64_t) {
        if (lines >= 2) cancel = true;  // the user cancels while line 2 is searched
    };
    EXPECT_THROW(Open("l.lst"), TAdditionCancelled);
    EXPECT_EQ(Sequence.Count(), 2) << "line 2 was added, line 3 never read";
    EXPECT_EQ(Sequence.Budget, FileHandleBudget);
}

}  // namespace
}  // namespace torvane
