/*
 * Keeps the table of types that data files can name, and uses it to decode, check and describe
 * values. Types are added one by one, in whatever order; links to base types are filled in at the
 * first lookup after that, and field and operation searches then walk those links. DecodeRecord
 * matches an object's members to fields, then CheckLater tests limits at once and queues the
 * types' own checks until references are resolved. Mistakes in data are reported through the
 * context, while mistakes in the registrations themselves stop the program.
 */
#include "platform/registry.h"
#include "platform/log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <fmt/format.h>
#include <map>

namespace platform {

namespace {
std::string Demangled(const char* name) {
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // On failure the raw name is used. The demangled text is allocated with malloc, so it is
  // released with free, which accepts the null of a failed call.
  std::string out = status == 0 ? readable : name;
  std::free(readable);
  return out;
}
}  // namespace

// By name in name order, which is the order all() lists them in.
struct Registry::Tables {
  // Each TypeInfo has its own allocation, so the pointers in byType and in base links stay good as
  // the map grows. The transparent comparison lets a string_view be looked up without making a
  // string.
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName;
  std::map<std::type_index, TypeInfo*> byType;
};

Registry::Registry() : _tables(std::make_unique<Tables>()) {}
Registry::~Registry() = default;

Registry& Registry::Global() {
  // Built on first use, because registrations run during static initialization, when the order
  // between source files is not fixed.
  static Registry registry;
  return registry;
}

TypeInfo& Registry::Add(std::string name, TypeInfo::Kind kind, std::type_index type) {
  // Data files name types, so a second type under one name would silently take the first's
  // place (and leave its lookups dangling): a build fault, stopped before anything runs.
  if (_tables->byName.contains(name)) {
    std::fprintf(stderr, "sling: two types are registered under the name '%s'\n", name.c_str());
    std::abort();
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->kind = kind;
  info->type = type;
  TypeInfo& ref = *info;
  // The new type may be the base an earlier one is waiting for, so the next lookup must link
  // again.
  _linked = false;
  _tables->byType[type] = &ref;
  // Comes last, since it gives away both name and info; ref stays valid because only the pointer
  // moves.
  _tables->byName[std::move(name)] = std::move(info);
  return ref;
}

bool Registry::TryLinkBases() const {
  if (_linked) return true;
  bool linked = true;
  for (auto& [name, info] : _tables->byName) {
    if (!info->baseType) continue;
    auto base = _tables->byType.find(*info->baseType);
    // A base may be registered after the types built on it, so a missing one is no error here. It
    // leaves _linked false, and later lookups try again.
    linked = linked && base != _tables->byType.end();
    if (base != _tables->byType.end()) info->base = base->second;
  }
  _linked = linked;
  return linked;
}

// The strict form, for when registration is complete: a base still missing then is reported by
// name and ends the program.
void Registry::LinkBases() const {
  if (TryLinkBases()) return;
  for (auto& [name, info] : _tables->byName) {
    if (info->baseType && !_tables->byType.contains(*info->baseType)) {
      std::fprintf(stderr, "sling: the type '%s' names a base type '%s' that is not registered\n", name.c_str(),
                   Demangled(info->baseType->name()).c_str());
      std::abort();
    }
  }
}

const TypeInfo* Registry::Find(std::string_view name) const {
  TryLinkBases();
  auto it = _tables->byName.find(name);
  return it == _tables->byName.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::Find(std::type_index type) const {
  TryLinkBases();
  auto it = _tables->byType.find(type);
  return it == _tables->byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
  TryLinkBases();
  std::vector<const TypeInfo*> out;
  for (auto& [name, info] : _tables->byName) out.push_back(info.get());
  return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  // Searches the type itself before its bases, so a derived field hides a base field of the same
  // name.
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == field) return &f;
  return nullptr;
}

// Collects every overload of the name, the type's own before its bases', and leaves the choice to
// the caller.
std::vector<const OperationInfo*> TypeInfo::FindOperations(std::string_view operation) const {
  std::vector<const OperationInfo*> out;
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OperationInfo& op : t->operations)
      if (op.name == operation) out.push_back(&op);
  return out;
}

const TypeInfo* RequireType(std::type_index type, std::string_view cppName, const DataValue& v, DecodeContext& ctx) {
  const TypeInfo* info = Registry::Global().Find(type);
  // The error is already recorded when this returns null, so callers need only give up on the
  // value.
  if (!info) ctx.Error(v, "internal: value type " + Quoted(cppName) + " is not registered");
  return info;
}

std::string RegisteredName(std::type_index type) {
  const TypeInfo* info = Registry::Global().Find(type);
  return info ? info->name : std::string();
}

std::string TypeName(std::type_index type) {
  if (std::string name = RegisteredName(type); !name.empty()) return name;
  std::string name = Demangled(type.name());
  // An unregistered type is shown without its scope: "platform::Vector3" becomes "Vector3".
  const size_t scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

std::string EnumValueText(std::type_index type, int64_t value) {
  if (const TypeInfo* info = Registry::Global().Find(type))
    for (const auto& [name, number] : info->enumValues)
      if (number == value) return StringText(name);
  return "";
}

void detail::RefuseLimit(std::string_view type, std::string_view field) {
  std::fprintf(stderr, "sling: the field '%.*s' of '%.*s' has a limit, but limits are for numbers and vectors\n",
               static_cast<int>(field.size()), field.data(), static_cast<int>(type.size()), type.data());
  std::abort();
}

std::string SuggestName(std::string_view wrong, std::span<const std::string> candidates) {
  // Edit distance, case-insensitive: two edits, or a third of a long name, at most.
  auto distance = [](std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= b.size(); ++j) {
        size_t above = row[j];
        bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                    std::tolower(static_cast<unsigned char>(b[j - 1]));
        // One row serves for the whole table: row[j] still holds the value from above, row[j - 1]
        // is the one to the left, and diagonal was saved before being overwritten. The three stand
        // for dropping, adding and replacing a letter.
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
        diagonal = above;
      }
    }
    return row[b.size()];
  };
  const std::string* best = nullptr;
  // One more than the largest accepted distance, since a match must be strictly below it. A
  // 5-letter name allows 2 edits, a 12-letter one 12 / 3 = 4.
  size_t bestDistance = std::max<size_t>(2, wrong.size() / 3) + 1;
  // The difference in length is the least number of edits possible, so hopeless candidates skip
  // the full comparison. On a tie the earlier candidate stays.
  for (const std::string& c : candidates)
    if (size_t d = std::max(wrong.size(), c.size()) - std::min(wrong.size(), c.size()) >= bestDistance
                       ? bestDistance
                       : distance(wrong, c);
        d < bestDistance) {
      best = &c;
      bestDistance = d;
    }
  return best ? " (did you mean " + Quoted(*best) + "?)" : "";
}

