#pragma once
// The result of opening a movie: success, or the decoder's error as a value, in the manner of
// C++23's std::expected<void, TDecodeError>. True on success. Plain value type.

#include <optional>
#include <utility>

#include "decoders/DecodeError.h"

namespace torvane {

class [[nodiscard]] TDecodeResult {
  public:
    TDecodeResult() = default;
    // A failure (implicit, as std::unexpected converts to std::expected).
    TDecodeResult(TDecodeError error) : Error_(std::move(error)) {}

    bool Ok() const { return !Error_; }
    explicit operator bool() const { return Ok(); }
    // The error; only after a failure.
    const TDecodeError& Error() const { return *Error_; }

  private:
    std::optional<TDecodeError> Error_;
};

}  // namespace torvane
