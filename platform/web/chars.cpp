/*
 * Reads a float or double from a character range and reports the outcome as a
 * std::from_chars_result, and formats a float as text. Both readers share one template and differ
 * only in the C library call they pass in. It screens the text, parses it, then turns the end
 * pointer and errno into the result; value is written only on success.
 */
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "platform/chars.h"

namespace platform {

namespace {

// strtof or strtod over a terminated copy, refusing what std::from_chars refuses: leading
// space or plus sign, and hexadecimal digits (not part of its general format).
template <class T, class Parse>
std::from_chars_result ReadFloating(const char* first, const char* last, T& value, Parse parse) {
  // The C parsers stop at a terminator, which a bare range need not have.
  const std::string text(first, last);
  const size_t digits = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (text.size() == digits || std::isspace(static_cast<unsigned char>(text[digits])) || text[digits] == '+' ||
      text.compare(digits, 2, "0x") == 0 || text.compare(digits, 2, "0X") == 0)
    return {first, std::errc::invalid_argument};
  char* end = nullptr;
  // A successful parse does not reset errno, so an earlier ERANGE would be mistaken for this
  // one's.
  errno = 0;
  T read = parse(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  // ERANGE may also accompany a tiny but nonzero result, which is accepted; only infinity or zero
  // counts as out of range.
  if (errno == ERANGE && (std::isinf(read) || read == 0)) return {ptr, std::errc::result_out_of_range};
  value = read;
  return {ptr, std::errc()};
}

}  // namespace

std::from_chars_result FromFloatingChars(const char* first, const char* last, float& value) {
  return ReadFloating(first, last, value, [](const char* s, char** end) { return std::strtof(s, end); });
}

std::from_chars_result FromFloatingChars(const char* first, const char* last, double& value) {
  return ReadFloating(first, last, value, [](const char* s, char** end) { return std::strtod(s, end); });
}

std::string ShortestDecimal(float value) { return fmt::format("{}", value); }

}  // namespace platform
