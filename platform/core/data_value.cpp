/*
 * Builds data values of each kind through one shared helper, and offers key lookup and the kind
 * names used in error messages.
 */
#include "platform/data_value.h"

#include <utility>

namespace platform {

namespace {

// A value of `kind` whose content is in `field`.
template <class T>
DataValue Holding(DataValue::Kind kind, T DataValue::*field, T content, int line) {
  DataValue v;
  v.kind = kind;
  // The member pointer picks the one field that belongs to the kind; the others keep their
  // defaults.
  v.*field = std::move(content);
  v.line = line;
  return v;
}

}  // namespace

DataValue DataValue::Bool(bool b, int line) { return Holding(Kind::Bool, &DataValue::boolean, b, line); }

DataValue DataValue::Number(double n, int line) { return Holding(Kind::Number, &DataValue::number, n, line); }

DataValue DataValue::String(std::string s, int line) {
  return Holding(Kind::String, &DataValue::string, std::move(s), line);
}

DataValue DataValue::Array(std::vector<DataValue> items, int line) {
  return Holding(Kind::Array, &DataValue::items, std::move(items), line);
}

DataValue DataValue::Object(std::vector<Member> members, int line) {
  return Holding(Kind::Object, &DataValue::members, std::move(members), line);
}

// Searches in stored order, so the first of two equal keys wins. The pointer refers into this
// value's members and lasts only while they stay unchanged. A missing key gives null.
const DataValue* DataValue::Find(std::string_view key) const {
  for (const auto& [name, value] : members)
    if (name == key) return &value;
  return nullptr;
}

std::string_view DataValue::kindName() const {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return "boolean";
    case Kind::Number: return "number";
    case Kind::String: return "string";
    case Kind::Array: return "list";
    case Kind::Object: return "object";
  }
  // Reached only if kind holds something outside the enum.
  return "value";
}

}  // namespace platform
