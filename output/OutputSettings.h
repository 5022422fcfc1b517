#pragma once
// The panel output's settings and their file (~/.config/torvane/output.conf, or the one given
// with --output-config), a small INI file:
//   [output]
//   enabled = yes
//   target = sacn://10.0.0.20/1?order=grb&wiring=serpentine-rows&start=top-left&limit=60
//   target = artnet://10.0.0.21/0.0.0
// Lines starting with # or ; are comments. Plain value type; reading and writing block on the
// file.

#include <string>
#include <vector>

#include "common/Result.h"
#include "output/OutputTarget.h"

namespace torvane {

struct TOutputSettings {
    bool Enabled = true;
    std::vector<TOutputTarget> Targets;
    // The lines of the file's other sections that the output does not read ([http], for the
    // show's web page), kept as they were so that Write gives them back.
    std::string OtherSections;

    // The targets to feed now: none while disabled.
    std::vector<TOutputTarget> Active() const {
        return Enabled ? Targets : std::vector<TOutputTarget>{};
    }

    // The default file: TorvaneConfigFolder() + "/output.conf".
    static std::string DefaultPath();

    // Reads a file; a missing file gives empty settings when missingIsEmpty. A bad line fails
    // with where "FILE:LINE" (code TOutputErrc::BadSettings, or BadUrl for a target that does not
    // parse); a file that cannot be read with where FILE and its errno.
    static TResult<TOutputSettings> Read(const std::string& path, bool missingIsEmpty);
    // Writes the file (through a temporary file and a rename); a failure names the file.
    TResult<void> Write(const std::string& path) const;
};

}  // namespace torvane
