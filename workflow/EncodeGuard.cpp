/*
 * Checks a freshly encoded movie at both tick rates and, if it fails, searches for another dither
 * that passes. The source is first measured at its own times, and trial encodes run only when
 * verdict.NewFailure() holds. Each trial is written to a temporary file, checked at both rates and
 * then removed; the first dither that passes becomes the Remedy. Once cancel is set, the remaining
 * trials are skipped.
 */
#include "workflow/EncodeGuard.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "checks/MovieChecker.h"
#include "common/MovieKind.h"
#include "encoder/EncodeError.h"
#include "encoder/MovieMaker.h"
#include "media/MediaError.h"

namespace torvane {
namespace {

constexpr TTickRate Rates[] = {TTickRate::Rate50(), TTickRate::Rate55()};

TGuardedCheck CheckAtRate(const std::string& file, const TEncodeOptions& made, TTickRate rate) {
    TGuardedCheck check;
    check.Options.Rate = rate;
    check.Options.GammaCorrection = made.Gamma;
    check.Result = TMovieChecker::Check(file, rkIMG, check.Options).Result;
    return check;
}

// The two rates side by side: each check has decoders of its own.
std::vector<TGuardedCheck> CheckBothRates(const std::string& file, const TEncodeOptions& made) {
    // The second rate is checked on its own thread while this one checks the first; get() waits
    // for it and passes on any exception its check threw.
    auto other = std::async(std::launch::async, CheckAtRate, file, made, Rates[1]);
    std::vector<TGuardedCheck> checks;
    checks.push_back(CheckAtRate(file, made, Rates[0]));
    checks.push_back(other.get());
    return checks;
}

bool AllPass(const std::vector<TGuardedCheck>& checks) {
    for (const TGuardedCheck& c : checks)
        if (!c.Result || !c.Result->Passes()) return false;
    return true;
}

// A file name for a trial movie in the system's temporary folder, made empty and ours.
std::string TrialPath() {
    std::string path = (std::filesystem::temp_directory_path() / "torvane-trial-XXXXXX").string();
    // mkstemp replaces the XXXXXX in place and creates the file; the descriptor is closed at once,
    // and an empty string means no file could be made.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return {};
    ::close(fd);
    return path;
}

}  // namespace

const char* DitherName(TDither dither) {
    switch (dither) {
        case TDither::None:
            return "none";
        case TDither::Diffusion:
            return "diffusion";
        default:
            return "ordered";
    }
}

TEncodeVerdict TEncodeGuard::Check(const TEncodeOptions& made, const std::atomic<bool>* cancel) {
    TEncodeVerdict verdict;
    verdict.Made = CheckBothRates(made.Output, made);
    verdict.MadeFails = !AllPass(verdict.Made);
    if (!verdict.MadeFails) return verdict;
    try {
        TCheckOptions options;  // the source's own times: one rate is enough
        const TMovieCheckOutcome source =
            TMovieChecker::CheckVideo(made.Input, made.Start, made.Duration, options,
                                      [cancel](double) { return !(cancel && cancel->load()); });
        if (source.Result) verdict.SourcePasses = source.Result->Passes();
    } catch (const TMediaError&) {
        return verdict;  // the source cannot be measured: nothing to compare with
    }
    if (!verdict.NewFailure()) return verdict;

    for (const TDither dither : {TDither::Ordered, TDither::Diffusion, TDither::None}) {
        // The dither already used is never tried again, and once cancel is set each remaining
        // dither is passed over.
        if (dither == made.Dither || (cancel && cancel->load())) continue;
        TEncodeOptions trial = made;
        trial.Dither = dither;
        trial.Output = TrialPath();
        trial.Force = true;
        if (trial.Output.empty()) break;
        bool passes = false;
        try {
            TEncodeHooks hooks;
            hooks.Cancel = cancel;
            TMovieMaker::Make(trial, hooks);
            passes = AllPass(CheckBothRates(trial.Output, trial));
        } catch (const TEncodeError&) {
        }
        // The trial file is removed whether the encode failed, the check failed or the trial
        // passed.
        std::remove(trial.Output.c_str());
        if (passes) {
            verdict.Remedy = dither;
            break;
        }
    }
    return verdict;
}

}  // namespace torvane
