/*
 * Takes an uploaded movie through a name check, a scratch copy, an encode to IMG unless it already
 * is one, a flash check and a save into the movie folder. The first step that refuses returns a
 * TUploadResult with its status and reason. TScratch holds the temporary folder for the whole of
 * UploadMovie, so every return removes what was written there. Saving writes the checked file
 * through TReplacingFile in chunks and then commits it.
 */
#include "web/MovieUpload.h"

#include <stdlib.h>

#include <QJsonArray>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "checks/CheckReport.h"
#include "checks/MovieChecker.h"
#include "common/MovieKind.h"
#include "encoder/EncodeError.h"
#include "encoder/MovieMaker.h"
#include "platform/ReplacingFile.h"
#include "sequence/NameKind.h"

namespace torvane {

namespace {

// A scratch folder removed with everything in it.
class TScratch {
  public:
    // mkdtemp fills in the XXXXXX and creates the folder; on failure Path_ stays empty, which
    // UploadMovie refuses with 500.
    TScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "torvane-upload-XXXXXX");
        if (mkdtemp(pattern.data())) Path_ = pattern;
    }
    ~TScratch() {
        std::error_code error;
        if (!Path_.empty()) std::filesystem::remove_all(Path_, error);
    }
    const std::string& Path() const { return Path_; }

  private:
    std::string Path_;
};

TUploadResult Refused(int status, std::string line) {
    TUploadResult result;
    result.Status = status;
    result.Lines.push_back(std::move(line));
    return result;
}

// True only if every byte was written and flushed; a stream that failed to open also gives false.
bool WriteWhole(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

QJsonObject FiguresOf(const TCheckResult& result) {
    // At most 240 points of the pass for the page's plot: the most changes in the second that
    // ends there, and the mean luminance.
    QJsonArray seconds, changes, luminance;
    const std::size_t steps = result.Steps.size();
    // Rounds up to keep at most 240 points: 1000 steps give stride 5 and 200 points, 241 steps
    // give stride 2 and 121 points, and no steps give empty arrays.
    const std::size_t stride = std::max<std::size_t>(1, (steps + 239) / 240);
    for (std::size_t i = 0; i < steps; i += stride) {
        int32_t most = 0;
        double light = 0;
        const std::size_t end = std::min(steps, i + stride);
        for (std::size_t j = i; j < end; ++j) {
            most = std::max(most, result.Steps[j].Transitions);
            light = std::max(light, result.Steps[j].MeanLuminance);
        }
        // Each point takes the seconds of its bucket's first step and the largest Transitions and
        // MeanLuminance found in the bucket.
        seconds.append(result.Steps[i].Seconds);
        changes.append(most);
        luminance.append(light);
    }
    return QJsonObject{
        {"verdict", result.Passes() ? "pass" : "fail"},
        {"flashes", result.GeneralFlashes()},
        {"red", result.RedFlashes()},
        {"brightnessMean", result.BrightnessMean},
        {"brightnessMax", result.BrightnessMax},
        {"seconds", result.Seconds},
        {"ticks", static_cast<double>(result.Ticks)},
        {"plot", QJsonObject{{"seconds", seconds}, {"changes", changes}, {"luminance", luminance}}},
    };
}

}  // namespace

std::string MovieNameProblem(const std::string& name) {
    // The tests run in order and the first problem wins; the leading-dot test covers '.', '..' and
    // hidden names alike.
    if (name.empty()) return "the movie has no name";
    if (name.size() > 200) return "the name is longer than 200 characters";
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return "the name '" + name + "' has a folder; give the file's name only";
    if (name[0] == '.') return "the name '" + name + "' is hidden or a folder";
    for (unsigned char c : name)
        if (c < 32 || c == 127) return "the name has control characters";
    return {};
}

std::string SavedMovieName(const std::string& name) {
    if (KindOfName(name) == rkIMG) return name;
    // Other names lose the text from their last dot, so 'clip.mp4' gives 'clip.img' and 'a.b.mov'
    // gives 'a.b.img'; a name with no dot, or only a leading one, is kept whole.
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".img";
}

TUploadResult UploadMovie(const std::string& name, bool replace, std::string_view bytes,
                          const std::string& folder, TTickRate rate) {
    if (std::string problem = MovieNameProblem(name); !problem.empty())
        return Refused(400, problem);
    const std::string saved = SavedMovieName(name);
    const std::string target = folder + "/" + saved;
    std::error_code error;
    // Tested before any encoding, so a clash is refused without doing the work.
    if (!replace && std::filesystem::exists(target, error))
        return Refused(409, "a movie named '" + saved + "' exists; add replace=1 to replace it");

    TScratch scratch;
    if (scratch.Path().empty())
        return Refused(500, "no room for the movie in the temporary folder");
    const bool isImg = KindOfName(name) == rkIMG;
    const std::size_t dot = name.rfind('.');
    // The input keeps the name's extension from its last dot, so 'clip.mp4' is written as
    // input.mp4.
    const std::string input =
        scratch.Path() + "/input" + (dot == std::string::npos ? "" : name.substr(dot));
    if (!WriteWhole(input, bytes))
        return Refused(500, "cannot write the movie to the temporary folder");

    std::string checked = input;
    if (!isImg) {
        TEncodeOptions options;
        options.Input = input;
        options.Output = scratch.Path() + "/made.img";
        options.Rate = rate;
        try {
            TMovieMaker::Make(options);
        } catch (const TEncodeError& encodeError) {
            return Refused(422, std::string("error ") + encodeError.what());
        }
        checked = options.Output;
    }

    TCheckOptions options;
    options.Rate = rate;
    // The check always reads IMG: either the upload itself or the encoder's made.img.
    const TMovieCheckOutcome outcome = TMovieChecker::Check(checked, rkIMG, options);
    if (!outcome.Result)
        return Refused(
            422, "error the movie cannot be read (code " + std::to_string(outcome.ErrorCode) + ")");
    TUploadResult result;
    result.Saved = saved;
    result.Lines.push_back(CheckLine(saved, options, *outcome.Result));
    for (std::string& line : FailLines(*outcome.Result)) result.Lines.push_back(std::move(line));
    result.Figures = FiguresOf(*outcome.Result);
    // A failing movie still returns its lines and figures, with Saved cleared and Status 422.
    if (!outcome.Result->Passes()) {
        result.Status = 422;
        result.Saved.clear();
        return result;
    }

    TReplacingFile file(target);
    if (!file.IsOpen())
        return Refused(
            500, "cannot save in the movie folder: " + std::string(std::strerror(file.Error())));
    std::ifstream in(checked, std::ios::binary);
    char buffer[65536];
    // Copies in 64 KiB chunks; the gcount test also writes the short last chunk, after which read
    // reports failure.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (int failed = file.Write(buffer, static_cast<std::size_t>(in.gcount())); failed != 0)
            return Refused(500, "cannot save the movie: " + std::string(std::strerror(failed)));
    }
    if (const int failed = file.Commit(replace); failed != 0) {
        // EEXIST from the commit gets the same 409 as the earlier exists test.
        if (failed == EEXIST)
            return Refused(409,
                           "a movie named '" + saved + "' exists; add replace=1 to replace it");
        return Refused(500, "cannot save the movie: " + std::string(std::strerror(failed)));
    }
    return result;
}

}  // namespace torvane
