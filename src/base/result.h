/*
 * Carries success or failure in a variant, with the value in slot 0 and the error in slot 1. err()
 * wraps an error without knowing the value type, and the wrapper converts to a Result when it is
 * returned.
 */
#pragma once
// Failures are values: a Result holds either the value or the error.
#include <string>
#include <utility>
#include <variant>

template <class E>
struct Err {
  E error;
};

template <class E>
Err<std::decay_t<E>> err(E&& e) {
  return Err<std::decay_t<E>>{std::forward<E>(e)};
}
// Makes a string literal a std::string error, where the template would keep a bare pointer.
inline Err<std::string> err(const char* e) { return Err<std::string>{e}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  // The slot is chosen by index because T and E may be the same type, as in Result<std::string>.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
  Result(Err<F> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Test ok() first: reading the slot that is not held throws std::bad_variant_access.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  // The reference points into the Result, so it must not outlive a temporary one.
  T&& value() && { return std::get<0>(std::move(v_)); }
  const E& error() const { return std::get<1>(v_); }
  E& error() { return std::get<1>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, E> v_;
};

struct Ok {};
// A Result that carries no value.
template <class E = std::string>
using Status = Result<Ok, E>;
inline Ok ok() { return Ok{}; }
