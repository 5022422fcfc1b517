// libFuzzer target: arbitrary bytes as a list file. The names it holds are resolved in a scratch
// folder (the current directory during each run; libFuzzer's own paths stay valid) that holds a few
// movie files, two nested lists and a program folder; the list itself lies there too, so it may
// name itself. After each addition the sequence must be consistent: full budget again, every entry
// a movie with a name, positions in range.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "logs/LogBook.h"
#include "platform/Clock.h"
#include "platform/ExecutablePath.h"
#include "sequence/RollsOrderLFN.h"

namespace {

using namespace torvane;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

struct TScratchWorld {
    TScratchWorld() {
        char pattern[] = "/tmp/fuzz_list.XXXXXX";
        Check(::mkdtemp(pattern) != nullptr);
        Folder = pattern;
        for (const char* name :
             {"a.img", "b.avi", "C.IMG", "clip 1.img", "sub/d.img", "program/p.img"}) {
            WriteFile(Folder / name, "x");
        }
        WriteFile(Folder / "nested.lst", "a.img 08:00\r\nsub/d.img\r\nsub\\inner.txt 12:09\r\n");
        WriteFile(Folder / "sub/inner.txt", "d.img 12:00\r\nb.avi\r\n*.img 7.05.30\r\n");
        SetExecutableFolder(Folder.string() + "/program/");
        SetLocalTimeSource([] { return TLocalTime{2026, 12, 16, 12, 10, 0, 0}; });
        // libFuzzer ends some runs with _Exit (time limit, findings): then the folder stays.
        std::atexit([] { std::filesystem::remove_all(Instance().Folder); });
    }
    static TScratchWorld& Instance() {
        static TScratchWorld world;
        return world;
    }
    std::filesystem::path Folder;
};

// Makes the scratch folder the current directory for one run.
class TInScratchFolder {
  public:
    TInScratchFolder() : Previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(TScratchWorld::Instance().Folder);
    }
    ~TInScratchFolder() { std::filesystem::current_path(Previous_); }

  private:
    std::filesystem::path Previous_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TInScratchFolder inScratch;
    WriteFile("in.lst", std::string(reinterpret_cast<const char*>(data), size));

    TLogBook logBook;  // logging off: records go to the (discarding) diagnostic output
    TRollsOrderLFN sequence;
    sequence.LogBook = &logBook;
    sequence.ListReadLimit = 64;  // keeps self-naming inputs quick; the depth budget stays 192
    sequence.AddNames("in.lst", 0);

    Check(sequence.Budget == FileHandleBudget);
    Check(sequence.Index >= 0 && sequence.Index <= sequence.Count());
    for (int32_t position = 1; position <= sequence.Count(); ++position) {
        const TRollEntry* entry = sequence.EntryAt(position);
        Check(entry != nullptr && !entry->Name.empty());
        Check(entry->Name.find('\0') == std::string::npos);
        Check(entry->Kind == rkIMG || entry->Kind == rkAVI);
        Check(entry->Number >= 1 && entry->Time >= 0 && entry->Time < 1);
        Check(std::filesystem::is_regular_file(entry->Name));
    }
    std::string name;
    const uint8_t kind = sequence.SelectCurrent(name);
    Check((sequence.Count() == 0) == (kind == rkNone));
    for (int step = 0; step < 3; ++step) {
        sequence.MoveNext(name);
        sequence.MovePrevious(name);
        sequence.MovePrevious(name);
        Check(sequence.Count() == 0 || (sequence.Index >= 1 && sequence.Index <= sequence.Count()));
    }
    return 0;
}
