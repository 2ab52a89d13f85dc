#pragma once
// The registry: type names to factories, field names to typed decoders, operation names to
// callables. Data files, event-hook wiring and scripts all go through it.
//
// Registering is a few declarative lines next to the component, each field once with what
// it is to whoever writes the data:
//
//   SLING_COMPONENT(Gun) {
//     type.Field("shootingDelay", &Gun::shootingDelay,
//                {.units = "s", .limit = platform::AtLeast(0), .meaning = "input is ignored this long after a shot"})
//         .Field("shootPoint", &Gun::shootPoint, {.meaning = "where bullets are created"})
//         .Operation("Shoot", &Gun::Shoot);
//   }
//   SLING_RECORD(Station, GlobalConstants::Station) { type.Field("pointFps", ...); }
//   SLING_ENUM(PoseMods, GlobalConstants::PoseMods) { type.Value("Move", ...).Value("Aim", ...); }
//   SLING_ASSET(CameraOffsetData, CameraOffsetData) { type.Field(...); }
//
// A field's default is its member's initialiser. Its type decodes through Codec<T>
// (platform/codec.h); its limit holds wherever data is loaded, and rules beyond the fields
// (required references, one field against another) are declared here too: see
// platform/data_check.h. Registry::Reference() writes all of it out for `sling docs`.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/codec.h"
#include "platform/curve.h"
#include "platform/data_check.h"
#include "platform/data_value.h"
#include "platform/scene.h"

namespace platform {

/// What a field is to whoever writes the data: the units of its numbers, the limit they keep
/// (each coordinate of a vector, each key's time of a curve), and one line on what it does.
struct FieldTerms {
  std::string_view units = {};
  std::optional<Limit> limit = std::nullopt;
  std::string_view meaning = {};
};

/// What an operation is to whoever wires hooks to it: the hooks of its own object it may
/// invoke, directly or through what it calls, so that checks find hooks that reach themselves.
struct OperationTerms {
  std::vector<std::string> invokes = {};
};

struct FieldInfo {
  std::string name;
  std::string units;
  std::optional<Limit> limit;
  std::string meaning;
  /// How data files know the field's type.
  std::string (*typeName)() = nullptr;
  // Each takes the object that holds the field: a Component* for components, the record
  // itself for records and assets.
  std::function<bool(void* object, const DataValue&, DecodeContext&)> decode;
  /// The field's value as a data file writes it ("" for a record).
  std::function<std::string(const void* object)> show;
  /// The numbers its limit applies to: the value, or each coordinate of a vector.
  std::function<std::vector<double>(const void* object)> numbers;
  /// A hook field's wiring; unset for other fields.
  std::function<const WiredHook*(const void* object)> wiredHook;

  /// Whether the field's value on object keeps its limit; true without one.
  bool KeepsLimit(const void* object) const;
};

struct OperationInfo {
  struct Param {
    std::type_index type;
    std::string (*typeName)();
    std::function<bool(const DataValue&)> accepts;
    /// Decodes into an any that already holds a default value of the parameter type.
    std::function<bool(const DataValue&, std::any&, DecodeContext&)> decode;
    std::function<std::any()> make;
  };
  std::string name;
  std::vector<Param> params;
  /// Hook fields of its own object that it may invoke, by name.
  std::vector<std::string> invokes;
  /// Calls the operation; args hold the parameter types in order.
  std::function<void(Object& self, std::span<std::any> args)> invoke;
};

struct TypeInfo {
  enum class Kind { Component, Object, Record, Enum, Asset };

  std::string name;
  Kind kind = Kind::Record;
  std::type_index type = typeid(void);
  /// The registered base type; linked on the first lookup, since the base may register later.
  const TypeInfo* base = nullptr;
  const std::type_info* baseType = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::vector<std::pair<std::string, int64_t>> enumValues;
  /// Rules on a decoded value (platform/data_check.h); the object as fields receive it.
  std::vector<std::function<void(const void* object, DataCheck&)>> checks;

  /// Components: adds one to an object (data-file factory).
  std::function<Component&(GameObject&)> add;
  /// Components and objects: the target on an object that operations are called on.
  std::function<Object*(GameObject&)> targetOn;
  /// Components: first active, enabled one in the scene (scripts' `call`).
  std::function<Object*(Scene&)> findFirst;
  /// Records and assets: a new default value.
  std::function<std::shared_ptr<void>()> make;
  /// Hands visit a default-made value, as fields receive it; unset for a base that cannot be
  /// made alone.
  std::function<void(const std::function<void(const void* object)>& visit)> withDefault;

