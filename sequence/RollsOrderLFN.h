#pragma once
// TRollsOrderLFN: the movie sequence the engine creates. It reads the open dialog's buffer of long
// file names: either a folder followed by names, or one name (see AddNames).
//
// Threads and ownership as TRollsOrder.

#include "sequence/RollsOrder.h"

namespace torvane {

class TRollsOrderLFN : public TRollsOrder {
  public:
    // buffer: when fileOffset > 0 and the character at fileOffset - 1 is NUL, a folder (the first
    // fileOffset - 1 characters) followed at fileOffset by names, each ended by NUL, the list ended
    // by an empty name or the end of the buffer; each name is looked up as folder + '/' + name.
    // Otherwise one name, up to the first NUL. Nothing happens for an empty buffer or one that
    // begins with NUL.
    void AddNames(std::string_view buffer, unsigned fileOffset) override;
};

}  // namespace torvane