bool DecodeRecord(const TypeInfo& type, void* object, const DataValue& v, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Object, ctx)) return false;
  bool ok = true;
  for (const auto& [name, value] : v.members) {
    const FieldInfo* field = type.FindField(name);
    if (!field) {
      std::vector<std::string> names;
      for (const TypeInfo* t = &type; t; t = t->base)
        for (const FieldInfo& f : t->fields) names.push_back(f.name);
      ctx.Error(value, type.name + " has no field " + Quoted(name) + SuggestName(name, names));
      ok = false;
      // Goes on with the other members, so one pass reports all the mistakes in a record.
      continue;
    }
    FieldScope scope(ctx, name);
    // decode stands first so that an earlier failure does not short-circuit it; the return below
    // puts CheckLater first for the same reason.
    ok = field->decode(object, value, ctx) && ok;
  }
  return CheckLater(type, object, v, ctx) && ok;
}

bool FieldInfo::KeepsLimit(const void* object) const {
  return !limit || std::ranges::all_of(numbers(object), [this](double n) { return limit->Holds(n); });
}

bool CheckLater(const TypeInfo& type, const void* object, const DataValue& v, DecodeContext& ctx) {
  DataCheck limits(ctx, v);
  for (const TypeInfo* t = &type; t; t = t->base) {
    for (const FieldInfo& field : t->fields) {
      if (field.KeepsLimit(object)) continue;
      const std::string limit = field.limit->Describe(), value = field.show(object);
      // Tells a bad value that was written from a bad default that was left in place, as the
      // remedy differs.
      if (v.isObject() && v.Find(field.name))
        limits.Error(field.name, "must be " + limit + ", found " + value);
      else
        limits.Error(field.name, "needs a value " + limit + "; its default, " + value + ", is not");
    }
    for (const auto& check : t->checks)
      ctx.AfterReferences([&check, object, &v, &ctx] {
        DataCheck report(ctx, v);
        check(object, report);
      });
  }
  // Covers the limits only; the queued checks have not run yet and report through ctx.
  return limits.errors() == 0;
}

