// The reference of the registered types, as `sling docs` writes it into docs/data-format.md.

#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform {

namespace {

// Text in a table cell: a pipe would end the cell early, and in plain text an angle bracket
// would open an HTML tag.
std::string Escaped(std::string_view text, std::string_view special) {
  // Puts a backslash before each character listed in special: with a pipe listed, "a|b" becomes
  // "a\|b".
  std::string out;
  for (char c : text) {
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}
std::string Cell(std::string_view text) { return Escaped(text, "|<"); }
// Inside backticks an angle bracket is already literal, so only the pipe is escaped. Empty text
// gives an empty cell, not a bare pair of backticks.
std::string Code(std::string_view text) { return text.empty() ? "" : "`" + Escaped(text, "|") + "`"; }

// The type whose default value shows this type's fields: itself, or for a base that cannot
// be made alone, the first type built on it that can.
const TypeInfo* DefaultHolder(const TypeInfo& type, const std::vector<const TypeInfo*>& all) {
  // A null result means neither the type nor anything built on it can be made, and the default
  // column then stays blank.
  if (type.withDefault) return &type;
  for (const TypeInfo* other : all)
    if (other->withDefault)
      for (const TypeInfo* base = other->base; base; base = base->base)
        if (base == &type) return other;
  return nullptr;
}

void WriteFields(const TypeInfo& type, const std::vector<const TypeInfo*>& all, std::string& out) {
  std::vector<std::string> rows;
  // Rows are turned into text while the default object is at hand, since it is only lent to this
  // callback.
  auto row = [&type, &rows](const void* object) {
    // Only the type's own fields; inherited ones are listed under the base, which the "Built on"
    // line names.
    for (const FieldInfo& field : type.fields) {
      std::string limit = field.limit ? field.limit->Describe() : "";
      // A default outside its own limit cannot be left as it is, so data must supply the field. A
      // field without a limit passes KeepsLimit, so this text follows a limit's description.
      if (object && !field.KeepsLimit(object)) limit += ", must be given";
      rows.push_back("| " + Code(field.name) + " | " + Code(field.typeName()) + " | " +
                     (object ? Code(field.show(object)) : "") + " | " + Cell(field.units) + " | " + limit + " | " +
                     Cell(field.meaning) + " |\n");
    }
  };
  if (const TypeInfo* holder = DefaultHolder(type, all))
    holder->withDefault(row);
  else
    row(nullptr);
  out += "| field | type | default | units | limit | meaning |\n|---|---|---|---|---|---|\n";
  for (const std::string& r : rows) out += r;
  out += "\n";
}

void WriteOperations(const TypeInfo& type, std::string& out) {
  std::vector<std::string> signatures;
  for (const OperationInfo& op : type.operations) {
    std::vector<std::string> params;
    for (const OperationInfo::Param& param : op.params) params.push_back(param.typeName());
    std::vector<std::string> invokes;
    for (const std::string& hook : op.invokes) invokes.push_back(Code(hook));
    // An operation with two parameters reads as name(first, second), followed by the hooks it
    // invokes, if it has some.
    signatures.push_back(Code(op.name + "(" + Joined(params) + ")") +
                         (invokes.empty() ? "" : " (invokes " + Joined(invokes) + ")"));
  }
  out += "Operations: " + Joined(signatures) + ".\n\n";
}

void WriteType(const TypeInfo& type, const std::vector<const TypeInfo*>& all, std::string& out) {
  out += "#### " + type.name + "\n\n";
  if (type.base) out += "Built on " + Code(type.base->name) + ", with its fields and operations.\n\n";
  if (type.kind == TypeInfo::Kind::Enum) {
    std::vector<std::string> values;
    for (const auto& [name, number] : type.enumValues) values.push_back(Code(name));
    out += "Values: " + Joined(values) + ".\n\n";
    // Enumerations end here, so they never reach the "No fields." line.
    return;
  }
  if (!type.fields.empty()) WriteFields(type, all, out);
  if (!type.operations.empty()) WriteOperations(type, out);
  // A type with a base has already pointed to the fields and operations it inherits, so the remark
  // would mislead there.
  if (type.fields.empty() && type.operations.empty() && !type.base) out += "No fields.\n\n";
}

}  // namespace

std::string Registry::Reference() const {
  // all() also links the bases, which the "Built on" lines and the search for a default both
  // follow. Its name order makes the output the same on each run.
  const std::vector<const TypeInfo*> types = all();
  const std::pair<TypeInfo::Kind, const char*> sections[] = {{TypeInfo::Kind::Component, "Components"},
                                                             {TypeInfo::Kind::Record, "Records"},
                                                             {TypeInfo::Kind::Asset, "Assets"},
                                                             {TypeInfo::Kind::Enum, "Enumerations"},
                                                             {TypeInfo::Kind::Object, "Objects"}};
  std::string out;
  for (const auto& [kind, title] : sections) {
    out += "### " + std::string(title) + "\n\n";
    for (const TypeInfo* type : types)
      if (type->kind == kind) WriteType(*type, types, out);
  }
  return out;
}

}  // namespace platform
