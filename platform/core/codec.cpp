/*
 * Turns parsed data values into typed fields and writes such fields back as text. A Decode checks
 * the value's kind first, reports what is wrong through the DecodeContext and returns false, so
 * callers need only pass the result on. Vectors, rotations and colours share DecodeFloats, and the
 * Show functions write forms that the matching Decode reads. Hook entries are bound in two stages:
 * BindHookEntry picks the operation from the registry at once, then leaves the target object to
 * the context's resolution. HookLoop walks the resulting wiring to find a hook that leads back to
 * itself.
 */
#include "platform/codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <limits>

#include "platform/registry.h"
#include "platform/log.h"

namespace platform {

// Reports the mismatch itself, so a caller returns false without adding a second message. The
// blank DataValue exists to borrow kindName for the wanted kind, which keeps both nouns in the
// message in the same wording.
bool ExpectKind(const DataValue& v, DataValue::Kind kind, DecodeContext& ctx) {
  if (v.kind == kind) return true;
  DataValue wanted;
  wanted.kind = kind;
  auto withArticle = [](std::string_view noun) { return (noun.front() == 'o' ? "an " : "a ") + std::string(noun); };
  ctx.Error(v, "expected " + withArticle(wanted.kindName()) + ", found " + withArticle(v.kindName()));
  return false;
}

bool Codec<bool>::Decode(const DataValue& v, bool& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Bool, ctx)) return false;
  out = v.boolean;
  return true;
}

namespace {
// A number as the file wrote it when it is beyond range, else as read.
std::string Written(const DataValue& v) { return v.string.empty() ? fmt::format("{}", v.number) : v.string; }
}  // namespace

bool Codec<int>::Decode(const DataValue& v, int& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Number, ctx)) return false;
  // These tests must precede the cast, because converting a double outside int's range is
  // undefined. NaN is refused because it is unequal to its own floor; infinity equals its floor
  // but fails the range test. So 2.0 passes and 2.5 does not.
  if (v.number != std::floor(v.number) || v.number < std::numeric_limits<int>::min() ||
      v.number > std::numeric_limits<int>::max()) {
    ctx.Error(v, "expected a whole number, found " + (v.string.empty() ? std::to_string(v.number) : v.string));
    return false;
  }
  out = static_cast<int>(v.number);
  return true;
}

// Tests wholeness but not range: 3000000000 is accepted here, and it is Decode that refuses it
// with an error.
bool Codec<int>::Accepts(const DataValue& v) { return v.isNumber() && v.number == std::floor(v.number); }

bool Codec<float>::Decode(const DataValue& v, float& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Number, ctx)) return false;
  // Beyond the float range the value would become infinite.
  if (std::fabs(v.number) > std::numeric_limits<float>::max()) {
    ctx.Error(v, Written(v) + " is too large for this field");
    return false;
  }
  out = static_cast<float>(v.number);
  return true;
}

bool Codec<double>::Decode(const DataValue& v, double& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Number, ctx)) return false;
  // Nothing is narrowed here, so finiteness is the one condition beyond the kind.
  if (!std::isfinite(v.number)) {
    ctx.Error(v, Written(v) + " is too large for this field");
    return false;
  }
  out = v.number;
  return true;
}

bool Codec<std::string>::Decode(const DataValue& v, std::string& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::String, ctx)) return false;
  out = v.string;
  return true;
}

