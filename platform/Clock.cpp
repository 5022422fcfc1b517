/*
 * Gives the tick and the local time from optional replacement sources kept under one mutex, or
 * from the steady and system clocks when no source is set. TimeOfDayNow and TLocalTime::TimeOfDay
 * turn the local time into a fraction of a day.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace torvane {
namespace {

std::mutex SourceLock;
std::function<uint32_t()> TickSource;         // guarded by SourceLock
std::function<TLocalTime()> LocalTimeSource;  // guarded by SourceLock

uint32_t RealTimeGetTime() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // The steady count is cut to its low 32 bits, so 4294967296 + 5 ms reads as 5. Callers can
    // rely only on differences between stamps.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));  // keep the low 32 bits: wraps
}

TLocalTime RealLocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    // localtime_r writes into the local tm rather than a shared static buffer, so concurrent
    // callers do not overwrite each other's result.
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,       local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(ms)};
}

}  // namespace

uint32_t TimeGetTime() {
    // The source is copied under the lock and called after the lock is released. A slow source
    // therefore never holds SourceLock, and a source that calls SetTimeGetTimeSource does not
    // deadlock.
    std::function<uint32_t()> source;
    {
        std::lock_guard lock(SourceLock);
        source = TickSource;
    }
    return source ? source() : RealTimeGetTime();
}

void SetTimeGetTimeSource(std::function<uint32_t()> source) {
    std::lock_guard lock(SourceLock);
    TickSource = std::move(source);
}

double TLocalTime::TimeOfDay() const {
    // For example, 12:00:00.000 is 43200000 ms, and 43200000 / 86400000 = 0.5.
    const double ms = ((Hour * 60.0 + Minute) * 60.0 + Second) * 1000.0 + Millisecond;
    return ms / 86400000.0;
}

TLocalTime LocalNow() {
    std::function<TLocalTime()> source;
    {
        std::lock_guard lock(SourceLock);
        source = LocalTimeSource;
    }
    return source ? source() : RealLocalNow();
}

void SetLocalTimeSource(std::function<TLocalTime()> source) {
    std::lock_guard lock(SourceLock);
    LocalTimeSource = std::move(source);
}

double TimeOfDayNow() {
    return LocalNow().TimeOfDay();
}

}  // namespace torvane
