#include "logs/LogBook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/DiagnosticOutput.h"
#include "common/IOError.h"
#include "logs/LoggedPasses.h"
#include "platform/Clock.h"
#include "platform/PathParts.h"
#include "platform/TimeText.h"

namespace torvane {
namespace {

constexpr size_t DiagNameWidth = 12;

std::string AbsolutePath(const std::string& name) {
    std::error_code error;
    const auto path = std::filesystem::absolute(name, error);
    return error ? name : path.string();
}

// Fields 2 to 8 of the movie record: " <seconds><hour:3>:<min>:<sec> #<number>".
std::string RecordTail(uint32_t prevStamp, uint32_t curStamp, double endTime, int32_t number) {
    const auto elapsedMs = static_cast<int32_t>(curStamp - prevStamp);
    const float seconds = static_cast<float>(elapsedMs) / 1000.0f;
    const int64_t ms = MillisecondsOfDay(endTime);
    char tail[96];
    std::snprintf(tail, sizeof tail, " %.3f%3d:%d:%d #%d", static_cast<double>(seconds),
                  static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                  static_cast<int>(ms / 1000 % 60), number);
    return tail;
}

// A record cut short by a full disk is taken off the end of the file again, so that the file
// holds whole records only. With O_APPEND the offset after the short write is the end of what
// this process wrote; it is cut only while nothing was appended after it (another player writing
// to the same day's file). False when the part could not be taken back.
bool CutTornRecord(int fd, size_t written) {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    struct stat status {};
    if (end < static_cast<off_t>(written) || ::fstat(fd, &status) != 0 || status.st_size != end)
        return false;
    return ::ftruncate(fd, end - static_cast<off_t>(written)) == 0;
}

// Writes all of text; 0, or the errno of the failure. A record fits one write: the loop goes
// on only after a short write, which comes just before an error (a full disk). `torn` is set when
// the failure left part of the text in the file.
int WriteAll(int fd, std::string_view text, bool& torn) {
    size_t written = 0;
    torn = false;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            torn = written > 0 && !CutTornRecord(fd, written);
            return error;
        }
        written += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

TLogBook::~TLogBook() {
    CloseLog();
}

bool TLogBook::OpenLog() {
    if (IsOpen()) return true;
    const std::string name = DayLogFileName(LocalNow());
    const std::string fullPath = AbsolutePath(name);
    // Appending creates a missing file; a file that cannot be appended to cannot be replaced
    // either, so there is no second attempt that could only destroy earlier records.
    std::string reason;
    File_ = OpenRegularFile(name, O_WRONLY | O_APPEND | O_CREAT, reason);
    if (!File_) {
        OpenError_ = "Cannot write the log file " + fullPath + ": " + reason;
        return false;
    }
    FileName_ = name;
    FullPath_ = fullPath;
    OpenError_.clear();
    Pending_.clear();
    ReportedError_ = 0;
    Torn_ = false;
    return true;
}

void TLogBook::CloseLog() {
    if (!File_) return;
    if (!Pending_.empty()) {
        // A record left without its end: keep its text all the same.
        bool torn = false;
        const int error = WriteAll(File_.Get(), Pending_, torn);
        if (error != 0) DiagWriteLine("Writing " + FullPath_ + " failed: " + std::strerror(error));
        Pending_.clear();
    }
    if (const int error = File_.Reset(); error != 0) {
        DiagWriteLine("Closing " + FullPath_ + " failed: " + std::strerror(error));
    }
    FileName_.clear();
    FullPath_.clear();
    ReportedError_ = 0;
}

bool TLogBook::SetLogging(bool on) {
    if (on) return OpenLog();
    CloseLog();
    return false;
}

std::string TLogBook::LogPath() const {
    return IsOpen() ? FullPath_ : AbsolutePath(DayLogFileName(LocalNow()));
}

void TLogBook::AddToRecord(std::string_view text) {
    if (IsOpen()) Pending_.append(text);
}

void TLogBook::WriteRecord() {
    if (!IsOpen()) return;
    std::string record;
    record.swap(Pending_);
    // A part of a record that stayed in the file is ended first: the next record starts a line.
    if (Torn_) record.insert(0, "\r\n");
    bool torn = false;
    const int error = WriteAll(File_.Get(), record, torn);
    Torn_ = torn || (error != 0 && Torn_);
    if (error == 0) {
        ReportedError_ = 0;
        return;
    }
    ReportWriteError(error);
}

void TLogBook::ReportWriteError(int error) {
    const TIOError failure("writing", FullPath_, error);
    if (error == ReportedError_) {
        // Shown once already; a box for each record would only pile up.
        DiagWriteLine(failure.what());
        return;
    }
    ReportedError_ = error;
    throw failure;
}

void TLogBook::WriteText(std::string_view text) {
    AddToRecord(text);
    DiagWrite(text);
}

void TLogBook::WriteNumber(int32_t number) {
    const std::string text = std::to_string(number);
    DiagWrite(text);
    AddToRecord(text);
}

void TLogBook::WriteName(std::string_view name) {
    AddToRecord(name);
    std::string shown(FileNamePart(name));
    if (!shown.empty() && shown.back() == '\0') shown.pop_back();
    if (shown.size() < DiagNameWidth) shown.append(DiagNameWidth - shown.size(), ' ');
    DiagWrite(shown);
}

void TLogBook::WriteLineEnd() {
    AddToRecord("\r\n");
    DiagWriteLine("");
    WriteRecord();
}

void TLogBook::Record(uint32_t prevStamp, uint32_t curStamp, double endTime,
                      const TRollEntry* entry, int32_t position) {
    const bool named = entry != nullptr && !entry->Name.empty();
    if (named) {
        std::string name = entry->Name;
        name.push_back('\0');
        WriteName(name);
    } else {
        WriteName("#ERROR");
    }
    const std::string tail =
        RecordTail(prevStamp, curStamp, endTime, named ? entry->Number : position);
    AddToRecord(tail + "\r\n");
    if (named) {
        DiagWrite(tail);
        DiagWriteLine("[" + std::to_string(position) + " " + FormatTimeOfDay(entry->Time) + "]");
    } else {
        DiagWriteLine(tail);
    }
    WriteRecord();
}

}  // namespace torvane
