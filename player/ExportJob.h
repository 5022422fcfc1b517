#pragma once
// File > Export video...: asks for the settings (TExportDialog), runs the export on the worker
// thread of a TProgressJob (player/ProgressJob.h) behind a progress dialog that can cancel, and
// reports how it ended. A cancelled or failed export leaves no file.
//
// Threads: the window thread; the export itself runs on the job's thread while the window's
// events go on.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "export/MovieExport.h"

class QWidget;

namespace torvane {

class TStretchWindow;

// How an export with progress ended.
struct TExportOutcome {
    std::optional<TExportResult> Result;  // none when cancelled or failed
    bool Cancelled = false;
    std::string Error;  // the failure's text
};

// Exports with a window-modal progress dialog (frames written, share done, Cancel) over parent;
// returns when the export has ended. books: the background picture's bytes.
TExportOutcome ExportWithProgress(QWidget* parent, const TExportSettings& settings,
                                  std::span<const uint8_t> books);

// File > Export video...: the current sequence with the window's rate and gamma correction.
void ExportVideo(TStretchWindow& window);

}  // namespace torvane
