#pragma once
// The registry: type names to factories, field names to typed decoders, operation names to
// callables. Data files, event-hook wiring and scripts all go through it.
//
// Registering is a few declarative lines next to the component:
//
//   SLING_COMPONENT(Gun) {
//     type.Field("shootingDelay", &Gun::shootingDelay)
//         .Field("bulletTemplate", &Gun::bulletTemplate)
//         .Operation("Shoot", &Gun::Shoot);
//   }
//   SLING_RECORD(Station, GlobalConstants::Station) { type.Field("standPoint", ...); }
//   SLING_ENUM(PoseMods, GlobalVariable::PoseMods) { type.Value("Move", ...).Value("Aim", ...); }
//   SLING_ASSET(CameraOffsetData, CameraOffsetData) { type.Field(...); }
//
// A field's type decodes through Codec<T>; enums, records and assets registered here decode
// by themselves, and other modules add Codec specialisations for their own value types.

#include <any>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/data_value.h"
#include "platform/event_hook.h"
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

/// Decodes a data value into a T. Specialise for value types; enums, records and assets
/// registered with the registry need no specialisation.
template <class T, class Enable = void>
struct Codec {
  static bool Decode(const DataValue& v, T& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v);
};

struct FieldInfo {
  std::string name;
  /// Decodes into the field of the given object: a Component* for components, the record
  /// itself for records and assets.
  std::function<bool(void* object, const DataValue&, DecodeContext&)> decode;
};

struct OperationInfo {
  struct Param {
    std::type_index type;
    std::function<bool(const DataValue&)> accepts;
    /// Decodes into an any that already holds a default value of the parameter type.
    std::function<bool(const DataValue&, std::any&, DecodeContext&)> decode;
    std::function<std::any()> make;
  };
  std::string name;
  std::vector<Param> params;
  /// Calls the operation; args hold the parameter types in order.
  std::function<void(Object& self, std::span<std::any> args)> invoke;
};

struct TypeInfo {
  enum class Kind { Component, Object, Record, Enum, Asset };

  std::string name;
  Kind kind = Kind::Record;
  std::type_index type = typeid(void);
  const TypeInfo* base = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::vector<std::pair<std::string, int64_t>> enumValues;

  /// Components: adds one to an object (data-file factory).
  std::function<Component&(GameObject&)> add;
  /// Components and objects: the target on an object that operations are called on.
  std::function<Object*(GameObject&)> targetOn;
  /// Components: first active, enabled one in the scene (scripts' `call`).
  std::function<Object*(Scene&)> findFirst;
  /// Records and assets: a new default value.
  std::function<std::shared_ptr<void>()> make;

  /// Field by name, searching base types too.
  const FieldInfo* FindField(std::string_view field) const;
  /// Operations with that name, base types included, most derived first.
  std::vector<const OperationInfo*> FindOperations(std::string_view operation) const;
};

class Registry {
 public:
  static Registry& Global();

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  template <class T>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  std::vector<const TypeInfo*> all() const;

  TypeInfo& Add(std::string name, TypeInfo::Kind kind, std::type_index type);

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> _byName;
  std::map<std::type_index, TypeInfo*> _byType;
};

namespace detail {

template <class T>
OperationInfo::Param MakeParam() {
  using P = std::remove_cvref_t<T>;
  return {typeid(P), [](const DataValue& v) { return Codec<P>::Accepts(v); },
          [](const DataValue& v, std::any& out, DecodeContext& ctx) {
            return Codec<P>::Decode(v, *std::any_cast<P>(&out), ctx);
          },
          [] { return std::any(P{}); }};
}

template <class Self, class... A, class F, size_t... I>
void InvokeWith(F& f, Self& self, [[maybe_unused]] std::span<std::any> args, std::index_sequence<I...>) {
  f(self, *std::any_cast<std::remove_cvref_t<A>>(&args[I])...);
}

template <class Self, class... A, class F>
OperationInfo MakeOperation(std::string name, F f) {
  OperationInfo op{std::move(name), {MakeParam<A>()...}, {}};
  op.invoke = [f](Object& self, std::span<std::any> args) mutable {
    InvokeWith<Self, A...>(f, static_cast<Self&>(self), args, std::index_sequence_for<A...>{});
  };
  return op;
}

template <class F>
struct LambdaArgs : LambdaArgs<decltype(&F::operator())> {};
template <class C, class R, class Self, class... A>
struct LambdaArgs<R (C::*)(Self&, A...) const> {
  template <class S, class F>
  static OperationInfo Make(std::string name, F f) {
    return MakeOperation<S, A...>(std::move(name), std::move(f));
  }
};

}  // namespace detail

