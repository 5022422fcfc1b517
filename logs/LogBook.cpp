#include "logs/LogBook.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/DiagnosticOutput.h"
#include "common/IOError.h"
#include "platform/Clock.h"
#include "platform/PathParts.h"
#include "platform/TimeText.h"

namespace torvane {
namespace {

constexpr size_t DiagNameWidth = 12;

std::string DayFileName(const TLocalTime& day) {
    char name[32];
    std::snprintf(name, sizeof name, "L%02d%02d%02d.LOG", day.Year % 100, day.Month, day.Day);
    return name;
}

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

// Writes all of text; 0, or the errno of the failure. A record fits one write: the loop goes
// on only after a short write, which comes just before an error (a full disk).
int WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

}  // namespace

TLogBook::~TLogBook() {
    CloseLog();
}

bool TLogBook::OpenLog() {
    if (IsOpen()) return true;
    const std::string name = DayFileName(LocalNow());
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
    return true;
}

void TLogBook::CloseLog() {
    if (!File_) return;
    if (!Pending_.empty()) {
        // A record left without its end: keep its text all the same.
        const int error = WriteAll(File_.Get(), Pending_);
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
    return IsOpen() ? FullPath_ : AbsolutePath(DayFileName(LocalNow()));
}

void TLogBook::AddToRecord(std::string_view text) {
    if (IsOpen()) Pending_.append(text);
}

void TLogBook::WriteRecord() {
    if (!IsOpen()) return;
    std::string record;
    record.swap(Pending_);
    const int error = WriteAll(File_.Get(), record);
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
