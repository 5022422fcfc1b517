/*
 * Turns movies into a video or GIF file by stepping real playback one tick at a time and writing
 * one output frame per tick. Run checks the settings and sizes a canvas from the scene layout or
 * the bare panel at the chosen scale. It then starts a TPacedPlayback whose draw callback has the
 * presenter paint each taken frame into that canvas, and opens a temporary file beside the output.
 * A writer chosen by the output's extension receives the canvas and, with sound, one tick of
 * recorded track after every step. The canvas keeps its pixels between ticks, so a tick that takes
 * no new frame writes the previous picture again. A stop request or a cancelling progress callback
 * returns nothing, and failures throw TExportError.
 */
#include "export/MovieExport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include "export/AvWriter.h"
#include "export/ExportError.h"
#include "export/GifWriter.h"
#include "export/PacedPlayback.h"
#include "export/RecordingWaveDevice.h"
#include "platform/ReplacingFile.h"
#include "presentation/BooksLayout.h"
#include "presentation/FramePresenter.h"

namespace torvane {
namespace {

enum class TKind { Mp4, Matroska, WebM, Gif, Unknown };

// The extension is lowercased first, so "CLIP.MP4" is Mp4, while a name with no extension or any
// other one is Unknown.
TKind KindOf(const std::string& output) {
    std::string extension = std::filesystem::path(output).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".mp4") return TKind::Mp4;
    if (extension == ".mkv") return TKind::Matroska;
    if (extension == ".webm") return TKind::WebM;
    if (extension == ".gif") return TKind::Gif;
    return TKind::Unknown;
}

// What the presentation needs of the player. The export draws each picture as the tick takes it,
// into a canvas that keeps it, and never paints the scene anew; a drawing error is noted for the
// export to report instead of pausing playback.
class TEngineFrames : public TFrameSource {
  public:
    // Pictures reach the canvas only through the draw callback given to TPacedPlayback, so there
    // is nothing here to repaint from.
    const TTickPicture* PictureForPaint() override { return nullptr; }
    // Run checks Failed after every step and throws with the text ShowDrawError stored.
    void PauseForError() override { Failed = true; }

    bool Failed = false;
};

// exact: the panel's place in the picture, whose colours a GIF keeps exact.
std::unique_ptr<TExportWriter> MakeWriter(TKind kind, const std::string& path, int width,
                                          int height, TTickRate rate, bool sound,
                                          const TRect32& exact) {
    // A GIF gets the tick rate and the exact area, while the three video containers get the tick
    // length in ms and whether to carry sound.
    switch (kind) {
        case TKind::Gif: {
            auto gif = std::make_unique<TGifWriter>(path, width, height, rate);
            // The rectangle's corners become an origin and a size: a panel at {40, 20, 140, 80}
            // gives 100 x 60 at (40, 20).
            gif->SetExactArea(exact.Left, exact.Top, exact.Right - exact.Left,
                              exact.Bottom - exact.Top);
            return gif;
        }
        case TKind::Mp4:
            return std::make_unique<TAvWriter>(path, TAvWriter::TContainer::Mp4, width, height,
                                               rate.TickMs(), sound);
        case TKind::Matroska:
            return std::make_unique<TAvWriter>(path, TAvWriter::TContainer::Matroska, width, height,
                                               rate.TickMs(), sound);
        case TKind::WebM:
            return std::make_unique<TAvWriter>(path, TAvWriter::TContainer::WebM, width, height,
                                               rate.TickMs(), sound);
        case TKind::Unknown:
            break;
    }
    // Reached only for Unknown, which Validate has already refused.
    throw TExportError("unknown kind of video file");
}

}  // namespace

TMovieExport::TMovieExport(TExportSettings settings, std::span<const uint8_t> books)
    : Settings_(std::move(settings)), Books_(books) {
    // A scale of 0 picks the default: 4 with the scene, 8 for the panel alone.
    if (Settings_.Scale == 0) Settings_.Scale = Settings_.Scene ? 4 : 8;
}

void TMovieExport::Validate() const {
    const TExportSettings& s = Settings_;
    if (s.Names.empty()) throw TExportError("no movie named");
    if (KindOf(s.Output) == TKind::Unknown)
        throw TExportError(s.Output + ": the name must end in .mp4, .mkv, .webm or .gif");
    if (s.Scale < 1 || s.Scale > 16) throw TExportError("the scale must be 1 to 16");
    if (s.Passes < 1 || s.Passes > 10000) throw TExportError("the passes must be 1 to 10000");
    // Written as a negated comparison so that NaN is refused as well.
    if (!(s.Seconds >= 0) || s.Seconds > 24 * 3600.0)
        throw TExportError("the seconds must be 0 to 86400");
    CheckPictureFits();
    std::error_code error;
    // The error_code overloads turn a path that cannot be examined into "does not exist" instead
    // of an exception.
    if (std::filesystem::exists(s.Output, error) && !s.Force)
        throw TExportError(s.Output + " exists (--force replaces it)");
    // Checked even with Force, so a folder is never taken as the file to replace.
    if (std::filesystem::is_directory(s.Output, error))
        throw TExportError(s.Output + " is a folder");
}