void DataCheck::Error(std::string_view field, std::string message) {
  ++_errors;
  if (field.empty()) {
    _ctx.Error(_at, std::move(message));
    return;
  }
  // Points at the field's own value where the data has one, otherwise at the whole record.
  const DataValue* written = _at.isObject() ? _at.Find(field) : nullptr;
  FieldScope scope(_ctx, field);
  _ctx.Error(written ? *written : _at, std::move(message));
}

bool Limit::Holds(double value) const {
  // NaN fails each comparison, so it holds no limit, not even one open to infinity on both sides.
  return (lowOpen ? value > low : value >= low) && (highOpen ? value < high : value <= high);
}

std::string Limit::Describe() const {
  bool bounded = low != -std::numeric_limits<double>::infinity(),
       capped = high != std::numeric_limits<double>::infinity();
  // Two closed ends read as a range, such as "in 0.5..2.5". Otherwise each finite end is worded by
  // itself, as in "above 0.5 and at most 2.5", and an infinite end is left out.
  if (bounded && capped && !lowOpen && !highOpen) return fmt::format("in {}..{}", low, high);
  std::string out;
  if (bounded) out = fmt::format("{} {}", lowOpen ? "above" : "at least", low);
  if (bounded && capped) out += " and ";
  if (capped) out += fmt::format("{} {}", highOpen ? "below" : "at most", high);
  return out;
}

namespace {
std::vector<std::pair<std::string, TemplateCheck>>& TemplateChecks() {
  static std::vector<std::pair<std::string, TemplateCheck>> checks;
  return checks;
}
}  // namespace

bool RegisterTemplateCheck(std::string_view folder, TemplateCheck check) {
  TemplateChecks().emplace_back(std::string(folder), std::move(check));
  // The constant result lets a check be registered from the initializer of a static variable.
  return true;
}

void CheckTemplate(std::string_view resourcePath, const GameObject& root, DataCheck& check) {
  for (const auto& [folder, rule] : TemplateChecks())
    if (resourcePath.starts_with(folder)) rule(root, check);
}

bool DecodeEnum(const TypeInfo& type, int64_t& out, const DataValue& v, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::String, ctx)) return false;
  for (const auto& [name, value] : type.enumValues)
    if (name == v.string) {
      out = value;
      return true;
    }
  std::string names;
  for (const auto& [name, value] : type.enumValues) names += (names.empty() ? "" : ", ") + name;
  ctx.Error(v, "unknown " + type.name + " value " + Quoted(v.string) + " (one of: " + names + ")");
  return false;
}

namespace {
// Objects themselves take part in hook wiring: {"target": "/Door", "operation": "SetActive"}.
const bool kGameObjectRegistered = [] {
  TypeInfo& info = Registry::Global().Add("GameObject", TypeInfo::Kind::Object, typeid(GameObject));
  info.targetOn = [](GameObject& o) -> Object* { return &o; };
  TypeBuilder<GameObject> type(info);
  type.Operation("SetActive", [](GameObject& o, bool active) { o.SetActive(active); });
  return true;
}();
}  // namespace

}  // namespace platform
