// JSON with comments into DataValue, keeping the line of every value. nlohmann's tree has no
// positions, so its event interface builds ours, over an input that counts lines.

#include <cmath>
#include <iterator>
#include <optional>
#include <nlohmann/json.hpp>

#include "platform/data.h"
#include "platform/log.h"

namespace platform {

namespace {

constexpr int kMaxDepth = 64;
constexpr int kNumberOverflow = 406;  // the parser's error id for a number beyond the double range
constexpr size_t kMaxOverflows = 64;  // numbers beyond range mended before the file is given up

struct LineCounter {
  int line = 1;
  int lineBefore = 1;  // line before the last character read
  size_t offset = 0;   // characters read
};

// A number beyond the double range, stood in for by a string of the same length so that the
// parse goes on and the loader can report it with its object and field.
struct Overflow {
  size_t end;  // offset just past the number
  std::string text;
};

// A character iterator that counts the lines it passes over; the parser reads through it.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, LineCounter* counter) : _at(at), _counter(counter) {}
  reference operator*() const { return *_at; }
  CountingIterator& operator++() {
    _counter->lineBefore = _counter->line;
    if (*_at == '\n') ++_counter->line;
    ++_at;
    ++_counter->offset;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a._at == b._at; }

 private:
  const char* _at;
  LineCounter* _counter;
};

class Builder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  Builder(const LineCounter& counter, std::string_view text, const std::vector<Overflow>& overflows)
      : _counter(counter), _text(text), _overflows(overflows) {}

  bool null() override { return Put(DataValue{}, _counter.line); }
  bool boolean(bool b) override { return Put(DataValue::Bool(b), _counter.line); }
  // A number is known to end only after one more character, which may be a line break.
  bool number_integer(number_integer_t n) override {
    return Put(DataValue::Number(static_cast<double>(n)), _counter.lineBefore);
  }
  bool number_unsigned(number_unsigned_t n) override {
    return Put(DataValue::Number(static_cast<double>(n)), _counter.lineBefore);
  }
  bool number_float(number_float_t n, const string_t&) override {
    return Put(DataValue::Number(n), _counter.lineBefore);
  }
  bool string(string_t& s) override {
    for (const Overflow& o : _overflows)
      if (o.end == _counter.offset) {
        DataValue big = DataValue::Number(o.text.starts_with('-') ? -HUGE_VAL : HUGE_VAL);
        big.string = o.text;
        return Put(std::move(big), _counter.line);
      }
    return Put(DataValue::String(std::move(s)), _counter.line);
  }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return Open(DataValue::Object({}, _counter.line)); }
  bool key(string_t& k) override {
    for (const auto& [name, value] : _stack.back().members)
      if (name == k) return Fail(_counter.line, "duplicate key " + Quoted(k));
    _key = std::move(k);
    _keyLine = _counter.line;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(DataValue::Array({}, _counter.line)); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t position, const std::string& token, const nlohmann::json::exception& ex) override {
    if (ex.id == kNumberOverflow && token.size() >= 2 && position >= token.size()) {
      _overflow = Overflow{position, token};
      return false;
    }
    // The library's message reads "[json.exception...] parse error at line L, column C: why".
    std::string why = ex.what();
    if (size_t colon = why.find(": "); colon != std::string::npos) why = why.substr(colon + 2);
    int line = 1;
    for (size_t i = 0; i < position && i < _text.size(); ++i)
      if (_text[i] == '\n') ++line;
    // The position is one past the offending character; a line break there belongs before.
    if (position > 0 && position <= _text.size() && _text[position - 1] == '\n') --line;
    return Fail(line, why);
  }

  /// The number beyond range that stopped the parse, if that is what stopped it.
  const std::optional<Overflow>& overflow() const { return _overflow; }
  bool failed() const { return _failed; }
  int errorLine() const { return _errorLine; }
  const std::string& error() const { return _error; }
  DataValue Take() { return std::move(_result); }

 private:
  bool Fail(int line, std::string message) {
    if (!_failed) {
      _failed = true;
      _errorLine = line;
      _error = std::move(message);
    }
    return false;
  }
  bool Put(DataValue v, int line) {
    v.line = line;
    if (_stack.empty()) {
      _result = std::move(v);
    } else if (_stack.back().isArray()) {
      _stack.back().items.push_back(std::move(v));
    } else {
      _stack.back().members.emplace_back(std::move(_key), std::move(v));
    }
    return true;
  }
  bool Open(DataValue v) {
    if (static_cast<int>(_stack.size()) >= kMaxDepth)
      return Fail(_counter.line, "values nested deeper than " + std::to_string(kMaxDepth) + " levels");
    if (!_stack.empty() && _stack.back().isObject()) _openKeys.push_back({std::move(_key), _keyLine});
    _stack.push_back(std::move(v));
    return true;
  }
  bool Close() {
    DataValue done = std::move(_stack.back());
    _stack.pop_back();
    int line = done.line;
    if (!_stack.empty() && _stack.back().isObject()) {
      _key = std::move(_openKeys.back().first);
      _openKeys.pop_back();
    }
    return Put(std::move(done), line);
  }

  const LineCounter& _counter;
  std::string_view _text;
  const std::vector<Overflow>& _overflows;
  std::optional<Overflow> _overflow;
  std::vector<DataValue> _stack;
  std::vector<std::pair<std::string, int>> _openKeys;
  std::string _key;
  int _keyLine = 0;
  DataValue _result;
  bool _failed = false;
  int _errorLine = 0;
  std::string _error;
};

}  // namespace

std::optional<DataValue> ParseData(std::string_view text, std::string_view file, std::vector<DataError>& errors) {
  std::vector<Overflow> overflows;
  std::string patched;
  for (;;) {
    std::string_view source = overflows.empty() ? text : std::string_view(patched);
    LineCounter counter;
    Builder builder(counter, source, overflows);
    CountingIterator first(source.data(), &counter), last(source.data() + source.size(), &counter);
    bool ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                        /*strict=*/true, /*ignore_comments=*/true);
    if (const auto& overflow = builder.overflow(); overflow && overflows.size() < kMaxOverflows) {
      if (overflows.empty()) patched = std::string(text);
      // "1e999" becomes "\"\x7f\x7f\x7f\"": a string of the same length, lines and offsets kept.
      patched.replace(overflow->end - overflow->text.size(), overflow->text.size(),
                      "\"" + std::string(overflow->text.size() - 2, '\x7f') + "\"");
      overflows.push_back(*overflow);
      continue;
    }
    if (ok && !builder.failed()) return builder.Take();
    if (const auto& overflow = builder.overflow()) {
      errors.push_back({std::string(file), counter.line, "", "",
                        "too many numbers beyond range, the last " + Quoted(overflow->text)});
      return std::nullopt;
    }
    errors.push_back({std::string(file), builder.failed() ? builder.errorLine() : counter.line, "", "",
                      builder.failed() ? builder.error() : "malformed data"});
    return std::nullopt;
  }
}

}  // namespace platform
