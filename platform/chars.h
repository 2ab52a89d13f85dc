#pragma once
// Numbers to and from text as <charconv> writes and reads them. The web compiler's library
// (Emscripten 3.1.6) has <charconv> for whole numbers only; there floating-point ones go
// through the C library instead, with the same results for what the game reads and writes.

#include <charconv>
#include <string>
#include <type_traits>

namespace platform {

/// std::from_chars: the number at the start of [first, last), in the general format.
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value);

/// The shortest text that reads back as value, as std::to_chars writes it (on the web, fmt's
/// shortest form, which may pick the other of the fixed and exponent forms at the ends of the
/// range).
std::string ShortestDecimal(float value);

#ifndef __EMSCRIPTEN__
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
  return std::from_chars(first, last, value);
}

inline std::string ShortestDecimal(float value) {
  char digits[32];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}
#else
std::from_chars_result FromFloatingChars(const char* first, const char* last, float& value);
std::from_chars_result FromFloatingChars(const char* first, const char* last, double& value);

template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
  if constexpr (std::is_floating_point_v<T>)
    return FromFloatingChars(first, last, value);
  else
    return std::from_chars(first, last, value);
}
#endif

}  // namespace platform
