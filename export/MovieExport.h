#pragma once
// The export of what the roof shows: the movies played by the real engine, paced by the export
// (TPacedPlayback), each tick's scene drawn by the window's own presentation (TFramePresenter) on
// a picture of the window's default layout at a whole scale, and written with the sound the wave
// output would have played (TRecordingWaveDevice) as a video file: one output frame per tick.
//
// The file is written under a temporary name beside OUTPUT and renamed when complete; an existing
// OUTPUT is replaced only with Force. A failure or a cancel leaves nothing behind.
//
// Threads: Run on any one thread (the tool's main thread, the window's export worker); the
// progress callback is called on that thread. A QGuiApplication must exist (fonts for the
// credit line). Ownership: plain values.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/Panel.h"
#include "common/PictureTypes.h"

namespace torvane {

struct TExportSettings {
    std::vector<std::string> Names;  // a drop: movies, list files, patterns
    std::string Output;              // .mp4, .mkv, .webm or .gif
    bool Scene = true;               // the background with the panel at its place; false: panel
    int Scale = 0;                   // whole pixels per picture pixel; 0: 4 (scene), 8 (panel)
    TTickRate Rate = TTickRate::Rate50();
    int Passes = 1;      // passes through every movie (when Seconds is 0)
    double Seconds = 0;  // > 0: export this long instead
    bool Gamma = true;
    bool Sound = true;
    bool Force = false;  // replace an existing OUTPUT
    // Set (any thread) to stop the export at its next tick, also while it waits for the reader;
    // Run then returns nothing and leaves no file. Null: only the progress callback cancels.
    const std::atomic<bool>* Stop = nullptr;
};

struct TExportResult {
    int64_t Frames = 0;
    double Seconds = 0;
    int Width = 0;
    int Height = 0;
    std::string VideoCodec;
    std::string AudioCodec;  // "none" without sound
};

struct TExportProgress {
    int64_t Frames = 0;     // written so far
    double Fraction = 0.0;  // of the whole export, 0..1 (passes: the passes ended)
};

// Returns false to cancel.
using TProgressCallback = std::function<bool(const TExportProgress&)>;

class TMovieExport {
  public:
    // books: the background picture's bytes (empty: the default layout without a picture); they
    // must outlive the export.
    TMovieExport(TExportSettings settings, std::span<const uint8_t> books);

    // Checks the settings without touching any file; throws TExportError with the reason.
    void Validate() const;
    // The exported picture's size for the settings.
    void PictureSize(int& width, int& height) const;

    // The largest pictures written: a video file's at most MaxVideoBlocks blocks of 16 x 16
    // pixels (the largest frame of H.264 level 5.2, which common players and the encoders'
    // bounded memory take), a GIF's at most MaxGifSide pixels a side.
    static constexpr int64_t MaxVideoBlocks = 36864;
    static constexpr int MaxGifSide = 65535;
    static bool PictureFits(int width, int height, bool gif);

    // Exports. Returns the result, or nothing when the progress callback cancelled. Throws
    // TExportError on failure (bad input, a movie that cannot be read, a file that cannot be
    // written).
    std::optional<TExportResult> Run(const TProgressCallback& progress = {});

  private:
    TRect32 PanelArea() const;
    void CheckPictureFits() const;  // throws TExportError naming the largest scale that fits

    TExportSettings Settings_;
    std::span<const uint8_t> Books_;
};

}  // namespace torvane
