#pragma once
// What the game uses of the C++20 library and the web compiler's library (Emscripten 3.1.6's
// libc++) lacks: std::bit_cast and the range algorithms. Its build includes this before every
// source. Each algorithm is the iterator one over the whole range, calling its predicate as
// std::invoke does.

#include <algorithm>
#include <bit>
#include <functional>
#include <iterator>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace std {  // NOLINT(cert-dcl58-cpp): filling in what a newer library has

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, from);
}

namespace ranges {

template <class Range, class T>
auto find(Range&& range, const T& value) {
  return std::find(std::begin(range), std::end(range), value);
}

template <class Range, class T>
auto count(Range&& range, const T& value) {
  return std::count(std::begin(range), std::end(range), value);
}

template <class Range, class Old, class New>
auto replace(Range&& range, const Old& old, const New& replacement) {
  for (auto& item : range)
    if (item == old) item = replacement;
  return std::end(range);
}

template <class Range, class Predicate>
bool all_of(Range&& range, Predicate predicate) {
  return std::all_of(std::begin(range), std::end(range),
                     [&predicate](auto&& item) { return std::invoke(predicate, item); });
}

template <class Range, class Predicate>
bool any_of(Range&& range, Predicate predicate) {
  return std::any_of(std::begin(range), std::end(range),
                     [&predicate](auto&& item) { return std::invoke(predicate, item); });
}

template <class Range, class Predicate>
bool none_of(Range&& range, Predicate predicate) {
  return !ranges::any_of(std::forward<Range>(range), std::move(predicate));
}

}  // namespace ranges
}  // namespace std
#endif
