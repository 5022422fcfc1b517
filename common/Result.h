#pragma once
// The outcome of an operation that can fail through its input or the world: its value, or a
// TFailure (common/Failure.h) saying why. TResult<void> carries no value: default-constructed it
// is a success. Tested with Ok() or in a condition; the value is taken with * or ->, the failure
// with Failure(). Taking the one that is not there throws std::bad_variant_access (a program
// fault, never silently a default). Plain value type, any thread.

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/Failure.h"

namespace torvane {

template <class T>
class [[nodiscard]] TResult {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, TFailure>, "a failure is no value");

  public:
    TResult(const T& value) : State_(std::in_place_index<0>, value) {}
    TResult(T&& value) : State_(std::in_place_index<0>, std::move(value)) {}
    TResult(TFailure failure) : State_(std::in_place_index<1>, std::move(failure)) {}

    bool Ok() const { return State_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    const T& operator*() const& { return std::get<0>(State_); }
    T& operator*() & { return std::get<0>(State_); }
    T&& operator*() && { return std::get<0>(std::move(State_)); }
    const T* operator->() const { return &std::get<0>(State_); }
    T* operator->() { return &std::get<0>(State_); }

    const TFailure& Failure() const { return std::get<1>(State_); }

    bool operator==(const TResult&) const = default;

  private:
    std::variant<T, TFailure> State_;
};

template <>
class [[nodiscard]] TResult<void> {
  public:
    TResult() = default;  // success
    TResult(TFailure failure) : Failure_(std::move(failure)) {}

    bool Ok() const { return !Failure_; }
    explicit operator bool() const { return Ok(); }

    const TFailure& Failure() const {
        if (!Failure_) throw std::bad_variant_access();
        return *Failure_;
    }

    bool operator==(const TResult&) const = default;

  private:
    std::optional<TFailure> Failure_;
};

}  // namespace torvane
