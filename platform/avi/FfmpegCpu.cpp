/*
 * Decides whether to set FFmpeg's slow-gather flag. On x86 it reads the CPUID vendor string and
 * family and passes them, with FFmpeg's own AVX2 flag, to HasSlowGathers; on other processors the
 * answer is no. MarkSlowGathersForFfmpeg forces the flag only when FFmpeg has not already set it.
 */
#include "platform/avi/FfmpegCpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstring>

extern "C" {
#include <libavutil/cpu.h>
}

namespace torvane {

namespace {

constexpr unsigned kLastSlowAmdFamily = 0x1A;  // the last family measured

#if defined(__x86_64__) || defined(__i386__)
bool ThisProcessorHasSlowGathers() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return false;
    char vendor[12];
    // CPUID leaf 0 returns the 12-byte vendor string in EBX, EDX and ECX, in that order.
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    unsigned family = (eax >> 8) & 0xF;
    // The extended family is added only when the base family is 0xF, as CPUID defines it.
    if (family == 0xF) family += (eax >> 20) & 0xFF;
    const bool avx2 = (av_get_cpu_flags() & AV_CPU_FLAG_AVX2) != 0;
    return HasSlowGathers(std::string_view(vendor, sizeof vendor), family, avx2);
}
#else
bool ThisProcessorHasSlowGathers() {
    return false;
}
#endif

}  // namespace

bool HasSlowGathers(std::string_view vendor, unsigned family, bool avx2) {
    return avx2 && vendor == "AuthenticAMD" && family <= kLastSlowAmdFamily;
}

void MarkSlowGathersForFfmpeg() {
    const int flags = av_get_cpu_flags();
    // The current flags are kept, and only this one is added.
    if ((flags & AV_CPU_FLAG_SLOW_GATHER) == 0 && ThisProcessorHasSlowGathers())
        av_force_cpu_flags(flags | AV_CPU_FLAG_SLOW_GATHER);
}

}  // namespace torvane
