#pragma once
// The component identifier (CID) of this installation: a UUID made once at random and kept in the
// configuration folder, so that receivers see the same source across runs. Any thread; reads and
// perhaps writes one small file.

#include <string>

#include "common/Result.h"
#include "output/SacnPacket.h"

namespace torvane {

// The configuration folder: $XDG_CONFIG_HOME/torvane, else $HOME/.config/torvane.
std::string TorvaneConfigFolder();

// The CID kept in folder/cid; made and stored when missing (never replacing a file another
// instance stored meanwhile, never leaving a temporary file). A cid file that cannot be read (not
// a regular file, unreadable, empty, not a UUID) is left as it is and reported in note; a fresh
// random CID then serves this run, as it does when the CID cannot be stored.
TCid InstallationCid(const std::string& folder, std::string* note = nullptr);

// The CID as the UUID text 8-4-4-4-12 (lower-case hex); and back (a failure, TOutputErrc::BadCid
// "not a UUID", when malformed).
std::string CidText(const TCid& cid);
TResult<TCid> ParseCidText(const std::string& text);

}  // namespace torvane
