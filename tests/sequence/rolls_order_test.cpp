// The sequence's entries, position and navigation, without any files.

#include <gtest/gtest.h>

#include <limits>

#include "sequence/RollsOrder.h"

namespace torvane {
namespace {

class RollsOrderTest : public ::testing::Test {
  protected:
    // Stores entries named as given; ".avi" names get rkAVI, the rest rkIMG.
    void Fill(std::initializer_list<const char*> names) {
        // Numbers count from 1, so each entry's Number equals its position, which the navigation
        // tests read back through Current.Number; every entry gets the same Time of 0.25.
        int32_t number = 0;
        for (const char* name : names) {
            const std::string text = name;
            const uint8_t kind = text.ends_with(".avi") ? rkAVI : rkIMG;
            // ASSERT_TRUE in a void helper returns only from Fill, so a refused entry leaves the
            // test running with fewer entries.
            ASSERT_TRUE(Sequence.AddEntry(text, kind, 0.25, ++number));
        }
    }

    TRollsOrder Sequence;
    // The navigation calls write into Name; starting it as "untouched" lets a test tell a call
    // that leaves the name alone from one that empties it.
    std::string Name = "untouched";
};

TEST_F(RollsOrderTest, StartsEmptyWithReplaceOnOpenAndFullBudget) {
    EXPECT_TRUE(Sequence.AutoClear);
    EXPECT_EQ(Sequence.Index, 0);
    EXPECT_EQ(Sequence.Count(), 0);
    EXPECT_TRUE(Sequence.Current.Name.empty());
    EXPECT_EQ(Sequence.Current.Kind, rkNone);
    EXPECT_FALSE(Sequence.SameEntry);
    // BestTime starts at the day's last millisecond: 0.999999988425926 of a day times 86400000 is
    // 86399999 ms, which is 23:59:59.999.
    EXPECT_DOUBLE_EQ(Sequence.BestTime, 0.999999988425926);
    EXPECT_DOUBLE_EQ(Sequence.BestTime * 86400000.0, 86399999.0);
    // A full Budget of 192, equal to FileHandleBudget, is what BeginAdd reads as no expansion
    // running, as the last test shows.
    EXPECT_EQ(Sequence.Budget, 192);
    EXPECT_EQ(Sequence.Budget, FileHandleBudget);
}

TEST_F(RollsOrderTest, EmptySequenceNavigatesNowhere) {
    // Selection on an empty sequence keeps the caller's name, while each move empties it.
    EXPECT_EQ(Sequence.SelectCurrent(Name), rkNone);
    EXPECT_EQ(Name, "untouched");  // selection leaves the name alone
    EXPECT_EQ(Sequence.MoveNext(Name), rkNone);
    EXPECT_EQ(Name, "");  // a move gives no name
    Name = "x";
    EXPECT_EQ(Sequence.MovePrevious(Name), rkNone);
    EXPECT_EQ(Name, "");
    EXPECT_EQ(Sequence.MoveTo(1, Name), rkNone);
    EXPECT_EQ(Sequence.Index, 0);
    EXPECT_EQ(Sequence.EntryAt(1), nullptr);
}

TEST_F(RollsOrderTest, OneEntryStaysOnItselfWithSameEntry) {
    Fill({"only.avi"});
    EXPECT_EQ(Sequence.SelectCurrent(Name), rkAVI);
    EXPECT_EQ(Name, "only.avi");
    // With one entry, a move lands on that same entry: it returns rkNone, sets SameEntry, keeps
    // Index at 1 and empties the name.
    EXPECT_EQ(Sequence.MoveNext(Name), rkNone);
    EXPECT_TRUE(Sequence.SameEntry);
    EXPECT_EQ(Sequence.Index, 1);
    EXPECT_EQ(Name, "");
    // SameEntry is reset by hand so the backward move must set the flag itself.
    Sequence.SameEntry = false;
    EXPECT_EQ(Sequence.MovePrevious(Name), rkNone);
    EXPECT_TRUE(Sequence.SameEntry);
    EXPECT_EQ(Sequence.Index, 1);
}

TEST_F(RollsOrderTest, SameFileTwiceMovesButReportsNothingNew) {
    Fill({"a.img", "a.img", "b.avi"});
    ASSERT_EQ(Sequence.SelectCurrent(Name), rkIMG);
    // Entries 1 and 2 share the name "a.img", so the move reports rkNone and SameEntry, yet Index
    // and Current.Number still advance to 2.
    EXPECT_EQ(Sequence.MoveNext(Name), rkNone);
    EXPECT_EQ(Sequence.Index, 2);
    EXPECT_TRUE(Sequence.SameEntry);
    EXPECT_EQ(Sequence.Current.Number, 2);  // the position has moved all the same
    EXPECT_EQ(Sequence.MoveNext(Name), rkAVI);
    EXPECT_EQ(Sequence.Index, 3);
    EXPECT_FALSE(Sequence.SameEntry);
    EXPECT_EQ(Name, "b.avi");
    EXPECT_EQ(Sequence.Current.Number, 3);
}

TEST_F(RollsOrderTest, MovesWrapAtBothEnds) {
    Fill({"1.img", "2.img", "3.avi"});
    struct TCase {
        int32_t From;
        bool Forward;
        int32_t To;
    };
    // Each case is From, direction and expected To. At the ends, 1 backward gives 3 and 3 forward
    // gives 1. Out-of-range starts also wrap: 0 forward gives 1, 0 backward gives 3, 7 forward
    // gives 1 and -5 backward gives 3.
    const TCase cases[] = {{1, false, 3}, {3, true, 1},  {0, true, 1}, {0, false, 3},
                           {2, true, 3},  {2, false, 1}, {7, true, 1}, {-5, false, 3}};
    for (const TCase& c : cases) {
        Sequence.Index = c.From;
        // Current is emptied before each case so the entry a previous case reached plays no part
        // in this move.
        Sequence.Current = {};
        const uint8_t kind = c.Forward ? Sequence.MoveNext(Name) : Sequence.MovePrevious(Name);
        EXPECT_EQ(Sequence.Index, c.To) << c.From << (c.Forward ? " next" : " previous");
        EXPECT_EQ(kind, c.To == 3 ? rkAVI : rkIMG);
        EXPECT_EQ(Name, Sequence.EntryAt(c.To)->Name);
    }
    Sequence.Index = 2;
    Sequence.Current = *Sequence.EntryAt(2);
    // MoveTo wraps like the moves do: position 0 goes to the last entry, 3, and position 4, one
    // past Count, goes to 1.
    EXPECT_EQ(Sequence.MoveTo(0, Name), rkAVI);
    EXPECT_EQ(Sequence.Index, 3);
    EXPECT_EQ(Sequence.MoveTo(4, Name), rkIMG);
    EXPECT_EQ(Sequence.Index, 1);
}

TEST_F(RollsOrderTest, ExtremeIndexWrittenByCallerStillWraps) {
    Fill({"1.img", "2.img"});
    // Stepping from the int32 extremes still lands inside 1..Count: INT32_MAX forward gives 1 and
    // INT32_MIN backward gives 2.
    Sequence.Index = std::numeric_limits<int32_t>::max();
    Sequence.MoveNext(Name);
    EXPECT_EQ(Sequence.Index, 1);
    Sequence.Index = std::numeric_limits<int32_t>::min();
    Sequence.MovePrevious(Name);
    EXPECT_EQ(Sequence.Index, 2);
}

TEST_F(RollsOrderTest, NamesDifferingInLetterCaseAreDifferentFiles) {
    // Names are compared case-sensitively, so "CLIP.img" after "clip.img" is a new file.
    // CompareEntries gives opposite signs when its arguments swap and 0 for equal names.
    Fill({"clip.img", "CLIP.img", "clip.img"});
    Sequence.SelectCurrent(Name);
    EXPECT_EQ(Sequence.MoveNext(Name), rkIMG);
    EXPECT_FALSE(Sequence.SameEntry);
    EXPECT_EQ(Name, "CLIP.img");
    EXPECT_EQ(Sequence.MoveNext(Name), rkIMG);
    EXPECT_FALSE(Sequence.SameEntry);
    const TRollEntry lower{"clip.img"}, upper{"CLIP.img"};
    EXPECT_NE(Sequence.CompareEntries(lower, upper), 0);
    EXPECT_EQ(Sequence.CompareEntries(lower, upper), -Sequence.CompareEntries(upper, lower));
    EXPECT_EQ(Sequence.CompareEntries(lower, lower), 0);
}

TEST_F(RollsOrderTest, SelectCurrentPicksFirstWhenNothingValidIsSelected) {
    Fill({"1.img", "2.avi"});
    // Index 0, Index 3 (past a Count of 2) and Index -1 all select nothing valid, so SelectCurrent
    // falls back to entry 1 and clears SameEntry.
    for (const int32_t index : {0, 3, -1}) {
        Sequence.Index = index;
        Sequence.SameEntry = true;
        EXPECT_EQ(Sequence.SelectCurrent(Name), rkIMG) << index;
        EXPECT_EQ(Sequence.Index, 1);
        EXPECT_FALSE(Sequence.SameEntry);
        EXPECT_EQ(Name, "1.img");
    }
    // A valid Index is kept, and the entry it points to is copied into Current.
    Sequence.Index = 2;
    EXPECT_EQ(Sequence.SelectCurrent(Name), rkAVI);
    EXPECT_EQ(Sequence.Current.Name, "2.avi");
}

TEST_F(RollsOrderTest, EntriesKeepWhatWasAddedAndEmptyNamesAreRefused) {
    // An empty name is refused with false, while a repeated name is stored again. EntryAt counts
    // from 1 and gives nullptr for 0, -1 and anything past Count.
    EXPECT_FALSE(Sequence.AddEntry("", rkIMG, 0.5, 1));
    EXPECT_TRUE(Sequence.AddEntry("x.avi", rkAVI, 0.5, 7));
    EXPECT_TRUE(Sequence.AddEntry("x.avi", rkAVI, 0.75, 8));  // duplicates are kept
    ASSERT_EQ(Sequence.Count(), 2);
    const TRollEntry* entry = Sequence.EntryAt(2);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Name, "x.avi");
    EXPECT_EQ(entry->Kind, rkAVI);
    EXPECT_EQ(entry->Number, 8);
    EXPECT_DOUBLE_EQ(entry->Time, 0.75);
    EXPECT_EQ(Sequence.EntryAt(0), nullptr);
    EXPECT_EQ(Sequence.EntryAt(3), nullptr);
    EXPECT_EQ(Sequence.EntryAt(-1), nullptr);
}

// FreeEntry records each name in the order entries are freed, then passes the entry to the base
// class, which still receives ownership.
class CountingSequence : public TRollsOrder {
  public:
    void FreeEntry(std::unique_ptr<TRollEntry> entry) override {
        Freed.push_back(entry->Name);
        TRollsOrder::FreeEntry(std::move(entry));
    }
    std::vector<std::string> Freed;
};

TEST(RollsOrderClear, FreesEveryEntryThroughFreeEntryAndKeepsTheRest) {
    CountingSequence sequence;
    sequence.AddEntry("a.img", rkIMG, 0, 1);
    sequence.AddEntry("b.img", rkIMG, 0, 2);
    sequence.Index = 2;
    // Clear frees the entries in the order they were added but leaves Index at 2, although no
    // entry remains.
    sequence.Clear();
    EXPECT_EQ(sequence.Freed, (std::vector<std::string>{"a.img", "b.img"}));
    EXPECT_EQ(sequence.Count(), 0);
    EXPECT_EQ(sequence.Index, 2);
}

TEST_F(RollsOrderTest, BeginAddClearsOnlyWithReplaceOnOpenOutsideAnExpansion) {
    struct TCase {
        bool AutoClear;
        int32_t Budget;
        bool Clears;
    };
    // BeginAdd clears only when AutoClear is set and Budget is full at 192; a Budget of 191 or -1
    // counts as an expansion in progress, so those cases keep everything.
    for (const TCase c : {TCase{true, 192, true}, TCase{false, 192, false}, TCase{true, 191, false},
                          TCase{true, -1, false}}) {
        TRollsOrder sequence;
        sequence.AddEntry("a.img", rkIMG, 0, 1);
        sequence.AddEntry("b.img", rkIMG, 0, 2);
        // Selecting and then moving leaves Index at 2 and Current at "b.img". Together with
        // SameEntry and BestTime 0.5, this shows a clear resetting each of them.
        sequence.SelectCurrent(Name);
        sequence.MoveNext(Name);
        sequence.SameEntry = true;
        sequence.BestTime = 0.5;
        sequence.AutoClear = c.AutoClear;
        sequence.Budget = c.Budget;
        sequence.BeginAdd();
        SCOPED_TRACE(testing::Message() << c.AutoClear << " " << c.Budget);
        EXPECT_EQ(sequence.Count(), c.Clears ? 0 : 2);
        EXPECT_EQ(sequence.Index, c.Clears ? 0 : 2);
        EXPECT_EQ(sequence.SameEntry, !c.Clears);
        EXPECT_DOUBLE_EQ(sequence.BestTime, c.Clears ? LatestTimeOfDay : 0.5);
        EXPECT_EQ(sequence.Current.Name, c.Clears ? "" : "b.img");
        EXPECT_EQ(sequence.Current.Kind, c.Clears ? rkNone : rkIMG);
    }
}

}  // namespace
}  // namespace torvane
