/*
 * Keeps the ordered entries a show plays and a position within them, and expands names into
 * entries. AutoInsert resolves a name or pattern to files, adding movies directly and opening
 * lists, whose lines call back into AutoInsert, so nesting recurses. The outermost call of an
 * addition resets the counters that bound its work (list reads, entries added, folder entries
 * searched) and owns the listing and match caches; Budget bounds nesting depth. A timed list line
 * competes to set Index to the entry nearest the list's opening time. The navigation methods wrap
 * Index at both ends and report whether the movie name changed.
 */
#include "sequence/RollsOrder.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "common/DiagnosticOutput.h"
#include "logs/LogBook.h"
#include "platform/Clock.h"
#include "platform/ExecutablePath.h"
#include "platform/PathParts.h"
#include "platform/TimeText.h"
#include "sequence/ExpansionLimitError.h"
#include "sequence/ListFileReader.h"
#include "sequence/ListLine.h"
#include "sequence/NameKind.h"

namespace torvane {
namespace {

// Holds one unit of the nesting budget for the lifetime of one AutoInsert, also when a list
// reading throws.
class TBudgetUnit {
  public:
    // The unit is taken on construction and returned on destruction, so an exception from a list
    // reading cannot lose depth.
    explicit TBudgetUnit(int32_t& budget) : Budget_(budget) { --Budget_; }
    ~TBudgetUnit() { ++Budget_; }
    TBudgetUnit(const TBudgetUnit&) = delete;
    TBudgetUnit& operator=(const TBudgetUnit&) = delete;

  private:
    int32_t& Budget_;
};

int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Whether a list line's time is strictly nearer to the opening time than the best so far. Whole
// milliseconds: as fractions of a day, two equally near times can come out unequal.
bool NearerThanBest(double lineTime, double bestTime, double listStart) {
    // Distances are absolute and strict, so on a tie the earlier line keeps the choice. They do
    // not wrap at midnight: 23:59 is far from a 00:01 opening.
    const int64_t start = MillisecondsOfDay(listStart);
    return std::llabs(MillisecondsOfDay(lineTime) - start) <
           std::llabs(MillisecondsOfDay(bestTime) - start);
}

}  // namespace

// Marks the outermost call of an addition: it starts the addition's counts; nested calls share
// them.
class TRollsOrder::TAdditionScope {
  public:
    // Only a scope opened while no addition runs resets the counts and, on leaving, clears the
    // listing and match caches; folder listings therefore last for one addition.
    explicit TAdditionScope(TRollsOrder& order) : Order_(order), Outermost_(!order.Adding_) {
        if (!Outermost_) return;
        Order_.Adding_ = true;
        Order_.ListReads_ = 0;
        Order_.EntriesAdded_ = 0;
        Order_.Searched_ = 0;
        Order_.LinesRead_ = 0;
    }
    ~TAdditionScope() {
        if (!Outermost_) return;
        Order_.Adding_ = false;
        Order_.Listings_.clear();
        Order_.Matches_.clear();
    }
    TAdditionScope(const TAdditionScope&) = delete;
    TAdditionScope& operator=(const TAdditionScope&) = delete;

