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

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<DataValue> items;                             // Array
  std::vector<std::pair<std::string, DataValue>> members;  // Object, in file order
  int line = 0;                                             // 1-based; 0 when made in code

  static DataValue Bool(bool b, int line = 0);
  static DataValue Number(double n, int line = 0);
  static DataValue String(std::string s, int line = 0);
  static DataValue Array(std::vector<DataValue> items, int line = 0);
  static DataValue Object(std::vector<std::pair<std::string, DataValue>> members, int line = 0);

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

}  // namespace platform
