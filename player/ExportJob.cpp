/*
 * Runs File > Export video. It gathers the open movies' names and the engine's rate and gamma, and
 * asks the dialog for the rest. It confirms replacing an existing file and validates the settings
 * before any work starts. The export then runs inside a progress job whose callback reports frames
 * and checks for Cancel. The window learns the outcome through a box: success describes the
 * result, a failure gives its text, and a cancel shows nothing.
 */
#include "player/ExportJob.h"

#include <filesystem>

#include <QDir>
#include <QMessageBox>

#include "export/ExportError.h"
#include "platform/MessageBoxService.h"
#include "player/ExportDialog.h"
#include "player/ProgressJob.h"
#include "player/StretchWindow.h"
#include "resources/Commands.h"

namespace torvane {
namespace {

constexpr const char* Caption = "Export video";

// Summary for the success box: the output path on one line, then frames, seconds, size and codecs.
std::string Describe(const TExportResult& result, const std::string& output) {
    char text[200];
    std::snprintf(text, sizeof text, "%lld frames, %.3f s, %d x %d, video %s, sound %s",
                  static_cast<long long>(result.Frames), result.Seconds, result.Width,
                  result.Height, result.VideoCodec.c_str(), result.AudioCodec.c_str());
    return "Exported to " + output + "\n" + text;
}

}  // namespace

TExportOutcome ExportWithProgress(QWidget* parent, const TExportSettings& settings,
                                  std::span<const uint8_t> books) {
    const std::string exporting = "Exporting to " + settings.Output + "...";
    TExportOutcome outcome;
    TProgressJob job(parent, Caption, QString::fromStdString(exporting));
    // This lambda runs on the job's thread. It fills outcome.Result there, and the window thread
    // reads it only after Exec returns.
    const TJobEnd end = job.Exec([&](TJobProgress& progress) {
        TMovieExport exporter(settings, books);
        outcome.Result = exporter.Run([&](const TExportProgress& done) {
            progress.Set(
                done.Fraction,
                QString::fromStdString(exporting + "\n" + std::to_string(done.Frames) + " frames"));
            // Returning false asks the exporter to stop, so Cancel on the progress dialog ends the
            // run.
            return !progress.Cancelled();
        });
        // True only when the exporter produced a result.
        return outcome.Result.has_value();
    });
    // A failure leaves Cancelled false and carries its text in Error; a cancel leaves Result
    // empty.
    outcome.Cancelled = end.Kind == TJobEnd::Cancelled;
    outcome.Error = end.Error;
    return outcome;
}

void ExportVideo(TStretchWindow& window) {
    const TEngine& engine = *window.Engine();
    TExportSettings initial;
    for (const TRollEntry& entry : engine.Entries()) initial.Names.push_back(entry.Name);
    if (initial.Names.empty()) {
        ShowBox("There is nothing to export: open a movie first.", Caption, MB_ICONINFORMATION);
        return;
    }
    initial.Rate = engine.Options().Rate;
    initial.Gamma = engine.Options().Gamma;
    // The proposed file takes the first movie's stem in the home folder: intro.img gives
    // intro.mp4.
    const std::string stem = std::filesystem::path(initial.Names.front()).stem().string();
    initial.Output = QDir::home().filePath(QString::fromStdString(stem + ".mp4")).toStdString();

    TExportDialog dialog(initial, &window);
    if (dialog.exec() != QDialog::Accepted) return;
    TExportSettings settings = dialog.Settings();
    // Force is set only after the user agrees to replace the file, so the exporter is allowed to
    // overwrite it.
    if (std::filesystem::exists(settings.Output)) {
        const auto answer = QMessageBox::question(
            &window, Caption, QString::fromStdString(settings.Output + " exists. Replace it?"));
        if (answer != QMessageBox::Yes) return;
        settings.Force = true;
    }
    // Validating first reports bad settings in a plain box before any progress dialog opens.
    try {
        TMovieExport(settings, BooksResource()).Validate();
    } catch (const TExportError& error) {
        ShowBox(error.what(), Caption, MB_ICONEXCLAMATION);
        return;
    }

    const TExportOutcome outcome = ExportWithProgress(&window, settings, BooksResource());
    if (outcome.Result) {
        ShowBox(Describe(*outcome.Result, settings.Output), Caption, MB_ICONINFORMATION);
    } else if (!outcome.Error.empty()) {
        ShowBox("The export failed: " + outcome.Error, Caption, MB_ICONEXCLAMATION);
    }
}

}  // namespace torvane
