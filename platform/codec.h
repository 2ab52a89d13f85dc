#pragma once
// Codecs: data values into typed fields. A field's type decodes through Codec<T>; enums,
// records and assets registered with the registry decode by themselves, and modules add
// Codec specialisations for their own value types. A codec also names its type and writes a
// value back as a data file would, for the reference that `sling docs` writes.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/curve.h"
#include "platform/data_value.h"
#include "platform/event_hook.h"
#include "platform/layers.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

struct TypeInfo;

/// What the loader offers decoders: error reports with their place, and late resolution of
/// references once the whole object tree exists.
class DecodeContext {
 public:
  virtual ~DecodeContext() = default;
  /// Reports a problem with a value; the context adds file, object path and field.
  virtual void Error(const DataValue& at, std::string message) = 0;
  /// Resolves an object path after the tree is built; assign receives the object, or is not
  /// called when the path names nothing (that error is reported by the context).
  virtual void ResolveObject(const DataValue& path, std::function<void(GameObject&)> assign) = 0;
  /// Loads an asset of a registered asset type; null (with an error reported) when absent.
  virtual std::shared_ptr<const void> LoadAsset(const TypeInfo& type, const DataValue& path) = 0;
  /// Loads a template; null (with an error reported) when absent.
  virtual std::shared_ptr<const Template> LoadTemplate(const DataValue& path) = 0;
  /// Nesting of the value being decoded, for messages: a field name or a list index.
  virtual void EnterField(std::string_view /*name*/) {}
  virtual void LeaveField() {}
  /// The object whose fields are being decoded (null for an asset), and the field path below
  /// it ("components.UiToggle.onValueChanged"): where a value was written, for later messages.
  virtual GameObject* holder() const { return nullptr; }
  virtual std::string fieldPath() const { return {}; }
  /// Runs step once every reference of the file is resolved, at the place it was asked for
  /// (the loader); at once where nothing is resolved late.
  virtual void AfterReferences(std::function<void()>&& step) { step(); }
};

/// Names the nesting for as long as it lives.
class FieldScope {
 public:
  FieldScope(DecodeContext& ctx, std::string_view name) : _ctx(ctx) { _ctx.EnterField(name); }
  ~FieldScope() { _ctx.LeaveField(); }
  FieldScope(const FieldScope&) = delete;
  FieldScope& operator=(const FieldScope&) = delete;

 private:
  DecodeContext& _ctx;
};

// How the reference names types and writes values.
/// The registered name, else the C++ name without its namespace.
std::string TypeName(std::type_index type);
/// The registered name of an enumeration value, quoted as data writes it; "" for none.
std::string EnumValueText(std::type_index type, int64_t value);
/// Text as a data file writes it, in double quotes.
std::string StringText(std::string_view text);
/// The texts one after the other, with ", " between them.
std::string Joined(std::span<const std::string> texts);

/// Decodes a data value into a T. Specialise for value types; enums, records and assets
/// registered with the registry need no specialisation.
template <class T, class Enable = void>
struct Codec {
  static bool Decode(const DataValue& v, T& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v);
  /// The type as data files know it: "float", "list of Station".
  static std::string Name() { return TypeName(typeid(T)); }
  /// The value as a data file writes it; "" for a record, whose fields show their own.
  static std::string Show(const T& value);
};

// Reports an error for a value of the wrong kind and returns false.
bool ExpectKind(const DataValue& v, DataValue::Kind kind, DecodeContext& ctx);
bool DecodeRecord(const TypeInfo& type, void* object, const DataValue& v, DecodeContext& ctx);
bool DecodeEnum(const TypeInfo& type, int64_t& out, const DataValue& v, DecodeContext& ctx);
const TypeInfo* RequireType(std::type_index type, std::string_view cppName, const DataValue& v, DecodeContext& ctx);
/// The name a type is registered under, or "".
std::string RegisteredName(std::type_index type);

template <class T, class Enable>
bool Codec<T, Enable>::Decode(const DataValue& v, T& out, DecodeContext& ctx) {
  const TypeInfo* type = RequireType(typeid(T), typeid(T).name(), v, ctx);
  if (!type) return false;
  if constexpr (std::is_enum_v<T>) {
    int64_t raw = 0;
    if (!DecodeEnum(*type, raw, v, ctx)) return false;
    out = static_cast<T>(raw);
    return true;
  } else {
    return DecodeRecord(*type, &out, v, ctx);
  }
}

template <class T, class Enable>
bool Codec<T, Enable>::Accepts(const DataValue& v) {
  return std::is_enum_v<T> ? v.isString() : v.isObject();
}

