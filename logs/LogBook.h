#pragma once
// TLogBook: the daily log file of the movies shown and the list files read. Logging is off until
// OpenLog; everything written is also mirrored to the diagnostic output, whether logging is on or
// not.
//
// Log file: "L" + YYMMDD + ".LOG" in the current directory, the date taken when logging is switched
// on (records after midnight stay in that file). Opened for appending, created when missing. Lines
// end with CR LF; every write is flushed at once.
//
// Threads: window thread only (the engine's movie records, list reading, the logging command). No
// lock. A failed write or flush throws TIOError; the file stays open and logging stays on.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "common/FileHandle.h"
#include "common/RollEntry.h"

namespace torvane {

class TLogBook {
  public:
    TLogBook() = default;
    ~TLogBook();  // CloseLog
    TLogBook(const TLogBook&) = delete;
    TLogBook& operator=(const TLogBook&) = delete;

    // Switches logging on: opens the day's file for appending (creating it). Returns IsOpen; a
    // file that cannot be opened leaves logging off without a message.
    bool OpenLog();
    // Switches logging off. A failure to close goes to the diagnostic output.
    void CloseLog();
    bool IsOpen() const { return File_ != nullptr; }
    // The name of the open log file; empty while logging is off.
    const std::string& FileName() const { return FileName_; }

    // The text as it is: to the log file when logging is on, and to the diagnostic output.
    void WriteText(std::string_view text);
    // A decimal number without leading zeros or blanks, to both outputs.
    void WriteNumber(int32_t number);
    // The whole name to the log file; the file-name part padded with blanks to 12 characters to
    // the diagnostic output.
    void WriteName(std::string_view name);
    // The end of a record: CR LF to the log file, a line end to the diagnostic output.
    void WriteLineEnd();

    // The movie record of a pass that has ended:
    //   <Name> NUL ' ' <seconds, 3 decimals> <hour in 3 columns> ':' <min> ':' <sec> " #" <Number>
    // CR LF, where the seconds are (curStamp - prevStamp) / 1000 with the difference taken as a
    // 32-bit signed number (the clock may wrap between the stamps). Without an entry, or for an
    // entry without a name, the name field is "#ERROR" (no NUL) and the number is position.
    void Record(uint32_t prevStamp, uint32_t curStamp, double endTime, const TRollEntry* entry,
                int32_t position);

  private:
    void WriteFile(std::string_view text);  // to the log file when open; throws TIOError

    TFileHandle File_;
    std::string FileName_;
};

}  // namespace torvane
