#pragma once
// FFmpeg's choice of code for this processor. FFmpeg 5.1 scales with AVX2 gather loads on every
// processor with AVX2 except Intel's Haswell. On AMD's processors the SSE form, which loads each
// filter's pixels plainly and computes the same integers, is faster: on a family 1Ah (Zen 5)
// processor the encoder's scaling to the panel took 36% less time with it. Marking AMD's
// processors up to that family as having slow gathers makes FFmpeg take the SSE form; pictures
// stay bit for bit the same. Later families are left to FFmpeg's own choice.
//
// Threads: call once at the start, before any scaling context is made.

#include <string_view>

namespace torvane {

// Whether a processor with this vendor string (CPUID leaf 0), family (base plus extended) and
// AVX2 has gathers slower than plain loads.
bool HasSlowGathers(std::string_view vendor, unsigned family, bool avx2);

// Tells FFmpeg that this processor's gathers are slow, when they are; else changes nothing.
void MarkSlowGathersForFfmpeg();

}  // namespace torvane