namespace {

// The caller's array must have room for maxCount floats. Elements past the end of a shorter list
// keep what the caller put there, which is how a colour gets its default alpha. A bad element
// stops the loop with earlier ones already written, so callers decode into a local array and leave
// their own output untouched on failure.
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

// The data holds three Euler angles, not four quaternion components; Show writes the same form
// back.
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
      // Each pass reads two hex digits, at offsets 1, 3, 5 and, for nine characters, 7. "#FF8000"
      // takes three passes, giving 1, 128/255 and 0, and the alpha stays 1.
      for (size_t i = 0; ok && i * 2 + 1 < s.size(); ++i) {
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(s.data() + 1 + i * 2, s.data() + 3 + i * 2, value, 16);
        // The end pointer matters as well as the error code: for "1G" from_chars succeeds after
        // one digit, and only the pointer shows that the pair was not fully read.
        ok = ec == std::errc() && ptr == s.data() + 3 + i * 2;
        channel[i] = static_cast<float>(value) / 255.0f;
      }
      if (ok) {
        out = {channel[0], channel[1], channel[2], channel[3]};
        return true;
      }
    }
    ctx.Error(v, "expected a colour as \"#RRGGBB\" or \"#RRGGBBAA\", found " + Quoted(s));
    return false;
  }
  // Alpha starts at 1, so a list of three numbers gives an opaque colour and still passes the
  // range test below.
  float f[4] = {0, 0, 0, 1};
  if (!DecodeFloats(v, f, 3, 4, ctx)) return false;
  if (std::any_of(std::begin(f), std::end(f), [](float c) { return c < 0 || c > 1; })) {
    // The span covers just the numbers given, so a defaulted alpha does not show up in the
    // message.
    ctx.Error(v, fmt::format("a colour's channels are numbers from 0 to 1, found [{}]",
                             fmt::join(std::span(f, v.items.size()), ", ")));
    return false;
  }
  out = {f[0], f[1], f[2], f[3]};
  return true;
}

bool Codec<std::shared_ptr<const Template>>::Decode(const DataValue& v, std::shared_ptr<const Template>& out,
                                                    DecodeContext& ctx) {
  // Cleared first, so a failed decode leaves a null pointer rather than the previous template. A
  // null value is a valid way to say "no template" and succeeds.
  out.reset();
  if (v.isNull()) return true;
  if (!ExpectKind(v, DataValue::Kind::String, ctx)) return false;
  out = ctx.LoadTemplate(v);
  return out != nullptr;
}

bool Codec<LayerMask>::Decode(const DataValue& v, LayerMask& out, DecodeContext& ctx) {
  if (v.isNumber()) {
    // The range joins the signed and unsigned 32-bit ranges, so a mask may be written either way:
    // -1 and 4294967295 give the same bits.
    if (v.number < std::numeric_limits<int32_t>::min() || v.number > std::numeric_limits<uint32_t>::max() ||
        v.number != std::floor(v.number)) {
      ctx.Error(v, "a layer mask number must be a whole 32-bit value");
      return false;
    }
    // The step through int64_t is needed because converting a negative double straight to an
    // unsigned type is undefined; from int64_t it wraps, so -1 becomes 0xFFFFFFFF.
    out.value = static_cast<uint32_t>(static_cast<int64_t>(v.number));
    return true;
  }
  if (!v.isArray()) {
    ctx.Error(v, "expected a list of layer names or a number, found a " + std::string(v.kindName()));
    return false;
  }
  LayerMask mask;
  bool ok = true;
  // A bad item is reported and skipped, so one pass names all the bad layers in the list. The
  // output still receives the layers that were found, although the result is false.
  for (const DataValue& item : v.items) {
    int layer = item.isString() ? LayerTable::Global().NameToLayer(item.string) : -1;
    if (layer < 0) {
      ctx.Error(item, item.isString() ? "unknown layer " + Quoted(item.string)
                                      : "a layer name must be a string, found a " + std::string(item.kindName()));
      ok = false;
      continue;
    }
    mask.value |= LayerMask::Layer(layer).value;
  }
  out = mask;
  return ok;
}

