/*
 * Expands the names a user gave into roll entries through TRollsOrderLFN. The reporting form takes
 * one name at a time, so each entry is numbered by the name it came from and problems are
 * collected. For list files it also walks their lines recursively, expanding each named line
 * alone, with a shared set of visited lists and a depth limit. The one-argument form expands all
 * names in a single call and lets exceptions pass.
 */
#include "checks/CheckNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <set>

#include "common/IOError.h"
#include "sequence/ListFileReader.h"
#include "sequence/ListLine.h"
#include "sequence/NameKind.h"
#include "sequence/RollsOrderLFN.h"

namespace torvane {
namespace {

// Together with the seen set, this keeps lists that name each other from recursing without end.
constexpr int MaxListDepth = 16;

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

// The entries one name adds by itself; a list that cannot be read is a problem.
std::vector<TRollEntry> ExpandOne(const std::string& name, std::string& problem) {
    TRollsOrderLFN sequence;
    std::vector<TRollEntry> entries;
    try {
        // Any std::exception becomes the problem text; entries added before the throw are still
        // returned.
        sequence.AddDropped({name});
    } catch (const std::exception& error) {
        problem = error.what();
    }
    for (int32_t position = 1; position <= sequence.Count(); ++position)
        entries.push_back(*sequence.EntryAt(position));
    return entries;
}

bool Readable(const std::string& name) {
    // O_NONBLOCK keeps the open from waiting on a FIFO; the file is only opened, never read.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Notes each line of the list file `list` that adds no movie, and looks into the lists its
// lines name.
void CheckListLines(const std::string& list, int depth, std::set<std::string>& seen,
                    std::vector<std::string>& problems) {
    // insert returns false for a list already walked, so each list is checked once per ExpandNames
    // call.
    if (depth > MaxListDepth || !seen.insert(list).second) return;
    TListFileReader reader(list);
    if (!reader.IsOpen()) return;  // noted by whoever named it
    const std::string folder = FolderOf(list);
    std::string line;
    for (int32_t number = 1; reader.ReadLine(line); ++number) {
        line.resize(ParseListLine(line).NameLength);
        if (line.empty()) continue;
        std::string problem;
        std::string used = line;
        std::vector<TRollEntry> added = ExpandOne(line, problem);
        // A name that adds nothing as given is tried again relative to the list's folder, so
        // 'a.mov' in '/x/list' becomes '/x/a.mov'.
        if (added.empty() && problem.empty() && !folder.empty()) {
            used = folder + line;
            added = ExpandOne(used, problem);
        }
        const std::string where = Quoted(list) + " line " + std::to_string(number) + ": ";
        if (!problem.empty()) {
            problems.push_back(where + problem);
        } else if (added.empty()) {
            problems.push_back(where + Quoted(line) + " adds no movie");
        }
        if (KindOfName(line) == rkList && Readable(used))
            CheckListLines(used, depth + 1, seen, problems);
    }
}

}  // namespace

std::vector<TRollEntry> ExpandNames(const std::vector<std::string>& names,
                                    std::vector<std::string>& problems) {
    std::vector<TRollEntry> entries;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        std::string problem;
        std::vector<TRollEntry> added = ExpandOne(name, problem);
        if (!problem.empty()) {
            problems.push_back(problem);
        } else if (added.empty()) {
            // Separates a name that exists but cannot be opened from one that is missing or adds
            // nothing.
            const bool unreadable = ::access(name.c_str(), F_OK) == 0 && !Readable(name);
            problems.push_back(Quoted(name) + (unreadable ? " cannot be read" : " adds no movie"));
        }
        if (KindOfName(name) == rkList && Readable(name)) CheckListLines(name, 1, seen, problems);
        for (TRollEntry& entry : added) {
            // Numbers are the 1-based place of the name among those given, so every entry from one
            // list shares its number.
            entry.Number = static_cast<int32_t>(i + 1);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::vector<TRollEntry> ExpandNames(const std::vector<std::string>& names) {
    TRollsOrderLFN sequence;
    sequence.AddDropped(names);
    std::vector<TRollEntry> entries;
    for (int32_t position = 1; position <= sequence.Count(); ++position)
        entries.push_back(*sequence.EntryAt(position));
    return entries;
}

}  // namespace torvane
