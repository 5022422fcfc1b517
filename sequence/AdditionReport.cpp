/*
 * Explains a name that added nothing by testing causes in a fixed order and returning the first
 * that holds, so a wrong extension is reported before any file problem.
 */
#include "sequence/AdditionReport.h"

#include "common/MovieKind.h"
#include "platform/FileProblem.h"
#include "platform/PathParts.h"
#include "sequence/NameKind.h"

namespace torvane {

std::string NothingAddedReason(const std::string& name) {
    const uint8_t kind = KindOfName(name);
    if (kind == rkNone) return "It is not a movie or list file (.img, .avi, .lst, .txt).";
    if (FileNamePart(name).find_first_of("*?") != std::string_view::npos)
        return kind == rkList ? "No list file matches it." : "No movie matches it.";
    if (std::string problem = FileProblem(name); !problem.empty()) return problem;
    // Reached only when FileProblem gave no text, so its text is reported before the hidden-name
    // reason for a name starting with a dot.
    if (FileNamePart(name).starts_with('.')) return "Hidden files are passed over.";
    if (kind == rkList) return "The list names no movie that was found.";
    return "It could not be added.";
}

}  // namespace torvane
