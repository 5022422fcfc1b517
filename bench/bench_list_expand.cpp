// Expands a list file of 100 000 lines naming existing movie files and prints the time it takes:
// once with names found in the current directory, once with names found only through the retry
// in the list's folder (three look-ups per line). Median of 5 runs each.
//
//   ./bench_list_expand

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "logs/LogBook.h"
#include "platform/ExecutablePath.h"
#include "sequence/RollsOrderLFN.h"

namespace {

using namespace torvane;

constexpr int Lines = 100000;
constexpr int Files = 1000;
constexpr int Runs = 5;

std::string MovieName(char letter, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "%c%04d.%s", letter, i % Files, i % 2 ? "avi" : "img");
    return name;
}

void WriteList(const std::filesystem::path& path, char letter) {
    std::string text;
    for (int i = 0; i < Lines; ++i) {
        text += MovieName(letter, i);
        if (i % 3 == 0) {
            char time[16];
            std::snprintf(time, sizeof time, " %02d:%02d", i / 60 % 24, i % 60);
            text += time;
        }
        text += "\r\n";
    }
    std::ofstream(path, std::ios::binary) << text;
}

struct TFigures {
    double WallMs;  // median elapsed time
    double CpuMs;   // median processor time of the process (user + system)
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Expands the list Runs times; checks that every line added its entry.
TFigures Measure(const std::string& listName) {
    std::vector<double> wall, cpu;
    for (int run = 0; run < Runs; ++run) {
        TLogBook logBook;
        TRollsOrderLFN sequence;
        sequence.LogBook = &logBook;
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        sequence.AddNames(listName, 0);
        const std::clock_t cpuStop = std::clock();
        const auto stop = std::chrono::steady_clock::now();
        if (sequence.Count() != Lines) {
            std::fprintf(stderr, "expected %d entries, got %d\n", Lines, sequence.Count());
            std::exit(1);
        }
        wall.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        cpu.push_back(1000.0 * static_cast<double>(cpuStop - cpuStart) / CLOCKS_PER_SEC);
    }
    return {Median(wall), Median(cpu)};
}

void Print(const char* where, const TFigures& figures) {
    std::printf(
        "list of %d lines -> %d entries, names found %s: median %.1f ms elapsed, "
        "%.1f ms processor time (%.0f lines/s elapsed)\n",
        Lines, Lines, where, figures.WallMs, figures.CpuMs, Lines / figures.WallMs * 1000);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/bench_list_expand.XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "lists");
    for (int i = 0; i < 2 * Files; ++i) {
        std::ofstream(folder / MovieName('m', i)) << "x";
        std::ofstream(folder / "lists" / MovieName('r', i)) << "x";  // only in the list's folder
    }
    WriteList(folder / "here.lst", 'm');
    WriteList(folder / "lists" / "there.lst", 'r');
    SetExecutableFolder("/nonexistent-bench-folder/");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    Print("in the current directory", Measure("here.lst"));
    Print("through the list-folder retry", Measure("lists/there.lst"));

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    return 0;
}