  /// Field by name, searching base types too.
  const FieldInfo* FindField(std::string_view field) const;
  /// Operations with that name, base types included, most derived first.
  std::vector<const OperationInfo*> FindOperations(std::string_view operation) const;
};

class Registry {
 public:
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  static Registry& Global();

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  template <class T>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  std::vector<const TypeInfo*> all() const;
  /// The name T is registered under, as data files write it; empty for an unregistered type.
  template <class T>
  std::string_view NameOf() const {
    const TypeInfo* type = Find<T>();
    return type ? std::string_view(type->name) : std::string_view();
  }
  /// The name of an enumeration value as registered; empty for a value without one.
  template <class E>
  requires std::is_enum_v<E> std::string_view NameOf(E value)
  const {
    if (const TypeInfo* type = Find<E>())
      for (const auto& [name, number] : type->enumValues)
        if (number == static_cast<int64_t>(value)) return name;
    return {};
  }

  TypeInfo& Add(std::string name, TypeInfo::Kind kind, std::type_index type);
  /// Every registered type as Markdown, by kind and name: fields with their type, default,
  /// units, limit and meaning, operations with their parameter types, enumeration values.
  std::string Reference() const;
  /// Links every type to its base, in one checked pass when the engine starts. Types register
  /// from static initialisers in whatever order the files are linked, so linking waits for
  /// that or the first lookup; a base that was never registered is a build fault, stopped here
  /// with its name before anything runs.
  void LinkBases() const;

 private:
  struct Tables;  // the types by name and by C++ type

  // Links what it can; false while a base is missing.
  bool TryLinkBases() const;

