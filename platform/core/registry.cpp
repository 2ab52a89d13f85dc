#include "platform/registry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>

namespace platform {

Registry& Registry::Global() {
  static Registry registry;
  return registry;
}

TypeInfo& Registry::Add(std::string name, TypeInfo::Kind kind, std::type_index type) {
  // Data files name types, so a second type under one name would silently take the first's
  // place (and leave its lookups dangling): a build fault, stopped before anything runs.
  if (_byName.contains(name)) {
    std::fprintf(stderr, "sling: two types are registered under the name '%s'\n", name.c_str());
    std::abort();
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->kind = kind;
  info->type = type;
  TypeInfo& ref = *info;
  _byType[type] = &ref;
  _byName[std::move(name)] = std::move(info);
  return ref;
}

const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::Find(std::type_index type) const {
  auto it = _byType.find(type);
  return it == _byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [name, info] : _byName) out.push_back(info.get());
  return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == field) return &f;
  return nullptr;
}

std::vector<const OperationInfo*> TypeInfo::FindOperations(std::string_view operation) const {
  std::vector<const OperationInfo*> out;
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OperationInfo& op : t->operations)
      if (op.name == operation) out.push_back(&op);
  return out;
}

bool ExpectKind(const DataValue& v, DataValue::Kind kind, DecodeContext& ctx) {
  if (v.kind == kind) return true;
  DataValue wanted;
  wanted.kind = kind;
  auto withArticle = [](std::string_view noun) {
    return (noun.front() == 'o' ? "an " : "a ") + std::string(noun);
  };
  ctx.Error(v, "expected " + withArticle(wanted.kindName()) + ", found " + withArticle(v.kindName()));
  return false;
}

const TypeInfo* RequireType(std::type_index type, std::string_view cppName, const DataValue& v,
                            DecodeContext& ctx) {
  const TypeInfo* info = Registry::Global().Find(type);
  if (!info) ctx.Error(v, "internal: value type '" + std::string(cppName) + "' is not registered");
  return info;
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
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
        diagonal = above;
      }
    }
    return row[b.size()];
  };
  const std::string* best = nullptr;
  size_t bestDistance = std::max<size_t>(2, wrong.size() / 3) + 1;
  for (const std::string& c : candidates)
    if (size_t d = distance(wrong, c); d < bestDistance) {
      best = &c;
      bestDistance = d;
    }
  return best ? " (did you mean '" + *best + "'?)" : "";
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
      ctx.Error(value, type.name + " has no field '" + name + "'" + SuggestName(name, names));
      ok = false;
      continue;
    }
    FieldScope scope(ctx, name);
    ok = field->decode(object, value, ctx) && ok;
  }
  return ok;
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
  ctx.Error(v, "unknown " + type.name + " value '" + v.string + "' (one of: " + names + ")");
  return false;
}

bool Codec<bool>::Decode(const DataValue& v, bool& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Bool, ctx)) return false;
  out = v.boolean;
  return true;
}

bool Codec<int>::Decode(const DataValue& v, int& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Number, ctx)) return false;
  if (v.number != std::floor(v.number) || v.number < std::numeric_limits<int>::min() ||
      v.number > std::numeric_limits<int>::max()) {
    ctx.Error(v, "expected a whole number, found " + std::to_string(v.number));
    return false;
  }
  out = static_cast<int>(v.number);
  return true;
}

bool Codec<float>::Decode(const DataValue& v, float& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Number, ctx)) return false;
  // Beyond the float range the value would become infinite.
  if (std::fabs(v.number) > std::numeric_limits<float>::max()) {
    ctx.Error(v, fmt::format("{} is too large for this field", v.number));
    return false;
  }
  out = static_cast<float>(v.number);
  return true;
}

bool Codec<double>::Decode(const DataValue& v, double& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Number, ctx)) return false;
  out = v.number;
  return true;
}

bool Codec<std::string>::Decode(const DataValue& v, std::string& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::String, ctx)) return false;
  out = v.string;
  return true;
}

namespace {

bool DecodeFloats(const DataValue& v, float* out, size_t minCount, size_t maxCount, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Array, ctx)) return false;
  if (v.items.size() < minCount || v.items.size() > maxCount) {
    ctx.Error(v, "expected " + std::to_string(minCount) +
                     (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers, found " +
                     std::to_string(v.items.size()));
    return false;
  }
  for (size_t i = 0; i < v.items.size(); ++i)
    if (!Codec<float>::Decode(v.items[i], out[i], ctx)) return false;
  return true;
}

}  // namespace

bool Codec<Vector2>::Decode(const DataValue& v, Vector2& out, DecodeContext& ctx) {
  float f[2];
  if (!DecodeFloats(v, f, 2, 2, ctx)) return false;
  out = {f[0], f[1]};
  return true;
}

bool Codec<Vector3>::Decode(const DataValue& v, Vector3& out, DecodeContext& ctx) {
  float f[3];
  if (!DecodeFloats(v, f, 3, 3, ctx)) return false;
  out = {f[0], f[1], f[2]};
  return true;
}

bool Codec<Quaternion>::Decode(const DataValue& v, Quaternion& out, DecodeContext& ctx) {
  float f[3];
  if (!DecodeFloats(v, f, 3, 3, ctx)) return false;
  out = Quaternion::Euler(f[0], f[1], f[2]);
  return true;
}

