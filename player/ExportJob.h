#pragma once
// An export running on a worker thread while the window stays responsive, and File > Export
// video..., which asks for the settings (TExportDialog), runs the job under a progress dialog
// that can cancel, and reports how it ended. A cancelled or failed export leaves no file.
//
// Threads: TExportJob is made, started, polled, cancelled and destroyed on the window thread; the
// export itself runs on the job's own thread. Ownership: the job owns its thread; destruction
// cancels the export and waits for the thread.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "export/MovieExport.h"

namespace torvane {

class TStretchWindow;

class TExportJob {
  public:
    // books: the background picture's bytes; they must outlive the job.
    TExportJob(TExportSettings settings, std::span<const uint8_t> books);
    ~TExportJob();
    TExportJob(const TExportJob&) = delete;
    TExportJob& operator=(const TExportJob&) = delete;

    void Start();
    void Cancel() { Cancel_ = true; }
    // Waits until the export has ended.
    void Wait();

    bool Finished() const { return Finished_.load(); }
    double Fraction() const { return Fraction_.load(); }
    int64_t Frames() const { return Frames_.load(); }
    // After Finished: the result (none when cancelled or failed) and the failure's text.
    const std::optional<TExportResult>& Result() const { return Result_; }
    const std::string& Error() const { return Error_; }

  private:
    void Run();

    TExportSettings Settings_;
    std::span<const uint8_t> Books_;
    std::atomic<bool> Cancel_{false};
    std::atomic<bool> Finished_{false};
    std::atomic<double> Fraction_{0.0};
    std::atomic<int64_t> Frames_{0};
    std::optional<TExportResult> Result_;  // written by the job's thread before Finished_
    std::string Error_;                    // likewise
    std::thread Thread_;
};

// File > Export video...: the current sequence with the window's rate and gamma correction.
void ExportVideo(TStretchWindow& window);

}  // namespace torvane
