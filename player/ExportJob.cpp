#include "player/ExportJob.h"

#include <filesystem>

#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include "export/ExportError.h"
#include "platform/MessageBoxService.h"
#include "player/ExportDialog.h"
#include "player/StretchWindow.h"
#include "resources/Commands.h"

namespace torvane {
namespace {

constexpr const char* Caption = "Export video";

std::string Describe(const TExportResult& result, const std::string& output) {
    char text[200];
    std::snprintf(text, sizeof text, "%lld frames, %.3f s, %d x %d, video %s, sound %s",
                  static_cast<long long>(result.Frames), result.Seconds, result.Width,
                  result.Height, result.VideoCodec.c_str(), result.AudioCodec.c_str());
    return "Exported to " + output + "\n" + text;
}

}  // namespace

TExportJob::TExportJob(TExportSettings settings, std::span<const uint8_t> books)
    : Settings_(std::move(settings)), Books_(books) {}

TExportJob::~TExportJob() {
    Cancel();
    Wait();
}

void TExportJob::Start() {
    Thread_ = std::thread([this] { Run(); });
}

void TExportJob::Wait() {
    if (Thread_.joinable()) Thread_.join();
}

void TExportJob::Run() {
    try {
        TMovieExport exporter(Settings_, Books_);
        Result_ = exporter.Run([this](const TExportProgress& progress) {
            Frames_ = progress.Frames;
            Fraction_ = progress.Fraction;
            return !Cancel_.load();
        });
    } catch (const std::exception& error) {
        Error_ = error.what();
    }
    Finished_ = true;
}

void ExportVideo(TStretchWindow& window) {
    TBufferIO& engine = *window.Engine();
    TExportSettings initial;
    for (int32_t position = 1; position <= engine.MovieCount(); ++position)
        if (const auto entry = engine.EntryAt(position)) initial.Names.push_back(entry->Name);
    if (initial.Names.empty()) {
        ShowBox("There is nothing to export: open a movie first.", Caption, MB_ICONINFORMATION);
        return;
    }
    initial.Rate = engine.CurrentFrameRate() == 55 ? 55 : 50;
    initial.Gamma = engine.GammaCorrection();
    const std::string stem = std::filesystem::path(initial.Names.front()).stem().string();
    initial.Output = QDir::home().filePath(QString::fromStdString(stem + ".mp4")).toStdString();

    TExportDialog dialog(initial, &window);
    if (dialog.exec() != QDialog::Accepted) return;
    TExportSettings settings = dialog.Settings();
    if (std::filesystem::exists(settings.Output)) {
        const auto answer = QMessageBox::question(
            &window, Caption, QString::fromStdString(settings.Output + " exists. Replace it?"));
        if (answer != QMessageBox::Yes) return;
        settings.Force = true;
    }
    try {
        TMovieExport(settings, BooksResource()).Validate();
    } catch (const TExportError& error) {
        ShowBox(error.what(), Caption, MB_ICONEXCLAMATION);
        return;
    }

    TExportJob job(settings, BooksResource());
    QProgressDialog progress(QString::fromStdString("Exporting to " + settings.Output + "..."),
                             "Cancel", 0, 1000, &window);
    progress.setWindowTitle(Caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QEventLoop waiting;
    QTimer poll;
    QObject::connect(&progress, &QProgressDialog::canceled, [&job] { job.Cancel(); });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        progress.setValue(static_cast<int>(job.Fraction() * 1000));
        progress.setLabelText(QString::fromStdString("Exporting to " + settings.Output + "...\n" +
                                                     std::to_string(job.Frames()) + " frames"));
        if (job.Finished()) waiting.quit();
    });
    job.Start();
    poll.start(100);
    waiting.exec();
    poll.stop();
    job.Wait();
    progress.close();

    if (job.Result()) {
        ShowBox(Describe(*job.Result(), settings.Output), Caption, MB_ICONINFORMATION);
    } else if (!job.Error().empty()) {
        ShowBox("The export failed: " + job.Error(), Caption, MB_ICONEXCLAMATION);
    }
}

}  // namespace torvane