  private:
    TRollsOrder& Order_;
    bool Outermost_;
};

// --- Navigation ---

uint8_t TRollsOrder::SelectCurrent(std::string& name) {
    if (Count() < 1) return rkNone;
    // An Index out of range is reset to the first entry rather than failing.
    if (Index <= 0 || Index > Count()) Index = 1;
    Current = *Entries_[Index - 1];
    name = Current.Name;
    SameEntry = false;
    return Current.Kind;
}

uint8_t TRollsOrder::MoveTo(int32_t position, std::string& name) {
    name.clear();
    if (Count() <= 0) return rkNone;
    // Past the end wraps to the first entry and zero or below wraps to the last: MoveNext from the
    // last lands on 1, MovePrevious from 1 lands on Count().
    if (position > Count()) {
        Index = 1;
    } else if (position <= 0) {
        Index = Count();
    } else {
        Index = position;
    }
    const std::string previous = std::move(Current.Name);
    Current = *Entries_[Index - 1];
    // Moving to another entry of the same movie returns rkNone, leaves name empty and sets
    // SameEntry.
    SameEntry = !previous.empty() && CompareNames(previous, Current.Name) == 0;
    if (SameEntry) return rkNone;
    name = Current.Name;
    return Current.Kind;
}

// Index may have been written by a caller; the extremes of its range still wrap without overflow.
uint8_t TRollsOrder::MoveNext(std::string& name) {
    return MoveTo(Index < std::numeric_limits<int32_t>::max() ? Index + 1 : Index, name);
}

uint8_t TRollsOrder::MovePrevious(std::string& name) {
    return MoveTo(Index > std::numeric_limits<int32_t>::min() ? Index - 1 : Index, name);
}

const TRollEntry* TRollsOrder::EntryAt(int32_t position) const {
    if (position < 1 || position > Count()) return nullptr;
    return Entries_[position - 1].get();
}

// --- Entries ---

void TRollsOrder::Clear() {
    for (auto& entry : Entries_) FreeEntry(std::move(entry));
    Entries_.clear();
}

void TRollsOrder::TakeOver(TRollsOrder& other) {
    Clear();
    Entries_ = std::move(other.Entries_);
    other.Entries_.clear();
    // This order's entries and position are replaced by the other's, leaving the other empty at
    // Index 0; the times are copied, not reset.
    Index = std::exchange(other.Index, 0);
    Current = std::exchange(other.Current, TRollEntry{});
    BestTime = other.BestTime;
    ListStart = other.ListStart;
    LineTime = other.LineTime;
    SameEntry = false;
}

void TRollsOrder::Append(TRollsOrder& other) {
    const int32_t before = Count();
    for (auto& entry : other.Entries_) Entries_.push_back(std::move(entry));
    other.Entries_.clear();
    // Index moves only when the other order had selected an entry, shifted by the entries already
    // here: 5 here and other.Index 2 give 7.
    if (other.Index > 0) {
        Index = before + other.Index;
        BestTime = other.BestTime;
    }
    ListStart = other.ListStart;
    LineTime = other.LineTime;
    other.Index = 0;
    other.Current = TRollEntry{};
}

void TRollsOrder::BeginAdd() {
    // Clears only with AutoClear set and outside any list reading. Budget below FileHandleBudget
    // means an AutoInsert level is active, and a nested list must add to the order, not replace
    // it.
    if (!AutoClear || Budget < FileHandleBudget) return;
    Clear();
    SameEntry = false;
    Index = 0;
    BestTime = LatestTimeOfDay;
    Current = TRollEntry{};
}

bool TRollsOrder::AddEntry(const std::string& name, uint8_t kind, double time, int32_t number) {
    if (name.empty()) return false;
    auto entry = std::make_unique<TRollEntry>(TRollEntry{name, time, number, kind, LineTimeGiven_});
    // Positions are int32_t, so a full order refuses the entry.
    if (Entries_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        FreeEntry(std::move(entry));
        return false;
    }
    try {
        Entries_.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        FreeEntry(std::move(entry));  // push_back left it untouched
        return false;
    }
    return true;
}

int TRollsOrder::CompareNames(const std::string& a, const std::string& b) {
    // The locale's collation orders the names; names it ranks equal but that differ in some byte
    // are still different files.
    const int collated = std::strcoll(a.c_str(), b.c_str());
    // Sign folds both results to -1, 0 or 1.
    return collated != 0 ? Sign(collated) : Sign(a.compare(b));
}

int TRollsOrder::CompareEntries(const TRollEntry& a, const TRollEntry& b) const {
    return CompareNames(a.Name, b.Name);
}

void TRollsOrder::FreeEntry(std::unique_ptr<TRollEntry> entry) {
    entry.reset();
}

// --- Expansion ---

void TRollsOrder::CheckCancel() const {
    // A relaxed load: only the flag itself is read, and nothing else is handed over through it.
    if (Cancel && Cancel->load(std::memory_order_relaxed)) throw TAdditionCancelled();
}

void TRollsOrder::CountSearched(int64_t entries) {
    Searched_ += entries;
    // The limit is checked before the progress callback, so an addition that passes it throws
    // without reporting the last count.
    if (Searched_ > SearchLimit) throw TExpansionLimitError::Searched(SearchLimit);
    if (Progress) Progress(LinesRead_, Searched_);
}

std::vector<std::string> TRollsOrder::Find(const std::string& pattern) {
    CheckCancel();
    const std::string_view name = FileNamePart(pattern);
    // A name that is empty, starts with '.', holds a NUL or has no wildcards goes straight to
    // FindFiles at a cost of one, so a dotted pattern is never matched against a listing.
    if (pattern.find('\0') != std::string::npos || name.empty() || name.front() == '.' ||
        !HasWildcards(name)) {
        CountSearched(1);
        return FindFiles(pattern);
    }
    // A pattern already matched in this addition reuses its result and still costs one, so
    // repeating a pattern many times still reaches SearchLimit.
    if (const auto known = Matches_.find(pattern); known != Matches_.end()) {
        CountSearched(1);
        return known->second;
    }
    const std::string folder(FolderPart(pattern));
    auto listing = Listings_.find(folder);
    // A folder is listed once per addition and shared by every pattern in it; its size plus one
    // counts as searched.
    if (listing == Listings_.end()) listing = Listings_.emplace(folder, ListFolder(folder)).first;
    CountSearched(static_cast<int64_t>(listing->second.size()) + 1);
    std::vector<std::string> found = MatchListed(listing->second, folder, name);
    Matches_.emplace(pattern, found);
    return found;
}

TRollsOrder::TFound TRollsOrder::SearchWritten(const std::string& pattern) {
    TFound found{std::string(FolderPart(pattern)), Find(pattern)};
    // The backslash retry runs only when the name as written found nothing.
    if (!found.Names.empty() || pattern.find('\\') == std::string::npos) return found;
    // Written on Windows: '\' separates folders where the name means nothing as written.
    std::string slashed = pattern;
    for (char& c : slashed) {
        if (c == '\\') c = '/';
    }
    return {std::string(FolderPart(slashed)), Find(slashed)};
}

TRollsOrder::TFound TRollsOrder::Search(const std::string& pattern) {
    TFound found = SearchWritten(pattern);
    if (!found.Names.empty()) return found;
    const std::string programFolder = ExecutableFolder();
    if (programFolder.empty()) return found;
    // Last, the name is tried relative to the program's own folder.
    return SearchWritten(programFolder + pattern);
}

bool TRollsOrder::AutoInsert(const std::string& pattern, int32_t number, double time) {
    // A negative Budget means nesting is too deep: the name adds nothing.
    if (Budget < 0) return false;
    const TAdditionScope addition(*this);
    const uint8_t kind = KindOfName(pattern);
    if (kind == rkNone) return false;  // whatever it matches adds nothing
    const TFound found = Search(pattern);
    if (found.Names.empty()) return false;

    // The unit is held only while the found names are stored, so a list opened here reads one
    // level deeper, and the lists it names deeper still.
    const TBudgetUnit unit(Budget);
    bool added = false;
    std::string path = found.Folder;
    const size_t folderLength = path.size();
    for (const std::string& name : found.Names) {
        // path keeps the folder prefix, and only the name after it is replaced for each match.
        path.resize(folderLength);
        path += name;
        const bool stored =
            kind == rkList ? LstFileOpen(path) : AddCounted(path, kind, time, number);
        // Every match is stored even after one has succeeded; added tells whether any did.
        added = added || stored;
    }
    return added;
}

void TRollsOrder::WriteSourceRecord(int32_t depth, const std::string& fileName) {
    if (OnListSource) {
        OnListSource(depth, fileName);
        return;
    }
    if (!LogBook) return;
    LogBook->WriteText("#Source: ");
    // The depth counts the AutoInsert levels around the reading: a dropped list is written at
    // depth 1, a list it names at 2.
    LogBook->WriteNumber(depth);
    LogBook->WriteText(">");
    LogBook->WriteText(fileName);
    LogBook->WriteLineEnd();
}

bool TRollsOrder::InsertLine(const std::string& name, int32_t lineNo, const std::string& listFolder,
                             double time) {
    // The name as written is tried first, with Search's own fallbacks.
    if (AutoInsert(name, lineNo, time)) return true;
    // Once more relative to the list's own folder; with no folder that would be the same call.
    if (listFolder.empty()) return false;
    return AutoInsert(listFolder + name, lineNo, time);
}

bool TRollsOrder::LstFileOpen(const std::string& fileName) {
    if (fileName.empty()) return false;
    const TAdditionScope addition(*this);
    // At most ListReadLimit list readings per addition, which bounds lists that name one another.
    if (ListReads_ >= ListReadLimit) return false;
    ++ListReads_;
    BeginAdd();
    // Written before opening, so even a list that cannot be read gets a source record.
    WriteSourceRecord(FileHandleBudget - Budget, fileName);
    TListFileReader reader(fileName);
    if (!reader.IsOpen()) return false;

    // Every line competes against one opening time fixed before the first line; ReadingTime
    // replaces the clock when a schedule is computed for another moment.
    ListStart = ReadingTime ? *ReadingTime : TimeOfDayNow();
    const std::string listFolder(FolderPart(fileName));
    bool added = false;
    int32_t lineNo = 0;
    std::string line;
    while (reader.ReadLine(line)) {
        // Line numbers stop at the int32 maximum instead of wrapping.
        if (lineNo < std::numeric_limits<int32_t>::max()) ++lineNo;
        ++LinesRead_;
        CheckCancel();
        const TListLine parts = ParseListLine(line);
        // A valid time carries over to later untimed lines, an invalid run resets it to 0, and a
        // line with no run keeps the last time.
        if (parts.HasTime) {
            LineTime = parts.Time;
        } else if (parts.HasRun) {
            LineTime = 0;
        }
        // Cutting to NameLength drops the time run and the trailing blanks.
        line.resize(parts.NameLength);
        // Entries created for this line are marked timed while this is set; the guard below resets
        // it however the line ends.
        LineTimeGiven_ = parts.HasTime;
        const struct TForget {
            bool& Given;
            ~TForget() { Given = false; }  // also when the expansion is cancelled
        } forget{LineTimeGiven_};
        if (InsertLine(line, lineNo, listFolder, LineTime)) added = true;
        // A timed line competes with its own time, also when it named a nested list.
        if (parts.HasTime && NearerThanBest(parts.Time, BestTime, ListStart)) {
            BestTime = parts.Time;
            // Count() is the last entry so far, which belongs to this line only if the line added
            // something.
            Index = Count();
        }
    }
    // The last line number is the list's line count.
    TraceSelection(lineNo);
    return added;
}

void TRollsOrder::TraceSelection(int32_t lineCount) const {
    // The entry playback will start with; Index itself is left for the engine's selection.
    if (Count() < 1) return;
    const int32_t position = Index >= 1 && Index <= Count() ? Index : 1;
    const TRollEntry& first = *Entries_[position - 1];
    DiagWriteLine("First: " + first.Name);
    DiagWriteLine("Line: #" + std::to_string(first.Number) + "[" + std::to_string(position) +
                  "] of " + std::to_string(lineCount) + "[" + std::to_string(Count()) +
                  "] Time: " + FormatTimeOfDay(BestTime) + "[" + FormatTimeOfDay(ListStart) + "]");
}

bool TRollsOrder::AddCounted(const std::string& name, uint8_t kind, double time, int32_t number) {
    // Throws once EntryLimit entries have come in during this addition; the entries added until
    // then stay.
    if (EntriesAdded_ >= EntryLimit) throw TExpansionLimitError(EntryLimit);
    // An entry that AddEntry refused (empty name, full order, no memory) is not counted.
    if (!AddEntry(name, kind, time, number)) return false;
    ++EntriesAdded_;
    return true;
}

bool TRollsOrder::AddNameGroup(const std::vector<std::string_view>& names,
                               std::string_view prefix) {
    const TAdditionScope addition(*this);
    BeginAdd();
    // NotAdded holds this group's names that added nothing, each as prefix plus name.
    NotAdded.clear();
    bool added = false;
    int32_t number = 0;
    for (const std::string_view name : names) {
        // number is the name's 1-based position in the group, counted also for names that fail.
        ++number;
        std::string pattern(prefix);
        pattern += name;
        // Without ReadingTime the clock is read again for each name.
        if (AutoInsert(pattern, number, ReadingTime ? *ReadingTime : TimeOfDayNow())) {
            added = true;
        } else {
            NotAdded.push_back(std::move(pattern));
        }
    }
    return added;
}

void TRollsOrder::AddNames(std::string_view buffer, unsigned /*fileOffset*/) {
    // Only the text up to the first NUL is read, as a single name; an empty buffer or one starting
    // with a NUL adds nothing and leaves NotAdded as it was.
    if (buffer.empty() || buffer.front() == '\0') return;
    AddNameGroup({buffer.substr(0, buffer.find('\0'))}, {});
}

bool TRollsOrder::AddDropped(const std::vector<std::string>& names) {
    // The views refer into names, which outlives the call.
    const std::vector<std::string_view> views(names.begin(), names.end());
    return AddNameGroup(views, {});
}

}  // namespace torvane
