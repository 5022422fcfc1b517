#pragma once
// TLogBook: the daily log file of the movies shown and the list files read. Logging is off until
// OpenLog; everything written is also mirrored to the diagnostic output, whether logging is on or
// not.
//
// Log file: "L" + YYMMDD + ".LOG" in the current directory, the date taken when logging is switched
// on (records after midnight stay in that file). Opened for appending, created when missing; only
// a regular file is used (a FIFO or device of that name is refused without blocking). Lines end
// with CR LF. Each record (the text up to and including its CR LF) reaches the file with one
// write(2) on the file opened for appending, so players appending to the same day's log never
// interleave their records, and the file is complete up to the last record at any moment.
//
// A record that a full disk cuts short is taken off the file again (unless another writer has
// appended since), so the file holds whole records only; where it cannot be taken back, the next
// record starts on a line of its own.
//
// Write errors: the first failed write throws TIOError (the caller's error handling shows it);
// while the same error repeats, it goes to the diagnostic output only and the record is lost. A
// write that succeeds, or logging switched off and on, makes the next error throw again. The error
// names the log file by its full path. The file stays open and logging stays on.
//
// Threads: window thread only (the engine's movie records, list reading, the logging command). No
// lock.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/RollEntry.h"
#include "platform/RegularFile.h"

namespace torvane {

class TLogBook {
  public:
    TLogBook() = default;
    ~TLogBook();  // CloseLog
    TLogBook(const TLogBook&) = delete;
    TLogBook& operator=(const TLogBook&) = delete;

    // Switches logging on: opens the day's file for appending (creating it). Returns IsOpen; a
    // file that cannot be opened leaves logging off, and OpenError says why.
    bool OpenLog();
    // Switches logging off. A failure to close goes to the diagnostic output.
    void CloseLog();
    bool IsOpen() const { return static_cast<bool>(File_); }
    // OpenLog or CloseLog as asked, from either state; returns IsOpen (false after a failed
    // OpenLog: OpenError says why).
    bool SetLogging(bool on);
    // The name of the open log file as it was opened ("L261216.LOG"); empty while logging is off.
    const std::string& FileName() const { return FileName_; }
    // The full path of the log file: the open one, or while logging is off the one OpenLog would
    // open now (today's name in the current directory).
    std::string LogPath() const;
    // Why the last OpenLog failed, naming the file ("Cannot write the log file <path>: <reason>");
    // empty after one that succeeded.
    const std::string& OpenError() const { return OpenError_; }

    // The text as it is: to the log file when logging is on, and to the diagnostic output.
    void WriteText(std::string_view text);
    // A decimal number without leading zeros or blanks, to both outputs.
    void WriteNumber(int32_t number);
    // The whole name to the log file; the file-name part padded with blanks to 12 characters to
    // the diagnostic output.
    void WriteName(std::string_view name);
    // The end of a record: CR LF to the log file, a line end to the diagnostic output. The file
    // receives the record's text, written since the last record end, here, in one write.
    void WriteLineEnd();

    // The movie record of a pass that has ended:
    //   <Name> NUL ' ' <seconds, 3 decimals> <hour in 3 columns> ':' <min> ':' <sec> " #" <Number>
    // CR LF, where the seconds are (curStamp - prevStamp) / 1000 with the difference taken as a
    // 32-bit signed number (the clock may wrap between the stamps). Without an entry, or for an
    // entry without a name, the name field is "#ERROR" (no NUL) and the number is position.
    void Record(uint32_t prevStamp, uint32_t curStamp, double endTime, const TRollEntry* entry,
                int32_t position);

  private:
    void AddToRecord(std::string_view text);  // to the record being built while logging is on
    void WriteRecord();                       // the record built so far, in one write
    void ReportWriteError(int error);

    TFileDescriptor File_;
    std::string FileName_;
    std::string FullPath_;
    std::string OpenError_;
    std::string Pending_;    // the record being built
    int ReportedError_ = 0;  // errno of the write error reported last; 0 after a good write
    bool Torn_ = false;      // the file ends in part of a record that could not be taken back
};

}  // namespace torvane