bool Codec<Curve>::Decode(const DataValue& v, Curve& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Object, ctx)) return false;
  bool ok = true;
  std::vector<Keyframe> keys;
  // Errors are gathered over the whole curve before giving up. An object without "keys" is no
  // error and gives an empty curve, which evaluates to 0.
  for (const auto& [name, value] : v.members) {
    if (name != "keys") {
      ctx.Error(value, "a curve has no field " + Quoted(name) + " (it has only \"keys\")");
      ok = false;
      continue;
    }
    FieldScope field(ctx, "keys");
    if (!ExpectKind(value, DataValue::Kind::Array, ctx)) {
      ok = false;
      continue;
    }
    for (size_t i = 0; i < value.items.size(); ++i) {
      FieldScope index(ctx, "[" + std::to_string(i) + "]");
      const DataValue& key = value.items[i];
      if (!ExpectKind(key, DataValue::Kind::Array, ctx)) {
        ok = false;
        continue;
      }
      if (key.items.size() != 2 && key.items.size() != 4) {
        ctx.Error(key, "a curve key is [time, value] or [time, value, inTangent, outTangent], found " +
                           std::to_string(key.items.size()) + " numbers");
        ok = false;
        continue;
      }
      // A key of two numbers keeps zero tangents, so the curve is flat where it passes through
      // that key.
      float f[4] = {0, 0, 0, 0};
      bool numbers = true;
      // Stops at the key's first bad number, so a key yields one such error, while the keys after
      // it are still checked.
      for (size_t j = 0; j < key.items.size() && numbers; ++j) numbers = Codec<float>::Decode(key.items[j], f[j], ctx);
      if (!numbers) {
        ok = false;
        continue;
      }
      // Codec<float> has already refused infinities, so this catches NaN. A NaN time would break
      // the ordering that Curve's constructor sorts by and Evaluate searches.
      if (!std::isfinite(f[0]) || !std::isfinite(f[1])) {
        ctx.Error(key, "a curve key's time and value must be finite numbers");
        ok = false;
        continue;
      }
      keys.push_back({f[0], f[1], f[2], f[3]});
    }
  }
  if (ok) out = Curve(std::move(keys));
  return ok;
}

