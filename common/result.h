#pragma once

#include <utility>
#include <variant>

#include "common/error.h"

namespace tessark {

// A value, or the Error that kept it from being made. The value is reached only after asking
// ok(): reaching the missing side is a bug, and std::get's exception says so at once.
template <typename T>
class [[nodiscard]] Result {
public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }
  Error&& takeError() && { return std::get<1>(std::move(state_)); }

private:
  std::variant<T, Error> state_;
};

}  // namespace tessark
