#include "logs/LogBook.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/DiagnosticOutput.h"
#include "common/IOError.h"
#include "platform/Clock.h"
#include "platform/DirectorySearch.h"
#include "platform/TimeText.h"

namespace torvane {
namespace {

constexpr size_t DiagNameWidth = 12;

std::string DayFileName(const TLocalTime& day) {
    char name[32];
    std::snprintf(name, sizeof name, "L%02d%02d%02d.LOG", day.Year % 100, day.Month, day.Day);
    return name;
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

}  // namespace

TLogBook::~TLogBook() {
    CloseLog();
}

bool TLogBook::OpenLog() {
    if (IsOpen()) return true;
    std::string name = DayFileName(LocalNow());
    // Appending creates a missing file; a file that cannot be appended to cannot be replaced
    // either, so there is no second attempt that could only destroy earlier records.
    File_.reset(std::fopen(name.c_str(), "ab"));
    if (File_) FileName_ = std::move(name);
    return IsOpen();
}

void TLogBook::CloseLog() {
    if (!File_) return;
    std::FILE* file = File_.release();
    if (std::fclose(file) != 0) {
        DiagWriteLine("Closing " + FileName_ + " failed: " + std::strerror(errno));
    }
    FileName_.clear();
}

void TLogBook::WriteFile(std::string_view text) {
    if (!File_) return;
    const bool written = std::fwrite(text.data(), 1, text.size(), File_.get()) == text.size();
    if (!written || std::fflush(File_.get()) != 0) {
        const int error = errno;
        std::clearerr(File_.get());
        throw TIOError("writing", FileName_, error);
    }
}

void TLogBook::WriteText(std::string_view text) {
    WriteFile(text);
    DiagWrite(text);
}

void TLogBook::WriteNumber(int32_t number) {
    const std::string text = std::to_string(number);
    DiagWrite(text);
    WriteFile(text);
}

void TLogBook::WriteName(std::string_view name) {
    WriteFile(name);
    std::string shown(FileNamePart(name));
    if (!shown.empty() && shown.back() == '\0') shown.pop_back();
    if (shown.size() < DiagNameWidth) shown.append(DiagNameWidth - shown.size(), ' ');
    DiagWrite(shown);
}

void TLogBook::WriteLineEnd() {
    WriteFile("\r\n");
    DiagWriteLine("");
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
    WriteFile(tail + "\r\n");
    if (named) {
        DiagWrite(tail);
        DiagWriteLine("[" + std::to_string(position) + " " + FormatTimeOfDay(entry->Time) + "]");
    } else {
        DiagWriteLine(tail);
    }
}

}  // namespace torvane
