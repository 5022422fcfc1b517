#pragma once
// FFmpeg's choice of code for this processor. FFmpeg scales with AVX2 gather loads unless it has
// flagged the processor as having slow gathers (its recent releases flag AMD's up to family 19h,
// Zen 4); it does not flag family 1Ah (Zen 5). There too its SSE form, which loads each filter's
// pixels plainly and computes the same integers, is faster: the encoder's scaling to the panel
// took 36% less time with it. Marking AMD's processors up to that family as having slow gathers
// makes FFmpeg take the SSE form; pictures stay bit for bit the same. Later families are left to
// FFmpeg's own choice.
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