bool Codec<Color>::Decode(const DataValue& v, Color& out, DecodeContext& ctx) {
  if (v.isString()) {
    const std::string& s = v.string;
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float channel[4] = {0, 0, 0, 1};
      bool ok = true;
      for (size_t i = 0; ok && i * 2 + 1 < s.size(); ++i) {
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(s.data() + 1 + i * 2, s.data() + 3 + i * 2, value, 16);
        ok = ec == std::errc() && ptr == s.data() + 3 + i * 2;
        channel[i] = static_cast<float>(value) / 255.0f;
      }
      if (ok) {
        out = {channel[0], channel[1], channel[2], channel[3]};
        return true;
      }
    }
    ctx.Error(v, "expected a colour as \"#RRGGBB\" or \"#RRGGBBAA\", found '" + s + "'");
    return false;
  }
  float f[4] = {0, 0, 0, 1};
  if (!DecodeFloats(v, f, 3, 4, ctx)) return false;
  out = {f[0], f[1], f[2], f[3]};
  return true;
}

bool Codec<std::shared_ptr<const Template>>::Decode(const DataValue& v, std::shared_ptr<const Template>& out,
                                                  DecodeContext& ctx) {
  out.reset();
  if (v.isNull()) return true;
  if (!ExpectKind(v, DataValue::Kind::String, ctx)) return false;
  out = ctx.LoadTemplate(v);
  return out != nullptr;
}

bool detail::BindHookEntry(
    const DataValue& entry, std::span<const std::type_index> hookArgs, DecodeContext& ctx,
    std::function<void(Ref<Object>, std::function<void(Object&, std::span<std::any>)>)> add) {
  if (!ExpectKind(entry, DataValue::Kind::Object, ctx)) return false;
  const DataValue* target = nullptr;
  const DataValue* operation = nullptr;
  const DataValue* argument = nullptr;
  for (const auto& [key, value] : entry.members) {
    if (key == "target")
      target = &value;
    else if (key == "operation")
      operation = &value;
    else if (key == "argument")
      argument = &value;
    else {
      ctx.Error(value, "unknown key '" + key + "' in a hook entry (target, operation, argument)");
      return false;
    }
  }
  if (!target || !operation) {
    ctx.Error(entry, "a hook entry needs a target and an operation");
    return false;
  }
  if (!ExpectKind(*target, DataValue::Kind::String, ctx) ||
      !ExpectKind(*operation, DataValue::Kind::String, ctx))
    return false;

  std::string_view name = operation->string;
  size_t dot = name.rfind('.');
  std::string_view typeName = dot == std::string_view::npos ? "GameObject" : name.substr(0, dot);
  std::string_view opName = dot == std::string_view::npos ? name : name.substr(dot + 1);
  const TypeInfo* type = Registry::Global().Find(typeName);
  if (!type || !type->targetOn) {
    std::vector<std::string> names;
    for (const TypeInfo* t : Registry::Global().all())
      if (t->targetOn) names.push_back(t->name);
    ctx.Error(*operation, "unknown component type '" + std::string(typeName) + "'" + SuggestName(typeName, names));
    return false;
  }
  auto candidates = type->FindOperations(opName);
  if (candidates.empty()) {
    std::vector<std::string> names;
    for (const TypeInfo* t = type; t; t = t->base)
      for (const OperationInfo& op : t->operations) names.push_back(op.name);
    ctx.Error(*operation, type->name + " has no operation '" + std::string(opName) + "'" + SuggestName(opName, names));
    return false;
  }

  std::function<void(Object&, std::span<std::any>)> call;
  if (argument) {
    const OperationInfo* chosen = nullptr;
    for (const OperationInfo* op : candidates)
      if (op->params.size() == 1 && op->params[0].accepts(*argument)) chosen = chosen ? chosen : op;
    if (!chosen) {
      ctx.Error(*argument, type->name + "." + std::string(opName) + " takes no " +
                               std::string(argument->kindName()) + " argument");
      return false;
    }
    // A reference argument is resolved later, in place, before the target (resolution runs
    // in order): the vector is moved, never copied, until then. Held by value, the argument
    // is copied with the hook, so a template's copy points into the copy.
    std::vector<std::any> args(1, chosen->params[0].make());
    if (!chosen->params[0].decode(*argument, args[0], ctx)) return false;
    call = [chosen, args = std::move(args)](Object& self, std::span<std::any>) mutable {
      chosen->invoke(self, args);
    };
  } else {
    const OperationInfo* chosen = nullptr;
    for (const OperationInfo* op : candidates) {
      bool matches = op->params.size() == hookArgs.size();
      for (size_t i = 0; matches && i < hookArgs.size(); ++i) matches = op->params[i].type == hookArgs[i];
      if (matches && !chosen) chosen = op;
    }
    if (!chosen)
      for (const OperationInfo* op : candidates)
        if (op->params.empty() && !chosen) chosen = op;
    if (!chosen) {
      ctx.Error(*operation, type->name + "." + std::string(opName) +
                                " needs an argument that this hook does not give");
      return false;
    }
    if (chosen->params.empty())
      call = [chosen](Object& self, std::span<std::any>) { chosen->invoke(self, {}); };
    else
      call = [chosen](Object& self, std::span<std::any> args) { chosen->invoke(self, args); };
  }

  ctx.ResolveObject(*target, [type, call = std::move(call), operation, &ctx, add](GameObject& object) {
    Object* self = type->targetOn(object);
    if (!self) {
      ctx.Error(*operation, "object '" + object.path() + "' has no " + type->name);
      return;
    }
    add(Ref<Object>(self), call);
  });
  return true;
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
