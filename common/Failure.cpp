/*
 * Builds failures from errno values and formats them as one line, with Where quoted when Quoted is
 * set and left out when empty.
 */
#include "common/Failure.h"

#include <cstring>

namespace torvane {

TFailure TFailure::System(int errorNumber, std::string where) {
    return {std::error_code(errorNumber, std::generic_category()), std::move(where),
            std::strerror(errorNumber)};
}

std::string TFailure::Line() const {
    if (Where.empty()) return Reason;
    return (Quoted ? "'" + Where + "'" : Where) + ": " + Reason;
}

}  // namespace torvane