  std::unique_ptr<Tables> _tables;
  mutable bool _linked = true;
};

/// Holds the fields of type and its bases on object, decoded from v, to their limits, and has
/// their rules run once the file's references are resolved. False when a limit is broken.
bool CheckLater(const TypeInfo& type, const void* object, const DataValue& v, DecodeContext& ctx);

namespace detail {

template <class T>
OperationInfo::Param MakeParam() {
  using P = std::remove_cvref_t<T>;
  return {typeid(P), &Codec<P>::Name, [](const DataValue& v) { return Codec<P>::Accepts(v); },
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
  OperationInfo op{std::move(name), {MakeParam<A>()...}, {}, {}};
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

template <class F>
concept Limitable = std::is_arithmetic_v<F> || std::is_same_v<F, Vector2> || std::is_same_v<F, Vector3> ||
    std::is_same_v<F, Curve>;

template <Limitable F>
std::vector<double> Numbers(const F& value) {
  if constexpr (std::is_same_v<F, Vector2>) {
    return {value.x, value.y};
  } else if constexpr (std::is_same_v<F, Vector3>) {
    return {value.x, value.y, value.z};
  } else if constexpr (std::is_same_v<F, Curve>) {
    std::vector<double> times;
    for (const Keyframe& key : value.keys()) times.push_back(key.time);
    return times;
  } else {
    return {static_cast<double>(value)};
  }
}

/// Stops the program: a limit on a field without numbers is a build fault.
[[noreturn]] void RefuseLimit(std::string_view type, std::string_view field);

}  // namespace detail

/// Fluent builder handed to the registration blocks.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : _info(info) {}

  template <class F, class C>
  requires std::is_base_of_v<C, T> TypeBuilder& Field(std::string name, F C::*member, FieldTerms terms = {}) {
    FieldInfo field;
    field.name = std::move(name);
    field.units = terms.units;
    field.limit = terms.limit;
    field.meaning = terms.meaning;
    field.typeName = &Codec<F>::Name;
    field.decode = [member](void* object, const DataValue& v, DecodeContext& ctx) {
      return Codec<F>::Decode(v, Self(object)->*member, ctx);
    };
    field.show = [member](const void* object) { return Codec<F>::Show(Self(object)->*member); };
    if constexpr (std::is_base_of_v<WiredHook, F>)
      field.wiredHook = [member](const void* object) -> const WiredHook* { return &(Self(object)->*member); };
    if constexpr (detail::Limitable<F>)
      field.numbers = [member](const void* object) { return detail::Numbers(Self(object)->*member); };
    else if (terms.limit)
      detail::RefuseLimit(_info.name, field.name);
    _info.fields.push_back(std::move(field));
    return *this;
  }

  /// A rule on the whole decoded value: check(const T&, DataCheck&).
  template <class F>
  TypeBuilder& Check(F check) {
    _info.checks.push_back([check](const void* object, DataCheck& report) { check(*Self(object), report); });
    return *this;
  }

  /// A member function, callable from hooks and scripts.
  template <class R, class C, class... A>
  TypeBuilder& Operation(std::string name, R (C::*fn)(A...), OperationTerms terms = {}) {
    _info.operations.push_back(
        detail::MakeOperation<T, A...>(std::move(name), [fn](T& self, A... args) { (self.*fn)(args...); }));
    _info.operations.back().invokes = std::move(terms.invokes);
    return *this;
  }
  /// A free callable taking T& first.
  template <class F>
  requires(!std::is_member_function_pointer_v<F>) TypeBuilder& Operation(std::string name, F fn,
                                                                         OperationTerms terms = {}) {
    _info.operations.push_back(detail::LambdaArgs<F>::template Make<T>(std::move(name), fn));
    _info.operations.back().invokes = std::move(terms.invokes);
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
    _info.baseType = &typeid(B);
    return *this;
  }

 private:
  // Fields and rules receive a Component* for components, the value itself otherwise.
  static T* Self(void* object) {
    if constexpr (std::is_base_of_v<Component, T>)
      return static_cast<T*>(static_cast<Component*>(object));
    else
      return static_cast<T*>(object);
  }
  static const T* Self(const void* object) { return Self(const_cast<void*>(object)); }

  TypeInfo& _info;
};

template <class T>
bool RegisterComponent(const char* name, void (*describe)(TypeBuilder<T>&)) {
  TypeInfo& info = Registry::Global().Add(name, TypeInfo::Kind::Component, typeid(T));
  if constexpr (!std::is_abstract_v<T>) {
    info.add = [](GameObject& o) -> Component& { return o.AddComponent<T>(); };
    info.withDefault = [](const std::function<void(const void*)>& visit) {
      Template scratch("defaults");
      visit(static_cast<const Component*>(&scratch.CreateObject("defaults", nullptr).AddComponent<T>()));
    };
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
  if constexpr (!std::is_enum_v<T>) {
    info.make = [] { return std::make_shared<T>(); };
    info.withDefault = [](const std::function<void(const void*)>& visit) {
      const T value{};
      visit(&value);
    };
  }
  TypeBuilder<T> builder(info);
  describe(builder);
  return true;
}

/// " (did you mean 'X'?)" for the candidate closest to a misspelt name, or "".
std::string SuggestName(std::string_view wrong, std::span<const std::string> candidates);

}  // namespace platform

#define SLING_DETAIL_REGISTER(kind, Name, ...)                                                                    \
  static void SlingDescribe_##Name(::platform::TypeBuilder<__VA_ARGS__>& type);                                   \
  [[maybe_unused]] static const bool kSlingRegistered_##Name =                                                    \
      ::platform::RegisterValueType<__VA_ARGS__>(#Name, ::platform::TypeInfo::Kind::kind, &SlingDescribe_##Name); \
  static void SlingDescribe_##Name([[maybe_unused]] ::platform::TypeBuilder<__VA_ARGS__>& type)

/// Registers a component class under its own name; the block describes fields and operations.
#define SLING_COMPONENT(Type)                                            \
  static void SlingDescribe_##Type(::platform::TypeBuilder<Type>& type); \
  [[maybe_unused]] static const bool kSlingRegistered_##Type =           \
      ::platform::RegisterComponent<Type>(#Type, &SlingDescribe_##Type); \
  static void SlingDescribe_##Type([[maybe_unused]] ::platform::TypeBuilder<Type>& type)

/// Registers a nested record (a struct of fields) under Name.
#define SLING_RECORD(Name, ...) SLING_DETAIL_REGISTER(Record, Name, __VA_ARGS__)
/// Registers an enumeration under Name; the block lists its values by name.
#define SLING_ENUM(Name, ...) SLING_DETAIL_REGISTER(Enum, Name, __VA_ARGS__)
/// Registers an asset type (a record loaded from its own file) under Name.
#define SLING_ASSET(Name, ...) SLING_DETAIL_REGISTER(Asset, Name, __VA_ARGS__)
