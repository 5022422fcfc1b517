// Several players appending to the same day's log at once: every record arrives whole.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "logs/LogBook.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

TEST(LogBookWriters, RecordsOfSeveralWritersNeverInterleave) {
    constexpr int Writers = 8;
    constexpr int Records = 1000;
    test::TScratchFolder folder;
    test::TCurrentDirectory inFolder(folder.Path());
    test::TFixedClock clock(1000, {2026, 12, 16, 14, 0, 0, 0});
    std::vector<std::unique_ptr<TLogBook>> books;
    std::vector<TRollEntry> entries;
    for (int w = 0; w < Writers; ++w) {
        books.push_back(std::make_unique<TLogBook>());
        ASSERT_TRUE(books.back()->OpenLog());
        // Long names, so that a record split in two writes would be caught between them.
        entries.push_back({"w" + std::to_string(w) + "/" + std::string(300, char('a' + w)) + ".img",
                           0, w, rkIMG});
    }
    {
        // The jthreads join when this block ends. Every record is therefore written before
        // books.clear() closes the books and the file is read.
        std::vector<std::jthread> threads;
        for (int w = 0; w < Writers; ++w) {
            threads.emplace_back([&, w] {
                for (int r = 0; r < Records; ++r) {
                    books[w]->Record(0, 20, 0.5, &entries[w], 1);
                    books[w]->WriteText("#Source: ");
                    books[w]->WriteNumber(w);
                    books[w]->WriteText(">" + entries[w].Name);
                    books[w]->WriteLineEnd();
                }
            });
        }
    }
    books.clear();

    std::map<std::string, int> seen;
    std::istringstream log(folder.Read("L261216.LOG"));
    // Lines are split on '\n' only, so each one keeps its '\r', as the expected keys do.
    for (std::string line; std::getline(log, line, '\n');) ++seen[line];
    std::map<std::string, int> expected;
    for (int w = 0; w < Writers; ++w) {
        const std::string& name = entries[w].Name;
        // Each writer's two lines must appear exactly Records times and nothing else may appear. A
        // record torn by another writer's bytes would show as an unexpected key and a short count.
        expected[name + std::string(1, '\0') + " 0.020 12:0:0 #" + std::to_string(w) + "\r"] =
            Records;
        expected["#Source: " + std::to_string(w) + ">" + name + "\r"] = Records;
    }
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace torvane