template <class T, class Enable>
std::string Codec<T, Enable>::Show(const T& value) {
  if constexpr (std::is_enum_v<T>)
    return EnumValueText(typeid(T), static_cast<int64_t>(value));
  else
    return "";
}

template <>
struct Codec<bool> {
  static bool Decode(const DataValue& v, bool& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.kind == DataValue::Kind::Bool; }
  static std::string Name() { return "bool"; }
  static std::string Show(bool value);
};
template <>
struct Codec<int> {
  static bool Decode(const DataValue& v, int& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v);
  static std::string Name() { return "int"; }
  static std::string Show(int value);
};
template <>
struct Codec<float> {
  static bool Decode(const DataValue& v, float& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isNumber(); }
  static std::string Name() { return "float"; }
  static std::string Show(float value);
};
template <>
struct Codec<double> {
  static bool Decode(const DataValue& v, double& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isNumber(); }
  static std::string Name() { return "double"; }
  static std::string Show(double value);
};
template <>
struct Codec<std::string> {
  static bool Decode(const DataValue& v, std::string& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isString(); }
  static std::string Name() { return "string"; }
  static std::string Show(const std::string& value);
};
/// [x, y]
template <>
struct Codec<Vector2> {
  static bool Decode(const DataValue& v, Vector2& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isArray(); }
  static std::string Name() { return "Vector2"; }
  static std::string Show(Vector2 value);
};
/// [x, y, z]
template <>
struct Codec<Vector3> {
  static bool Decode(const DataValue& v, Vector3& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isArray(); }
  static std::string Name() { return "Vector3"; }
  static std::string Show(Vector3 value);
};
/// Euler angles in degrees, [x, y, z].
template <>
struct Codec<Quaternion> {
  static bool Decode(const DataValue& v, Quaternion& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isArray(); }
  static std::string Name() { return "Quaternion"; }
  static std::string Show(Quaternion value);
};
/// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct Codec<Color> {
  static bool Decode(const DataValue& v, Color& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isArray() || v.isString(); }
  static std::string Name() { return "Color"; }
  static std::string Show(Color value);
};

/// A list of layer names, ["Enemy", "Head"], or a number for the raw bits (-1: every layer).
template <>
struct Codec<LayerMask> {
  static bool Decode(const DataValue& v, LayerMask& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isArray() || v.isNumber(); }
  static std::string Name() { return "LayerMask"; }
  static std::string Show(LayerMask value);
};

/// {"keys": [[t, v], [t, v, in, out], ...]}; keys may come in any order.
template <>
struct Codec<Curve> {
  static bool Decode(const DataValue& v, Curve& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isObject(); }
  static std::string Name() { return "Curve"; }
  static std::string Show(const Curve& value);
};

template <class T>
struct Codec<std::vector<T>> {
  static bool Decode(const DataValue& v, std::vector<T>& out, DecodeContext& ctx) {
    if (!ExpectKind(v, DataValue::Kind::Array, ctx)) return false;
    // Sized first: late reference resolution writes into the elements where they stand.
    out.assign(v.items.size(), T{});
    bool ok = true;
    for (size_t i = 0; i < v.items.size(); ++i) {
      FieldScope scope(ctx, "[" + std::to_string(i) + "]");
      ok = Codec<T>::Decode(v.items[i], out[i], ctx) && ok;
    }
    return ok;
  }
  static bool Accepts(const DataValue& v) { return v.isArray(); }
  static std::string Name() { return "list of " + Codec<T>::Name(); }
  static std::string Show(const std::vector<T>& values) {
    std::vector<std::string> items;
    for (const T& value : values) {
      std::string item = Codec<T>::Show(value);
      items.push_back(item.empty() ? "{...}" : item);
    }
    return "[" + Joined(items) + "]";
  }
};

/// An object path: "/Root/Child", "Child/Grandchild" (below the template root), "../Sibling"
/// (from the object holding the field), or null for none. For a component type, the first
/// such component on the named object.
template <class T>
struct Codec<Ref<T>> {
  static bool Decode(const DataValue& v, Ref<T>& out, DecodeContext& ctx) {
    out.reset();
    if (v.isNull()) return true;
    if (!ExpectKind(v, DataValue::Kind::String, ctx)) return false;
    ctx.ResolveObject(v, [&](GameObject& object) {
      if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>) {
        out = &object;
      } else {
        T* found = object.GetComponent<T>();
        if (!found) {
          std::string name = RegisteredName(typeid(T));
          ctx.Error(v, "object '" + object.path() + "' has no " +
                           (name.empty() ? std::string("component of the expected type") : name));
        }
        out = found;
      }
    });
    return true;
  }
  static bool Accepts(const DataValue& v) { return v.isString() || v.isNull(); }
  static std::string Name() { return "Ref<" + TypeName(typeid(T)) + ">"; }
  static std::string Show(const Ref<T>& value) { return value ? "" : "null"; }
};

