#pragma once
// Cross-references that the scene data may have left empty. An empty one is reported in the
// log, naming who needed it and the field, and the caller skips that step.

#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace detail {
void ReportNotSet(const platform::Component& caller, std::string_view field);
}  // namespace detail

/// The target of ref, or null after logging "<caller>: <field> is not set".
template <class T>
T* Checked(const platform::Component& caller, const platform::Ref<T>& ref, std::string_view field) {
  if (T* target = ref.get()) return target;
  detail::ReportNotSet(caller, field);
  return nullptr;
}

/// What ref points at, seen as the interface I that its class implements; null when the
/// reference is empty, its target is gone or does not implement I. T may be only declared:
/// this is how a layer reaches a component of a layer above it.
template <class I, class T>
I* As(const platform::Ref<T>& ref) {
  return dynamic_cast<I*>(platform::Object::Find(ref.id()));
}

/// As(), or null after logging "<caller>: <field> is not set".
template <class I, class T>
I* CheckedAs(const platform::Component& caller, const platform::Ref<T>& ref, std::string_view field) {
  if (I* target = As<I>(ref)) return target;
  detail::ReportNotSet(caller, field);
  return nullptr;
}

/// The scene's single T, or null after logging "<caller>: no <T> in the scene". T is a
/// registered component, or an interface that names its implementation in kTypeName.
template <class T>
T* CheckedInstance(const platform::Component& caller) {
  if (T* instance = T::Instance(caller.engine())) return instance;
  std::string_view name;
  if constexpr (requires { T::kTypeName; })
    name = T::kTypeName;
  else
    name = platform::Registry::Global().NameOf<T>();
  caller.engine().log().Error(std::string(caller.typeName()) + ": no " + std::string(name) + " in the scene");
  return nullptr;
}