/// Fluent builder handed to the registration blocks.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : _info(info) {}

  template <class F, class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& Field(std::string name, F C::*member) {
    _info.fields.push_back({std::move(name), [member](void* object, const DataValue& v,
                                                                                DecodeContext& ctx) {
                              T* self;
                              if constexpr (std::is_base_of_v<Component, T>)
                                self = static_cast<T*>(static_cast<Component*>(object));
                              else
                                self = static_cast<T*>(object);
                              return Codec<F>::Decode(v, self->*member, ctx);
                            }});
    return *this;
  }

  /// A member function, callable from hooks and scripts.
  template <class R, class C, class... A>
  TypeBuilder& Operation(std::string name, R (C::*fn)(A...)) {
    _info.operations.push_back(detail::MakeOperation<T, A...>(
        std::move(name), [fn](T& self, A... args) { (self.*fn)(args...); }));
    return *this;
  }
  /// A free callable taking T& first.
  template <class F>
    requires(!std::is_member_function_pointer_v<F>)
  TypeBuilder& Operation(std::string name, F fn) {
    _info.operations.push_back(detail::LambdaArgs<F>::template Make<T>(std::move(name), fn));
    return *this;
  }

  template <class E>
  TypeBuilder& Value(std::string name, E value) {
    _info.enumValues.emplace_back(std::move(name), static_cast<int64_t>(value));
    return *this;
  }

  /// Fields and operations of a registered base type apply to this type too.
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    _info.base = Registry::Global().Find<B>();
    return *this;
  }

 private:
  TypeInfo& _info;
};

template <class T>
bool RegisterComponent(const char* name, void (*describe)(TypeBuilder<T>&)) {
  TypeInfo& info = Registry::Global().Add(name, TypeInfo::Kind::Component, typeid(T));
  if constexpr (!std::is_abstract_v<T>) {
    info.add = [](GameObject& o) -> Component& { return o.AddComponent<T>(); };
  }
  info.targetOn = [](GameObject& o) -> Object* { return o.GetComponent<T>(); };
  info.findFirst = [](Scene& s) -> Object* { return s.FindFirst<T>(); };
  TypeBuilder<T> builder(info);
  describe(builder);
  return true;
}

template <class T>
bool RegisterValueType(const char* name, TypeInfo::Kind kind, void (*describe)(TypeBuilder<T>&)) {
  TypeInfo& info = Registry::Global().Add(name, kind, typeid(T));
  if constexpr (!std::is_enum_v<T>) info.make = [] { return std::make_shared<T>(); };
  TypeBuilder<T> builder(info);
  describe(builder);
  return true;
}

/// " (did you mean 'X'?)" for the candidate closest to a misspelt name, or "".
std::string SuggestName(std::string_view wrong, std::span<const std::string> candidates);

// Reports an error for a value of the wrong kind and returns false.
bool ExpectKind(const DataValue& v, DataValue::Kind kind, DecodeContext& ctx);
bool DecodeRecord(const TypeInfo& type, void* object, const DataValue& v, DecodeContext& ctx);
bool DecodeEnum(const TypeInfo& type, int64_t& out, const DataValue& v, DecodeContext& ctx);
const TypeInfo* RequireType(std::type_index type, std::string_view cppName, const DataValue& v,
                            DecodeContext& ctx);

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

template <>
struct Codec<bool> {
  static bool Decode(const DataValue& v, bool& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.kind == DataValue::Kind::Bool; }
};
template <>
struct Codec<int> {
  static bool Decode(const DataValue& v, int& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isNumber() && v.number == std::floor(v.number); }
};
template <>
struct Codec<float> {
  static bool Decode(const DataValue& v, float& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isNumber(); }
};
template <>
struct Codec<double> {
  static bool Decode(const DataValue& v, double& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isNumber(); }
};
template <>
struct Codec<std::string> {
  static bool Decode(const DataValue& v, std::string& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isString(); }
};
/// [x, y]
template <>
struct Codec<Vector2> {
  static bool Decode(const DataValue& v, Vector2& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isArray(); }
};
/// [x, y, z]
template <>
struct Codec<Vector3> {
  static bool Decode(const DataValue& v, Vector3& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isArray(); }
};
/// Euler angles in degrees, [x, y, z].
template <>
struct Codec<Quaternion> {
  static bool Decode(const DataValue& v, Quaternion& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isArray(); }
};
/// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct Codec<Color> {
  static bool Decode(const DataValue& v, Color& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isArray() || v.isString(); }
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
          const TypeInfo* info = Registry::Global().Find<T>();
          ctx.Error(v, "object '" + object.path() + "' has no " +
                           (info ? info->name : std::string("component of the expected type")));
        }
        out = found;
      }
    });
    return true;
  }
  static bool Accepts(const DataValue& v) { return v.isString() || v.isNull(); }
};