bool TMovieExport::PictureFits(int width, int height, bool gif) {
    if (gif) return width <= MaxGifSide && height <= MaxGifSide;
    // Sides are rounded up to whole 16 x 16 blocks: 3840 x 2400 gives 240 * 150 = 36000 blocks and
    // fits, and 1921 wide counts as 121 blocks across.
    const int64_t blocks = int64_t((width + 15) / 16) * ((height + 15) / 16);
    return blocks <= MaxVideoBlocks;
}

void TMovieExport::CheckPictureFits() const {
    const bool gif = KindOf(Settings_.Output) == TKind::Gif;
    int width = 0, height = 0;
    PictureSize(width, height);
    if (PictureFits(width, height, gif)) return;
    // A copy is used because PictureSize reads the settings' scale.
    TMovieExport smaller(Settings_, Books_);
    int largest = Settings_.Scale - 1;
    // Tries each scale from one below the requested one downwards and stops at the first that
    // fits. When none down to 2 fits, the loop ends at 1 and that scale is named without being
    // tried.
    for (; largest > 1; --largest) {
        smaller.Settings_.Scale = largest;
        int w = 0, h = 0;
        smaller.PictureSize(w, h);
        if (PictureFits(w, h, gif)) break;
    }
    throw TExportError("--scale " + std::to_string(Settings_.Scale) + " gives pictures of " +
                       std::to_string(width) + "x" + std::to_string(height) +
                       ", larger than the encoder takes (" +
                       (gif ? "at most 65535 pixels a side"
                            : "at most 36864 blocks of 16x16 pixels, as 3840x2400") +
                       "); choose --scale " + std::to_string(largest) + " or less");
}

TRect32 TMovieExport::PanelArea() const {
    // A panel-only picture holds the panel at the origin and fills it, while a scene places the
    // layout's panel rectangle, scaled.
    if (!Settings_.Scene)
        return {0, 0, PanelWidth * Settings_.Scale, PanelHeight * Settings_.Scale};
    const TRect32 panel = ReadBooksLayout(Books_).Panel;
    const int scale = Settings_.Scale;
    return {panel.Left * scale, panel.Top * scale, panel.Right * scale, panel.Bottom * scale};
}

void TMovieExport::PictureSize(int& width, int& height) const {
    if (Settings_.Scene) {
        const TBooksLayout layout = ReadBooksLayout(Books_);
        // The scene's size is the layout picture's right and bottom edges, so it is measured from
        // the origin.
        width = layout.Picture.Right * Settings_.Scale;
        height = layout.Picture.Bottom * Settings_.Scale;
    } else {
        width = PanelWidth * Settings_.Scale;
        height = PanelHeight * Settings_.Scale;
    }
    // The video encoders take pictures of even sizes.
    width += width & 1;
    // Odd sides grow by one: 321 x 201 becomes 322 x 202.
    height += height & 1;
}

