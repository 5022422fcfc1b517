#pragma once
// A failure that the input or the world caused, as a value: a code for programs, where it
// happened (the file or the address it concerns) and the reason in plain words, taken when it
// happened. Line() is the one line a person reads. Returned inside a TResult (common/Result.h) by
// the operations that can fail this way; exceptions stay for what ends a whole operation
// (common/TorvaneError.h).
//
// The code is a std::error_code: an errno value in std::generic_category() where the system
// refused, a folder's own enumeration (with its own category) otherwise. Plain value type, any
// thread.

#include <string>
#include <system_error>

namespace torvane {

struct TFailure {
    std::error_code Code;
    std::string Where;    // the file or address it concerns; empty when it concerns none
    std::string Reason;   // without Where
    bool Quoted = false;  // Where is a name as a person typed it, shown in single quotes

    // The failure of a system call: the errno value as the code, its text as the reason.
    static TFailure System(int errorNumber, std::string where);

    // "WHERE: REASON" ("'WHERE': REASON" when Quoted); only the reason when Where is empty.
    std::string Line() const;

    bool operator==(const TFailure&) const = default;
};

}  // namespace torvane
