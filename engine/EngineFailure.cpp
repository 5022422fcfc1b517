/*
 * Turns an engine failure into words. OfMovie picks BadMovie or CannotOpen by whether the named
 * file exists as a readable regular file. FailureText builds the title, text and code detail that
 * a box shows. FailureLine reuses that title, with its first letter lowercased, as one line of a
 * tool's output. The ReaderStopped and NoTimer kinds carry no file and take their wording from the
 * string table.
 */
#include "engine/EngineFailure.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileProblem.h"
#include "resources/StringTable.h"

namespace torvane {
namespace {

// True only for a non-empty name that stat finds as a regular file and that access allows to be
// read; a directory or a dangling link therefore counts as not readable.
bool IsReadableFile(const std::string& name) {
    struct stat status {};
    return !name.empty() && stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(name.c_str(), R_OK) == 0;
}

// Only rkAVI gets the AVI title; every other kind, rkIMG included, gets the string table's IMG
// title.
const char* BadMovieTitle(uint8_t movieKind) {
    return movieKind == rkAVI ? "Bad AVI file" : strings::BadImgFile;
}

}  // namespace

TEngineFailure TEngineFailure::OfMovie(const TDecodeError& error, uint8_t movieKind,
                                       bool duringShow) {
    TEngineFailure failure;
    // The decoder's error is not consulted here: a file that can be read but fails to decode is
    // BadMovie, and one the file system refuses is CannotOpen.
    failure.Kind = IsReadableFile(error.File) ? TKind::BadMovie : TKind::CannotOpen;
    failure.MovieKind = movieKind;
    failure.Error = error;
    failure.DuringShow = duringShow;
    return failure;
}

TFailureText FailureText(const TEngineFailure& failure) {
    const TDecodeError& error = failure.Error;
    // A zero code means none, and the detail stays empty.
    const std::string code = error.Code != 0 ? "Error " + ErrorCaption(error.Code) : "";
    switch (failure.Kind) {
        case TEngineFailure::TKind::BadMovie:
            return {BadMovieTitle(failure.MovieKind),
                    "Cannot play " + FullFileName(error.File) + ".\n" + error.Reason, code};
        case TEngineFailure::TKind::CannotOpen:
            return {"Cannot open movie",
                    "Cannot open " + FullFileName(error.File) + ".\n" + error.Reason, code};
        case TEngineFailure::TKind::ReaderStopped:
            return {"Playback stopped", strings::ReaderStopped + error.Reason, {}};
        case TEngineFailure::TKind::NoTimer:
            // Only the timer failure is flagged as a warning; the other kinds are errors.
            return {"Cannot start the timer", strings::NoMoreTimers, {}, true};
    }
    // Reached only for a Kind outside the enum's four values.
    return {};
}

std::string FailureLine(const TEngineFailure& failure) {
    const TDecodeError& error = failure.Error;
    switch (failure.Kind) {
        case TEngineFailure::TKind::BadMovie:
        case TEngineFailure::TKind::CannotOpen: {
            std::string title = FailureText(failure).Title;
            // Shifts a capital A to Z to its lowercase letter: "Bad AVI file" becomes "bad AVI
            // file" and "Cannot open movie" becomes "cannot open movie".
            title[0] = static_cast<char>(title[0] - 'A' + 'a');
            std::string line = title + ": " + error.File + ": " + error.Reason;
            // Here the file is the name as given rather than FullFileName, and the code goes in
            // parentheses at the end.
            return error.Code != 0 ? line + " (" + ErrorCaption(error.Code) + ")" : line;
        }
        case TEngineFailure::TKind::ReaderStopped:
            return strings::ReaderStopped + error.Reason;
        case TEngineFailure::TKind::NoTimer:
            return strings::NoMoreTimers;
    }
    return {};
}

}  // namespace torvane
