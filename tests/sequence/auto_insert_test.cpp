// Names and patterns into the sequence: the extension table, the directory search, the second
// look-up in the program's folder, the open dialog's buffers, drops, Replace on open.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "sequence/NameKind.h"
#include "tests/sequence/SequenceFixture.h"

namespace torvane {
namespace {

using Strings = std::vector<std::string>;

// Every test runs in a scratch folder that is the current directory, with the fixture's sequence,
// clock and logbook.
class AutoInsertTest : public test::SequenceFixture {};

TEST(NameKind, ExtensionTableIgnoresLetterCase) {
    const std::pair<const char*, uint8_t> cases[] = {
        {"a.img", rkIMG},         {"A.IMG", rkIMG},    {"dir/x.Img", rkIMG},  {"b.avi", rkAVI},
        {"B.AvI", rkAVI},         {"l.lst", rkList},   {"l.LST", rkList},     {"t.txt", rkList},
        {"T.TXT", rkList},        {"*.img", rkIMG},    {"*.*", rkNone},       {"*", rkNone},
        {"a.mp4", rkNone},        {"noext", rkNone},   {"a.img.bak", rkNone}, {"a.imgx", rkNone},
        {"dir.img/file", rkNone}, {"d\\x.avi", rkAVI}, {"x.im?", rkNone},     {"", rkNone},
    };
    // The kind depends only on the extension of the last part of the name, in any letter case; a
    // wildcard inside the extension, a second extension or a folder with an extension gives
    // rkNone.
    for (const auto& [name, kind] : cases) EXPECT_EQ(KindOfName(name), kind) << name;
}

// Matching is case-sensitive, so x.IMG is not taken, while the sort uses raw bytes: B (0x42) < _
// (0x5F) < lowercase letters < the two-byte é (0xC3).
TEST_F(AutoInsertTest, PatternAddsEveryOrdinaryFileInByteOrderWithOneNumberAndTime) {
    for (const char* name :
         {"b.img", "a.img", "B.img", "\xc3\xa9.img", "_.img", "c.avi", "x.IMG"}) {
        Folder.Touch(std::string("clips/") + name);
    }
    // Left out: the hidden file, the folder with a movie extension and the link to that folder;
    // the link to a file and the read-only file are taken.
    Folder.Touch("clips/.hidden.img");
    Folder.MakeFolder("clips/folder.img");
    Folder.Touch("clips/readonly.img");
    std::filesystem::permissions(Folder.Path() / "clips/readonly.img",
                                 std::filesystem::perms::owner_read);
    std::filesystem::create_symlink("a.img", Folder.Path() / "clips/link.img");
    std::filesystem::create_symlink("folder.img", Folder.Path() / "clips/dirlink.img");

    // Each entry found gets the same number (4) and the same time (0.5).
    EXPECT_TRUE(Sequence.AutoInsert("clips/*.img", 4, 0.5));
    EXPECT_EQ(Entries(),
              (Strings{"clips/B.img#4", "clips/_.img#4", "clips/a.img#4", "clips/b.img#4",
                       "clips/link.img#4", "clips/readonly.img#4", "clips/\xc3\xa9.img#4"}));
    for (int32_t position = 1; position <= Sequence.Count(); ++position) {
        EXPECT_EQ(Sequence.EntryAt(position)->Kind, rkIMG);
        EXPECT_DOUBLE_EQ(Sequence.EntryAt(position)->Time, 0.5);
    }
}

TEST_F(AutoInsertTest, OnlyStarAndQuestionMarkAreWildcards) {
    for (const char* name : {"1.img", "12.img", "[1].img", "a.img", "ab.avi"}) Folder.Touch(name);
    struct TCase {
        const char* Pattern;
        Strings Entries;
    };
    // ? stands for exactly one character, so 12.img is left out; brackets are taken literally; a
    // pattern without a movie extension adds nothing even when files match it.
    const TCase cases[] = {
        {"?.img", {"1.img#1", "a.img#1"}},
        {"[1].img", {"[1].img#1"}},
        {"1*.img", {"1.img#1", "12.img#1"}},
        {"*.*", {}},  // kind from the pattern: no movie extension
        {"a*", {}},
        {"*.avi", {"ab.avi#1"}},
        {"folder/", {}},
        {"nothing*.img", {}},
    };
    for (const TCase& c : cases) {
        // A fresh sequence for each case, so the results do not add up across cases.
        TRollsOrder sequence;
        EXPECT_EQ(sequence.AutoInsert(c.Pattern, 1, 0), !c.Entries.empty()) << c.Pattern;
        Strings entries;
        for (int32_t p = 1; p <= sequence.Count(); ++p) {
            entries.push_back(sequence.EntryAt(p)->Name + "#" +
                              std::to_string(sequence.EntryAt(p)->Number));
        }
        EXPECT_EQ(entries, c.Entries) << c.Pattern;
    }
}

TEST_F(AutoInsertTest, FolderPartIsKeptAsItWasNamed) {
    Folder.Touch("clips/a.img");
    const std::string absolute = Folder.Prefix() + "clips/*.img";
    // Names are stored as written: no folder part is resolved or shortened.
    Sequence.AutoInsert(absolute, 1, 0);
    Sequence.AutoInsert("./clips/a.img", 2, 0);
    Sequence.AutoInsert("clips/../clips/a.img", 3, 0);
    EXPECT_EQ(Entries(), (Strings{Folder.Prefix() + "clips/a.img#1", "./clips/a.img#2",
                                  "clips/../clips/a.img#3"}));
}

TEST_F(AutoInsertTest, NamesNotFoundHereAreLookedUpInTheProgramsFolder) {
    Folder.Touch("program/p.img");
    Folder.Touch("program/both.img");
    Folder.Touch("both.img");
    Folder.Touch("work/w.img");
    test::TExecutableFolderOverride programFolder(Folder.Prefix() + "program/");
    const test::TCurrentDirectory inWork(Folder.Path() / "work");
    // p.img is missing from work and is found in the program folder, stored under that folder's
    // full name; w.img and ../both.img exist relative to work and keep the names as written.
    EXPECT_TRUE(Sequence.AutoInsert("p.img", 1, 0));
    EXPECT_TRUE(Sequence.AutoInsert("w.img", 2, 0));
    EXPECT_TRUE(Sequence.AutoInsert("../both.img", 3, 0));
    // A name found neither here nor in the program folder adds nothing and returns false.
    EXPECT_FALSE(Sequence.AutoInsert("none.img", 4, 0));
    EXPECT_EQ(Entries(),
              (Strings{Folder.Prefix() + "program/p.img#1", "w.img#2", "../both.img#3"}));
}

TEST_F(AutoInsertTest, ExhaustedBudgetAddsNothing) {
    Folder.Touch("a.img");
    // A negative budget refuses the name; a budget of 0 still admits it and stays 0.
    Sequence.Budget = -1;
    EXPECT_FALSE(Sequence.AutoInsert("a.img", 1, 0));
    Sequence.Budget = 0;
    EXPECT_TRUE(Sequence.AutoInsert("a.img", 1, 0));
    EXPECT_EQ(Sequence.Budget, 0);
}

TEST_F(AutoInsertTest, OpenDialogBufferOfAFolderAndNames) {
    Folder.Touch("m/a.img");
    Folder.Touch("m/b.avi");
    Folder.Touch("one.img");
    const std::string folder = Folder.Path().string() + "/m";
    // The folder, then each name, each ended by a NUL, then an empty name; the offset points just
    // past the folder's NUL at the first name, and the entries are numbered by their place in the
    // list.
    const std::string multiple = folder + std::string("\0a.img\0b.avi\0\0", 15);
    // Each AddNames here replaces what the previous one added.
    Sequence.AddNames(multiple, static_cast<unsigned>(folder.size() + 1));
    EXPECT_EQ(Entries(), (Strings{folder + "/a.img#1", folder + "/b.avi#2"}));
    EXPECT_EQ(Sequence.EntryAt(2)->Kind, rkAVI);

    // One full name, with or without a file offset pointing into it.
    Sequence.AddNames(folder + "/b.avi" + std::string(1, '\0'),
                      static_cast<unsigned>(folder.size() + 1));
    // A single full name ending in NUL gives one entry even with an offset that points into it.
    EXPECT_EQ(Entries(), (Strings{folder + "/b.avi#1"}));
    Sequence.AddNames("one.img", 0);
    EXPECT_EQ(Entries(), (Strings{"one.img#1"}));
    // A folder form whose list is not closed by an empty name ends with the buffer.
    Sequence.AddNames(std::string("m\0a.img\0b.avi", 13), 2);
    // 13 bytes: folder m, then a.img and b.avi, with no closing empty name; offset 2 is the first
    // name, and each is joined to the folder with a slash.
    EXPECT_EQ(Entries(), (Strings{"m/a.img#1", "m/b.avi#2"}));
    // An offset past the buffer reads it as one name.
    Sequence.AddNames("one.img", 99);
    EXPECT_EQ(Entries(), (Strings{"one.img#1"}));
}

TEST_F(AutoInsertTest, EmptyBufferDoesNotEvenClear) {
    Folder.Touch("one.img");
    Open("one.img");
    // Neither an empty buffer nor one whose first name is empty clears the entry already there.
    Sequence.AddNames("", 0);
    Sequence.AddNames(std::string("\0x.img", 6), 0);
    EXPECT_EQ(Entries(), (Strings{"one.img#1"}));
}

TEST_F(AutoInsertTest, DropNumbersNamesInTheirOrderWithTheTimeNow) {
    for (const char* name : {"c.img", "a.avi", "b.img"}) Folder.Touch(name);
    Clock.SetLocal({2026, 12, 16, 9, 30, 15, 250});
    EXPECT_TRUE(Sequence.AddDropped({"c.img", "missing.img", "a.avi", "b.img"}));
    // Numbers follow the places in the dropped list, so the missing second name leaves a gap: 1,
    // 3, 4.
    EXPECT_EQ(Entries(), (Strings{"c.img#1", "a.avi#3", "b.img#4"}));
    // The time is a fraction of a day: 9:30:15.250 is 34,215,250 ms, which times 86,400,000 brings
    // back.
    EXPECT_EQ(std::llround(Sequence.EntryAt(2)->Time * 86400000.0),
              ((9 * 60 + 30) * 60 + 15) * 1000 + 250);
    EXPECT_FALSE(Sequence.AddDropped({"missing.img"}));
    EXPECT_EQ(Sequence.Count(), 0);  // Replace on open: even a drop that adds nothing clears
}

TEST_F(AutoInsertTest, ReplaceOnOpenReplacesAndOtherwiseAppends) {
    for (const char* name : {"a.img", "b.img", "c.img"}) Folder.Touch(name);
    std::string name;
    Sequence.AddDropped({"a.img", "b.img"});
    Sequence.SelectCurrent(name);
    Sequence.MoveNext(name);
    ASSERT_EQ(Sequence.Index, 2);

    Sequence.AutoClear = false;
    // Appending keeps the index and current entry; the new entry's number is its place in its own
    // drop, 1.
    Sequence.AddDropped({"c.img"});
    EXPECT_EQ(Entries(), (Strings{"a.img#1", "b.img#2", "c.img#1"}));
    EXPECT_EQ(Sequence.Index, 2);
    EXPECT_EQ(Sequence.Current.Name, "b.img");

    Sequence.AutoClear = true;
    Sequence.AddDropped({"c.img", "a.img"});
    EXPECT_EQ(Entries(), (Strings{"c.img#1", "a.img#2"}));
    // Replacing resets the index to 0, so the next SelectCurrent takes the first entry again.
    EXPECT_EQ(Sequence.Index, 0);
    EXPECT_EQ(Sequence.SelectCurrent(name), rkIMG);
    EXPECT_EQ(name, "c.img");
}

TEST_F(AutoInsertTest, AdditionsInsideAnExpansionNeverClear) {
    for (const char* name : {"a.img", "b.img", "c.img"}) Folder.Touch(name);
    Folder.Write("inner.lst", "b.img\r\n");
    Folder.Write("outer.lst", "a.img\r\ninner.lst\r\nc.img\r\n");
    Open("outer.lst");
    EXPECT_EQ(Entries(), (Strings{"a.img#1", "b.img#1", "c.img#3"}));
    // A drop naming a list and movies: the list's reading clears nothing either.
    Sequence.AddDropped({"c.img", "inner.lst", "a.img"});
    // inner.lst is the second dropped name, but b.img keeps its line number 1 from the list, while
    // a.img takes its place 3 in the drop.
    EXPECT_EQ(Entries(), (Strings{"c.img#1", "b.img#1", "a.img#3"}));
}

}  // namespace
}  // namespace torvane