// True means that the entry is well formed and its target has been handed over for resolution, not
// that add has run. A target that lacks the component is reported later, through ctx. The context
// and the entry's data must therefore stay alive until resolution is done, as the callback refers
// to both.
bool detail::BindHookEntry(const DataValue& entry, std::span<const std::type_index> hookArgs, DecodeContext& ctx,
                           const std::function<void(Ref<Object>, std::function<void(Object&, std::span<std::any>)>,
                                                    const std::string&)>& add) {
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
      ctx.Error(value, "unknown key " + Quoted(key) + " in a hook entry (target, operation, argument)");
      return false;
    }
  }
  if (!target || !operation) {
    ctx.Error(entry, "a hook entry needs a target and an operation");
    return false;
  }
  if (!ExpectKind(*target, DataValue::Kind::String, ctx) || !ExpectKind(*operation, DataValue::Kind::String, ctx))
    return false;

  std::string_view name = operation->string;
  // The last dot splits type from operation: "Door.Open" is Open on Door, while a plain "Open" is
  // looked up on GameObject.
  size_t dot = name.rfind('.');
  std::string_view typeName = dot == std::string_view::npos ? "GameObject" : name.substr(0, dot);
  std::string_view opName = dot == std::string_view::npos ? name : name.substr(dot + 1);
  const TypeInfo* type = Registry::Global().Find(typeName);
  // A type without targetOn cannot be found on an object, so it counts as unknown here and is left
  // out of the suggestions.
  if (!type || !type->targetOn) {
    std::vector<std::string> names;
    for (const TypeInfo* t : Registry::Global().all())
      if (t->targetOn) names.push_back(t->name);
    ctx.Error(*operation, "unknown component type " + Quoted(typeName) + SuggestName(typeName, names));
    return false;
  }
  auto candidates = type->FindOperations(opName);
  if (candidates.empty()) {
    // The suggestions include operations inherited through the base chain.
    std::vector<std::string> names;
    for (const TypeInfo* t = type; t; t = t->base)
      for (const OperationInfo& op : t->operations) names.push_back(op.name);
    ctx.Error(*operation, type->name + " has no operation " + Quoted(opName) + SuggestName(opName, names));
    return false;
  }

  std::function<void(Object&, std::span<std::any>)> call;
  if (argument) {
    const OperationInfo* chosen = nullptr;
    // Among overloads with one parameter, the first that accepts the argument wins, so the order
    // of the candidates decides when several would fit.
    for (const OperationInfo* op : candidates)
      if (op->params.size() == 1 && op->params[0].accepts(*argument)) chosen = chosen ? chosen : op;
    if (!chosen) {
      ctx.Error(*argument, type->name + "." + std::string(opName) + " takes no " + std::string(argument->kindName()) +
                               " argument");
      return false;
    }
    // A reference argument is resolved later, in place, before the target (resolution runs
    // in order): the vector is moved, never copied, until then. Held by value, the argument
    // is copied with the hook, so a template's copy points into the copy.
    std::vector<std::any> args(1, chosen->params[0].make());
    if (!chosen->params[0].decode(*argument, args[0], ctx)) return false;
    // The argument fixed in the data replaces whatever the hook passes. The lambda is mutable
    // because invoke needs a mutable view of the stored arguments.
    call = [chosen, args = std::move(args)](Object& self, std::span<std::any>) mutable { chosen->invoke(self, args); };
  } else {
    const OperationInfo* chosen = nullptr;
    // An overload whose parameter types equal the hook's, position by position, is preferred.
    // Failing that, one without parameters will do: a hook that gives a float can call Open(float)
    // or else Open().
    for (const OperationInfo* op : candidates) {
      bool matches = op->params.size() == hookArgs.size();
      for (size_t i = 0; matches && i < hookArgs.size(); ++i) matches = op->params[i].type == hookArgs[i];
      if (matches && !chosen) chosen = op;
    }
    if (!chosen)
      for (const OperationInfo* op : candidates)
        if (op->params.empty() && !chosen) chosen = op;
    if (!chosen) {
      ctx.Error(*operation, type->name + "." + std::string(opName) + " needs an argument that this hook does not give");
      return false;
    }
    // An operation without parameters gets an empty span, so the hook's arguments are dropped. In
    // the other case they pass straight through, their types having been matched above.
    if (chosen->params.empty())
      call = [chosen](Object& self, std::span<std::any>) { chosen->invoke(self, {}); };
    else
      call = [chosen](Object& self, std::span<std::any> args) { chosen->invoke(self, args); };
  }

  // The name handed to add is always qualified, even if the entry left the type out; Reaches cuts
  // it at the last dot again.
  ctx.ResolveObject(*target, [type, call = std::move(call), operation, &ctx, add,
                              name = type->name + "." + std::string(opName)](GameObject& object) {
    Object* self = type->targetOn(object);
    if (!self) {
      ctx.Error(*operation, "object " + Quoted(object.path()) + " has no " + type->name);
      return;
    }
    add(Ref<Object>(self), call, name);
  });
  return true;
}

namespace {

// Follows the hook's entries through the hooks their operations invoke, depth first, until it
// comes back to start; way holds the steps taken.
bool Reaches(const WiredHook& hook, const WiredHook& start, std::vector<const WiredHook*>& seen,
             std::vector<std::string>& way) {
  std::vector<std::pair<const Object*, std::string>> wiring;
  hook.VisitWiring([&wiring](const Object* target, std::string_view operation) {
    wiring.emplace_back(target, std::string(operation));
  });
  for (const auto& [target, operation] : wiring) {
    // Only components are followed; a null target or a GameObject ends this branch. The type is
    // looked up by the component's dynamic type, so fields of the derived class are found.
    const auto* component = dynamic_cast<const Component*>(target);
    const TypeInfo* type = component ? Registry::Global().Find(std::type_index(typeid(*component))) : nullptr;
    if (!type) continue;
    // The wiring records a name and no signature, so each overload found under that name is
    // followed.
    for (const OperationInfo* op : type->FindOperations(operation.substr(operation.rfind('.') + 1)))
      for (const std::string& name : op->invokes) {
        const FieldInfo* field = type->FindField(name);
        const WiredHook* next = field && field->wiredHook ? field->wiredHook(static_cast<const void*>(component))
                                                          : nullptr;
        // The seen list ends the walk on loops that do not pass through start: with A to B to C
        // and back to B, the search from A stops at the second B. HookLoop leaves start itself out
        // of the list, or the return to it would be skipped here.
        if (!next || std::ranges::find(seen, next) != seen.end()) continue;
        way.push_back(
            fmt::format("calls {} on '{}', which invokes {}", operation, component->gameObject().path(), name));
        if (next == &start) return true;
        seen.push_back(next);
        if (Reaches(*next, start, seen, way)) return true;
        // The step led nowhere, so it leaves the path, but the hook stays in seen because a second
        // visit would find nothing new.
        way.pop_back();
      }
  }
  return false;
}

}  // namespace