std::optional<TExportResult> TMovieExport::Run(const TProgressCallback& progress) {
    Validate();
    const TKind kind = KindOf(Settings_.Output);
    // A GIF carries no sound, so no recording device is made for it.
    const bool sound = Settings_.Sound && kind != TKind::Gif;
    int width = 0, height = 0;
    PictureSize(width, height);

    // Filled once with the window colour, or black without a QGuiApplication. In scene mode the
    // book is painted over it once, and anything no frame covers keeps that.
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(qGuiApp ? QGuiApplication::palette().color(QPalette::Window) : QColor(Qt::black));
    std::unique_ptr<TFramePresenter> presenter;
    std::unique_ptr<TEngineFrames> frames;
    std::string drawError;

    // The device moves into the playback, and track keeps a plain pointer to read the recording;
    // it is null without sound.
    auto device = sound ? std::make_unique<TRecordingWaveDevice>() : nullptr;
    TRecordingWaveDevice* track = device.get();
    // The callback captures canvas and presenter by reference. The presenter is assigned below,
    // before Start and Step run.
    TPacedPlayback playback(std::move(device), [&](const TTickPicture& picture) {
        QPainter painter(&canvas);
        presenter->PaintNewFrame64c(painter, canvas.rect(), picture);
    });
    // Made before the presenter, which keeps a reference to it.
    frames = std::make_unique<TEngineFrames>();
    presenter = std::make_unique<TFramePresenter>(*frames, Books_);
    presenter->ShowBackground = Settings_.Scene;
    presenter->StretchToWindow = true;
    if (qGuiApp) presenter->Font = QGuiApplication::font();
    presenter->ShowDrawError = [&](const std::string& text) { drawError = text; };
    if (Settings_.Scene) {
        QPainter painter(&canvas);
        presenter->PaintBook(painter, canvas.rect());
    }

    playback.Start(Settings_.Names, Settings_.Rate, Settings_.Gamma);
    const TTickRate rate = Settings_.Rate;
    // Whole track samples per tick: a 20 ms tick gives 48000 * 20 / 1000 = 960, and the division
    // truncates.
    const int samplesPerTick = TRecordingWaveDevice::TrackRate * rate.TickMs() / 1000;

    // The file being written: a fresh temporary name beside the output, removed unless the end
    // puts it in place.
    TReplacingFile part(Settings_.Output);
    if (!part.IsOpen()) {
        const std::string folder = TReplacingFile::FolderOf(Settings_.Output);
        // EEXIST is reported with the folder alone, and other errors add their system text.
        if (part.Error() == EEXIST) throw TExportError("cannot write in " + folder);
        throw TExportError("cannot write in " + folder + ": " + std::strerror(part.Error()));
    }
    std::unique_ptr<TExportWriter> writer =
        MakeWriter(kind, part.Path(), width, height, rate, sound, PanelArea());

    const bool bySeconds = Settings_.Seconds > 0;
    // Seconds are rounded up to whole ticks, with 1e-9 taken off so float error adds no tick: 1.0
    // s at 20 ms gives 50, 1.01 s gives 51, and anything above 0 gives at least 1.
    const int64_t totalTicks =
        bySeconds ? std::max<int64_t>(1, static_cast<int64_t>(std::ceil(
                                             Settings_.Seconds * 1000.0 / rate.TickMs() - 1e-9)))
                  : 0;
    // One ended pass is counted per movie per pass, so 3 passes over 2 movies end after 6.
    const int64_t passesWanted = static_cast<int64_t>(Settings_.Passes) * playback.Movies();
    int64_t passes = 0;
    int64_t endTick = -1;  // passes: the tick after the last one to export
    int64_t tick = 0;
    // The view reads the canvas's own pixels, so each WriteTick sends whatever the draw callback
    // last painted.
    const TPictureView view{canvas.constBits(), width, height,
                            static_cast<int>(canvas.bytesPerLine())};
    // A stop request is also heard while a tick waits for the reader.
    const std::atomic<bool>* stop = Settings_.Stop;
    if (stop) playback.SetStopCheck([stop] { return stop->load(std::memory_order_relaxed); });
    // By seconds, the loop runs to totalTicks. By passes, it runs until endTick has been set and
    // reached.
    while (bySeconds ? tick < totalTicks : (endTick < 0 || tick < endTick)) {
        const TPacedPlayback::TTick step = playback.Step();
        // Leaving here skips Commit, so the temporary file is not put in place.
        if (step.Stopped || (stop && stop->load(std::memory_order_relaxed))) return std::nullopt;
        if (frames->Failed) throw TExportError("cannot draw the frame: " + drawError);
        // After the last wanted pass, its final frame is still written for its hold: with a hold
        // of 3 taken at tick 99, endTick is 102, so ticks 99 to 101 are written.
        if (!bySeconds && step.Taken && step.PassEnded && ++passes == passesWanted)
            endTick = tick + std::max(step.Hold, 1);
        std::vector<float> samples;
        // Plays one tick of output time, then lets Pump hand finished blocks back so the engine
        // can queue more, then takes exactly samplesPerTick.
        if (track) {
            track->Play(samplesPerTick);
            playback.Pump();
            samples = track->TakeTrack(samplesPerTick);
        }
        // Without sound the writer gets no samples and a count of 0.
        writer->WriteTick(view, track ? samples.data() : nullptr, track ? samplesPerTick : 0);
        ++tick;
        if (progress) {
            // The fraction is capped at 1, since the ticks after the last pass would push it past.
            const double fraction = std::min(
                bySeconds ? static_cast<double>(tick) / static_cast<double>(totalTicks)
                          : static_cast<double>(passes) / static_cast<double>(passesWanted),
                1.0);
            if (!progress({tick, fraction})) return std::nullopt;
        }
    }
    writer->Finish();
    TExportResult result{tick,   rate.TicksToSeconds(tick), width,
                         height, writer->VideoCodec(),      writer->AudioCodec()};
    // The writer is released before Commit, so the file is closed before it moves to the output
    // name.
    writer.reset();
    const int error = part.Commit(Settings_.Force, stop);
    // ECANCELED means the stop flag ended the commit, which is reported like any other stop.
    if (error == ECANCELED) return std::nullopt;
    if (error == EEXIST) throw TExportError(Settings_.Output + " exists (--force replaces it)");
    if (error != 0)
        throw TExportError("cannot write " + Settings_.Output + ": " + std::strerror(error));
    return result;
}

}  // namespace torvane
