#pragma once
// What C++20 gives the desktop build and the browser build's older standard library (Emscripten's
// libc++ 13) lacks: coroutine types in std, std::bit_cast, and floating-point std::to_chars. The
// code uses these names; each forwards to std where std has it.
#include <charconv>
#include <cstring>
#include <type_traits>
#include <version>

#if __has_include(<coroutine>)
#include <coroutine>
#define FINGERFIRE_COROUTINE_NAMESPACE std
#else
#include <experimental/coroutine>
#define FINGERFIRE_COROUTINE_NAMESPACE std::experimental
#endif

namespace engine {

template <class Promise = void>
using CoroutineHandle = FINGERFIRE_COROUTINE_NAMESPACE::coroutine_handle<Promise>;
using SuspendAlways = FINGERFIRE_COROUTINE_NAMESPACE::suspend_always;
using SuspendNever = FINGERFIRE_COROUTINE_NAMESPACE::suspend_never;

/// std::bit_cast: the bits of `from` read as a To of the same size.
template <class To, class From>
To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
#endif
}

namespace detail {
/// Floating-point std::to_chars from printf and strtod: the same text for every value (the
/// shortest that reads back to the same value; fixed, scientific or general as asked, or the
/// shorter of fixed and scientific without a format). Its own function so that the desktop tests
/// hold it to std::to_chars.
std::to_chars_result FloatToChars(char* first, char* last, double value, bool isFloat,
                                  const std::chars_format* format);
}  // namespace detail

/// std::to_chars for float and double, shortest round trip.
template <class T>
std::to_chars_result ToChars(char* first, char* last, T value) {
  static_assert(std::is_floating_point_v<T> && !std::is_same_v<T, long double>);
#if defined(__cpp_lib_to_chars)
  return std::to_chars(first, last, value);
#else
  return detail::FloatToChars(first, last, value, std::is_same_v<T, float>, nullptr);
#endif
}

template <class T>
std::to_chars_result ToChars(char* first, char* last, T value, std::chars_format format) {
  static_assert(std::is_floating_point_v<T> && !std::is_same_v<T, long double>);
#if defined(__cpp_lib_to_chars)
  return std::to_chars(first, last, value, format);
#else
  return detail::FloatToChars(first, last, value, std::is_same_v<T, float>, &format);
#endif
}

}  // namespace engine