/// A template by resource path, "Levels/Level_1"; null for none.
template <>
struct Codec<std::shared_ptr<const Template>> {
  static bool Decode(const DataValue& v, std::shared_ptr<const Template>& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isString() || v.isNull(); }
  static std::string Name() { return "template"; }
  static std::string Show(const std::shared_ptr<const Template>& value) {
    return value ? StringText(value->name()) : "null";
  }
};

/// An asset of a registered asset type by resource path, "CameraOffsetDatas/center"; null for
/// none.
template <class T>
struct Codec<std::shared_ptr<const T>, std::enable_if_t<!std::is_same_v<T, Template>>> {
  static bool Decode(const DataValue& v, std::shared_ptr<const T>& out, DecodeContext& ctx) {
    out.reset();
    if (v.isNull()) return true;
    const TypeInfo* type = RequireType(typeid(T), typeid(T).name(), v, ctx);
    if (!type) return false;
    out = std::static_pointer_cast<const T>(ctx.LoadAsset(*type, v));
    return out != nullptr;
  }
  static bool Accepts(const DataValue& v) { return v.isString() || v.isNull(); }
  static std::string Name() { return TypeName(typeid(T)) + " asset"; }
  static std::string Show(const std::shared_ptr<const T>& value) { return value ? "" : "null"; }
};

namespace detail {
/// Binds a wired entry {target, operation, argument?} into a callable of the hook's arguments,
/// handed over with the operation's "Type.Operation". With a fixed argument the operation takes
/// it; without, the hook's own arguments.
bool BindHookEntry(const DataValue& entry, std::span<const std::type_index> hookArgs, DecodeContext& ctx,
                   const std::function<void(Ref<Object> target, std::function<void(Object&, std::span<std::any>)>,
                                            const std::string& operation)>& add);
/// How the hook's entries lead back to it through the hooks their operations invoke, or "" when
/// none does: a run cuts such a loop.
std::string HookLoop(const WiredHook& start);
}  // namespace detail

/// A list of entries: [{"target": "/UI", "operation": "UIManager.ShowPanel", "argument": 2}].
/// One that leads back to its own hook is refused.
template <class... Args>
struct Codec<EventHook<Args...>> {
  static bool Decode(const DataValue& v, EventHook<Args...>& out, DecodeContext& ctx) {
    if (!ExpectKind(v, DataValue::Kind::Array, ctx)) return false;
    out.SetPlace(ctx.holder(), ctx.fieldPath());
    const std::type_index argTypes[] = {std::type_index(typeid(void)),
                                        std::type_index(typeid(std::remove_cvref_t<Args>))...};
    bool ok = true;
    for (size_t i = 0; i < v.items.size(); ++i) {
      const DataValue& entry = v.items[i];
      FieldScope scope(ctx, "[" + std::to_string(i) + "]");
      ok = detail::BindHookEntry(entry, std::span<const std::type_index>(argTypes).subspan(1), ctx,
                                 [&out](Ref<Object> target, std::function<void(Object&, std::span<std::any>)> call,
                                        const std::string& operation) {
                                   out.AddEntry({target,
                                                 [call = std::move(call)](Object& self, Args... args) {
                                                   std::any values[] = {std::any(), std::any(args)...};
                                                   call(self, std::span<std::any>(values).subspan(1));
                                                 },
                                                 operation});
                                 }) &&
           ok;
    }
    ctx.AfterReferences([&out, &v, &ctx] {
      if (std::string loop = detail::HookLoop(out); !loop.empty()) ctx.Error(v, std::move(loop));
    });
    return ok;
  }
  static bool Accepts(const DataValue& v) { return v.isArray(); }
  /// "hook" for one without arguments, "hook(bool)" for one that hands its entries a bool.
  static std::string Name() {
    const std::vector<std::string> args{Codec<std::remove_cvref_t<Args>>::Name()...};
    return args.empty() ? "hook" : "hook(" + Joined(args) + ")";
  }
  static std::string Show(const EventHook<Args...>& value) { return value.entries().empty() ? "[]" : ""; }
};

}  // namespace platform
