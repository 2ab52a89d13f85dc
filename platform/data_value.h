#pragma once
// A value read from a data file, with the line it came from, so that every error can say
// where it is.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct DataValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  /// A key and its value; a pair would need DataValue complete here.
  struct Member;

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<DataValue> items;  // Array
  std::vector<Member> members;   // Object, in file order
  int line = 0;                  // 1-based; 0 when made in code

  static DataValue Bool(bool b, int line = 0);
  static DataValue Number(double n, int line = 0);
  static DataValue String(std::string s, int line = 0);
  static DataValue Array(std::vector<DataValue> items, int line = 0);
  static DataValue Object(std::vector<Member> members, int line = 0);

  bool isNull() const { return kind == Kind::Null; }
  bool isNumber() const { return kind == Kind::Number; }
  bool isString() const { return kind == Kind::String; }
  bool isArray() const { return kind == Kind::Array; }
  bool isObject() const { return kind == Kind::Object; }
  /// Member by key, or null; objects only.
  const DataValue* Find(std::string_view key) const;
  /// "number", "string", ... for messages.
  std::string_view kindName() const;
};

struct DataValue::Member {
  Member(std::string key, DataValue value) : first(std::move(key)), second(std::move(value)) {}
  std::string first;
  DataValue second;
};

}  // namespace platform
