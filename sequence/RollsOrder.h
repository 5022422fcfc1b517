#pragma once
// TRollsOrder: the movie sequence, the ordered list of movies the player shows one after another,
// with its current position, and the expansion of names, patterns and list files into it.
//
// Positions count from 1; Index 0 means that no position is selected. Entries are only ever
// appended or all removed together. Navigation wraps at both ends; a move onto an entry naming
// the same file as the entry current before it sets SameEntry and returns rkNone.
//
// Names: the directory search of platform/DirectorySearch.h ('*' and '?' in the last component,
// ordinary files only, matches in byte order of their names). A name that matches nothing is
// looked up again in the folder of the program's executable. Names written with '\' as folder
// separator are read with '/' where they match nothing as written.
//
// Threads: the sequence takes no lock. The window thread (additions, commands, caption) and the
// engine's reader thread (moving at the end of a movie) must not use it at the same time: every
// operation, and the reading of Current after it, runs under the engine's lock or on one thread.
// Ownership: the sequence owns its entries; EntryAt's pointer stays valid until the next Clear.
// LogBook is not owned and must outlive its use here.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/RollEntry.h"
#include "platform/DirectorySearch.h"

namespace torvane {

class TLogBook;

// The number of file handles the program's start-up settings obtain; also the nesting budget of
// name expansion and, as the value of Budget, the sign that no expansion is running.
constexpr int32_t FileHandleBudget = 192;

// 23:59:59.999 as a fraction of a day: where the time contest of list lines starts.
constexpr double LatestTimeOfDay = 0.999999988425926;

// The most list files one addition reads. The nesting budget bounds only the depth; a list naming
// itself twice would otherwise be read 2^192 times.
constexpr int32_t DefaultListReadLimit = 4096;

// The most entries one addition adds, far beyond any show: a few lists multiplying a pattern could
// otherwise add many millions.
constexpr int32_t DefaultEntryLimit = 1000000;

// The most folder entries one addition looks at while it matches patterns (about a second of
// work): many lines of patterns over a large folder would otherwise take minutes. A folder is
// read once per addition and the matches of a pattern are kept, so a pattern repeated on many
// lines costs its search once.
constexpr int64_t DefaultSearchLimit = 20000000;

class TRollsOrder {
  public:
    TRollsOrder() = default;
    virtual ~TRollsOrder() = default;
    TRollsOrder(const TRollsOrder&) = delete;
    TRollsOrder& operator=(const TRollsOrder&) = delete;

    bool AutoClear = true;  // Replace on open
    int32_t Index = 0;      // current position, 1..Count; 0: none selected
    TRollEntry Current;     // copy of the entry at Index from the last selection or move
    double BestTime = LatestTimeOfDay;  // list-line time nearest to ListStart so far
    double ListStart = 0;               // time of day the most recent list file was opened
    double LineTime = 0;                // time of day read from the most recent list line
    bool LineTimeGiven_ = false;        // the line being inserted has a time of its own
    bool SameEntry = false;             // the last move landed on an entry naming the same file
    TLogBook* LogBook = nullptr;        // receives the list-source records; may be null
    // Set: the time of day (fraction of a day) the lists count as read at, for a plan of another
    // moment (the day's timeline); unset: the time they are read.
    std::optional<double> ReadingTime;
    int32_t Budget = FileHandleBudget;             // remaining nesting budget
    int32_t ListReadLimit = DefaultListReadLimit;  // list files one addition reads at most
    int32_t EntryLimit = DefaultEntryLimit;        // entries one addition adds at most
    int64_t SearchLimit = DefaultSearchLimit;      // folder entries one addition looks at
    // Set from another thread to cancel a running addition (it then throws TAdditionCancelled);
    // null: none. Not owned; must outlive the addition.
    const std::atomic<bool>* Cancel = nullptr;
    // Told now and then while an addition runs: list lines read and folder entries looked at so
    // far. Runs on the adding thread.
    std::function<void(int64_t lines, int64_t searched)> Progress;
    // The names of the last AddNames or AddDropped (prefix included) that added no entry, in
    // their order.
    std::vector<std::string> NotAdded;

    // --- Navigation: each returns the new current entry's kind, or rkNone. ---

    // Selects Index (position 1 when Index is outside 1..Count) and gives its name. rkNone and
    // name untouched when the sequence is empty.
    uint8_t SelectCurrent(std::string& name);
    // Moves to a position, wrapping past either end. Sets SameEntry when the new entry names the
    // same file (case-sensitive) as the one current before; then returns rkNone and an empty
    // name although the position has moved.
    uint8_t MoveTo(int32_t position, std::string& name);
    uint8_t MoveNext(std::string& name);      // MoveTo(Index + 1)
    uint8_t MovePrevious(std::string& name);  // MoveTo(Index - 1)

