#pragma once
// Feeds the panel output from the engine's tick: called with each slot the tick takes (the
// engine's OnTake, on the timer's thread, or a manual step's thread), it hands the slot's
// picture to the output. Never waits on the network.

#include <cstdint>

namespace torvane {

class TBufferIO;
class TPanelOutput;

void FeedPanel(TBufferIO& engine, TPanelOutput& output, int32_t slot);

}  // namespace torvane
