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

/// target, or null after logging "<caller>: <field> is not set": for a reference read through
/// an interface, such as the hub's weapon.
template <class T>
T* Checked(const platform::Component& caller, T* target, std::string_view field) {
  if (!target) detail::ReportNotSet(caller, field);
  return target;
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