    // The entry at a position, or null outside 1..Count.
    const TRollEntry* EntryAt(int32_t position) const;
    int32_t Count() const { return static_cast<int32_t>(Entries_.size()); }

    // --- Entries ---

    // Frees every entry through FreeEntry; the other fields stay.
    void Clear();
    // Replaces the entries, the position, Current and the list times with those of another
    // sequence (an addition made apart from this one); other is left empty. SameEntry is cleared.
    void TakeOver(TRollsOrder& other);
    // Appends the entries of another sequence (an addition made apart, which started its time
    // contest from this one's BestTime); when the addition moved its position, this one's moves
    // to the same entry. other is left empty.
    void Append(TRollsOrder& other);
    // The list-source record of a list file read at a depth (1: named directly): to
    // OnListSource when set, else to LogBook.
    void WriteSourceRecord(int32_t depth, const std::string& fileName);
    // Set: receives the list-source records instead of LogBook (an addition made on another
    // thread hands them to the logbook's thread afterwards).
    std::function<void(int32_t depth, const std::string& fileName)> OnListSource;
    // The start of every addition: with AutoClear on and outside an expansion, empties the
    // sequence and resets Index, Current, SameEntry and BestTime. Nested additions never clear.
    void BeginAdd();
    // Appends an entry; false for an empty name or when the sequence cannot grow.
    bool AddEntry(const std::string& name, uint8_t kind, double time, int32_t number);
    // The sign of the locale-aware, case-sensitive comparison of the two names; 0 only for names
    // that are equal byte for byte.
    virtual int CompareEntries(const TRollEntry& a, const TRollEntry& b) const;
    // Releases an entry that leaves the sequence.
    virtual void FreeEntry(std::unique_ptr<TRollEntry> entry);

    // --- Expansion (window thread) ---

    // Appends the movies a name or pattern stands for and reads the list files it names, each
    // entry with the given number and time. True when at least one entry was added. Throws
    // TIOError when a list file cannot be read or the log file cannot be written,
    // TExpansionLimitError when the addition would add more than EntryLimit entries or look at
    // more than SearchLimit folder entries, and TAdditionCancelled when Cancel is set; entries
    // added until then stay. One addition is one call of AddNames or AddDropped, or one call of
    // AutoInsert or LstFileOpen made outside them.
    bool AutoInsert(const std::string& pattern, int32_t number, double time);
    // Reads a list file (see sequence/ListLine.h and sequence/ListFileReader.h for its format),
    // writes its list-source record to LogBook first, and moves Index to the entry whose line time
    // is nearest to the moment of opening. True when at least one entry was added.
    bool LstFileOpen(const std::string& fileName);
    // The names of an open dialog or of one sent name: the base form takes the buffer, up to its
    // first NUL, as one name. Each name gets its 1-based place as Number and the time now.
    virtual void AddNames(std::string_view buffer, unsigned fileOffset);
    // The names of a drop, with Number 1, 2, ... in the order given. True when any was added.
    bool AddDropped(const std::vector<std::string>& names);

  protected:
    // Starts the addition and expands each name (the k-th with Number k), with no folder prefix
    // when prefix is empty.
    bool AddNameGroup(const std::vector<std::string_view>& names, std::string_view prefix);

  private:
    class TAdditionScope;

    struct TFound {
        std::string Folder;  // the folder part of the pattern that matched, as named
        std::vector<std::string> Names;
    };

    static int CompareNames(const std::string& a, const std::string& b);
    TFound Search(const std::string& pattern);
    TFound SearchWritten(const std::string& pattern);
    // FindFiles within the addition's search limit, through its caches.
    std::vector<std::string> Find(const std::string& pattern);
    void CountSearched(int64_t entries);
    void CheckCancel() const;
    bool InsertLine(const std::string& name, int32_t lineNo, const std::string& listFolder,
                    double time);
    void TraceSelection(int32_t lineCount) const;
    // AddEntry within the addition's entry limit; throws TExpansionLimitError beyond it.
    bool AddCounted(const std::string& name, uint8_t kind, double time, int32_t number);

    std::vector<std::unique_ptr<TRollEntry>> Entries_;
    bool Adding_ = false;       // an addition is running
    int32_t ListReads_ = 0;     // list files read by the running addition
    int32_t EntriesAdded_ = 0;  // entries added by the running addition
    // The running addition's searches: folder listings and the matches of each pattern.
    std::unordered_map<std::string, std::vector<TFolderItem>> Listings_;
    std::unordered_map<std::string, std::vector<std::string>> Matches_;
    int64_t Searched_ = 0;   // folder entries looked at by the running addition
    int64_t LinesRead_ = 0;  // list lines read by the running addition
};

}  // namespace torvane