// Returns an empty string when there is no loop. Otherwise the steps in way read as one sentence,
// from the hook's own entry round to the hook again.
std::string detail::HookLoop(const WiredHook& start) {
  std::vector<const WiredHook*> seen;
  std::vector<std::string> way;
  if (!Reaches(start, start, seen, way)) return "";
  return fmt::format(
      "the hook reaches itself: its entry {}; a run cuts such a loop {} hooks deep and skips the calls "
      "past the cut",
      fmt::join(way, ", whose entry "), kMaxHookNesting);
}

// How the reference writes values.

std::string StringText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));  // JSON has no raw control characters
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Joined(std::span<const std::string> texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : ", ") + text;
  return out;
}

namespace {
// The shortest digits that read back as the same number; a zero without its sign.
template <class N>
std::string NumberText(N number) {
  return fmt::format("{}", number == 0 ? N{0} : number);
}
}  // namespace

std::string Codec<bool>::Show(bool value) { return value ? "true" : "false"; }
std::string Codec<int>::Show(int value) { return std::to_string(value); }
std::string Codec<float>::Show(float value) { return NumberText(value); }
std::string Codec<double>::Show(double value) { return NumberText(value); }
std::string Codec<std::string>::Show(const std::string& value) { return StringText(value); }
std::string Codec<Vector2>::Show(Vector2 value) {
  const std::string xy[] = {NumberText(value.x), NumberText(value.y)};
  return "[" + Joined(xy) + "]";
}
std::string Codec<Vector3>::Show(Vector3 value) {
  const std::string xyz[] = {NumberText(value.x), NumberText(value.y), NumberText(value.z)};
  return "[" + Joined(xyz) + "]";
}
std::string Codec<Quaternion>::Show(Quaternion value) { return Codec<Vector3>::Show(value.eulerAngles()); }

std::string Codec<Color>::Show(Color value) {
  // Clamping keeps a channel within two hex digits, and rounding lets a decoded colour return to
  // its digits: 128/255 gives 80 again.
  auto channel = [](float c) { return static_cast<unsigned>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
  std::string rgb = fmt::format("#{:02X}{:02X}{:02X}", channel(value.r), channel(value.g), channel(value.b));
  // Alpha is left out when it rounds to 255, since Decode fills in 1 for it.
  return StringText(channel(value.a) == 255 ? rgb : rgb + fmt::format("{:02X}", channel(value.a)));
}

std::string Codec<LayerMask>::Show(LayerMask value) {
  if (value == LayerMask::All()) return "-1";
  return value.value == 0 ? "[]" : std::to_string(value.value);
}

std::string Codec<Curve>::Show(const Curve& value) {
  std::vector<std::string> keys;
  for (const Keyframe& k : value.keys()) {
    std::vector<std::string> numbers{NumberText(k.time), NumberText(k.value)};
    // Both tangents are written if either is non-zero, because Decode takes two or four numbers
    // but not three.
    if (k.inTangent != 0 || k.outTangent != 0)
      numbers.insert(numbers.end(), {NumberText(k.inTangent), NumberText(k.outTangent)});
    keys.push_back("[" + Joined(numbers) + "]");
  }
  return "{\"keys\": [" + Joined(keys) + "]}";
}

}  // namespace platform