/// A template by resource path, "Levels/Level_1"; null for none.
template <>
struct Codec<std::shared_ptr<const Template>> {
  static bool Decode(const DataValue& v, std::shared_ptr<const Template>& out, DecodeContext& ctx);
  static bool Accepts(const DataValue& v) { return v.isString() || v.isNull(); }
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
};

namespace detail {
/// Binds a wired entry {target, operation, argument?} into a callable of the hook's arguments.
/// With a fixed argument the operation takes it; without, the hook's own arguments.
bool BindHookEntry(const DataValue& entry, std::span<const std::type_index> hookArgs,
                   DecodeContext& ctx,
                   std::function<void(Ref<Object> target, std::function<void(Object&, std::span<std::any>)>)>
                       add);
}  // namespace detail

/// A list of entries: [{"target": "/UI", "operation": "UIManager.ShowPanel", "argument": 2}].
template <class... Args>
struct Codec<EventHook<Args...>> {
  static bool Decode(const DataValue& v, EventHook<Args...>& out, DecodeContext& ctx) {
    if (!ExpectKind(v, DataValue::Kind::Array, ctx)) return false;
    const std::type_index argTypes[] = {std::type_index(typeid(void)),
                                        std::type_index(typeid(std::remove_cvref_t<Args>))...};
    bool ok = true;
    for (size_t i = 0; i < v.items.size(); ++i) {
      const DataValue& entry = v.items[i];
      FieldScope scope(ctx, "[" + std::to_string(i) + "]");
      ok = detail::BindHookEntry(
               entry, std::span<const std::type_index>(argTypes).subspan(1), ctx,
               [&out](Ref<Object> target, std::function<void(Object&, std::span<std::any>)> call) {
                 out.AddEntry({target, [call](Object& self, Args... args) {
                                 std::any values[] = {std::any(), std::any(args)...};
                                 call(self, std::span<std::any>(values).subspan(1));
                               }});
               }) &&
           ok;
    }
    return ok;
  }
  static bool Accepts(const DataValue& v) { return v.isArray(); }
};

}  // namespace platform

#define SLING_DETAIL_REGISTER(kind, Name, ...)                                              \
  static void SlingDescribe_##Name(::platform::TypeBuilder<__VA_ARGS__>& type);             \
  [[maybe_unused]] static const bool kSlingRegistered_##Name =                              \
      ::platform::RegisterValueType<__VA_ARGS__>(#Name, ::platform::TypeInfo::Kind::kind,   \
                                                 &SlingDescribe_##Name);                    \
  static void SlingDescribe_##Name([[maybe_unused]] ::platform::TypeBuilder<__VA_ARGS__>& type)

/// Registers a component class under its own name; the block describes fields and operations.
#define SLING_COMPONENT(Type)                                                                \
  static void SlingDescribe_##Type(::platform::TypeBuilder<Type>& type);                     \
  [[maybe_unused]] static const bool kSlingRegistered_##Type =                               \
      ::platform::RegisterComponent<Type>(#Type, &SlingDescribe_##Type);                     \
  static void SlingDescribe_##Type([[maybe_unused]] ::platform::TypeBuilder<Type>& type)

/// Registers a nested record (a struct of fields) under Name.
#define SLING_RECORD(Name, ...) SLING_DETAIL_REGISTER(Record, Name, __VA_ARGS__)
/// Registers an enumeration under Name; the block lists its values by name.
#define SLING_ENUM(Name, ...) SLING_DETAIL_REGISTER(Enum, Name, __VA_ARGS__)
/// Registers an asset type (a record loaded from its own file) under Name.
#define SLING_ASSET(Name, ...) SLING_DETAIL_REGISTER(Asset, Name, __VA_ARGS__)
