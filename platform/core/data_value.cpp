#include "platform/data_value.h"

namespace platform {

DataValue DataValue::Bool(bool b, int line) {
  DataValue v;
  v.kind = Kind::Bool;
  v.boolean = b;
  v.line = line;
  return v;
}

DataValue DataValue::Number(double n, int line) {
  DataValue v;
  v.kind = Kind::Number;
  v.number = n;
  v.line = line;
  return v;
}

DataValue DataValue::String(std::string s, int line) {
  DataValue v;
  v.kind = Kind::String;
  v.string = std::move(s);
  v.line = line;
  return v;
}

DataValue DataValue::Array(std::vector<DataValue> items, int line) {
  DataValue v;
  v.kind = Kind::Array;
  v.items = std::move(items);
  v.line = line;
  return v;
}

DataValue DataValue::Object(std::vector<Member> members, int line) {
  DataValue v;
  v.kind = Kind::Object;
  v.members = std::move(members);
  v.line = line;
  return v;
}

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
  return "value";
}

}  // namespace platform
