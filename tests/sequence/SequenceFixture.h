#pragma once
// A sequence working in a scratch folder that is the current directory, with a fixed clock, the
// executable-folder look-up pointed away from the build folder, a logbook and the diagnostic
// output captured.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/LogBook.h"
#include "sequence/RollsOrderLFN.h"
#include "tests/support/DiagnosticCapture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScratchFolder.h"

namespace torvane::test {

class SequenceFixture : public ::testing::Test {
  protected:
    SequenceFixture() { Sequence.LogBook = &LogBook; }

    void OpenedAt(int hour, int minute) { Clock.SetLocal({2026, 12, 16, hour, minute, 0, 0}); }

    // "name#number" for every entry, in order.
    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (int32_t position = 1; position <= Sequence.Count(); ++position) {
            const TRollEntry* entry = Sequence.EntryAt(position);
            entries.push_back(entry->Name + "#" + std::to_string(entry->Number));
        }
        return entries;
    }

    // The list-source records that reached the diagnostic output, one text per record.
    std::vector<std::string> SourceRecords() const {
        std::vector<std::string> records;
        const std::string text = Diagnostics.Text();
        for (size_t at = text.find("#Source: "); at != std::string::npos;
             at = text.find("#Source: ", at + 1)) {
            records.push_back(text.substr(at + 9, text.find('\n', at) - at - 9));
        }
        return records;
    }

    // Adds one name as a single name sent to the window would.
    void Open(const std::string& name) { Sequence.AddNames(name, 0); }

    TScratchFolder Folder;
    TCurrentDirectory InFolder{Folder.Path()};
    TExecutableFolderOverride NoProgramFolder;
    TFixedClock Clock;
    TDiagnosticCapture Diagnostics;
    TLogBook LogBook;
    TRollsOrderLFN Sequence;
};

}  // namespace torvane::test
