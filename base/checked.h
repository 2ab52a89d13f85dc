#pragma once
// Cross-references that the scene data may have left empty. An empty one is reported in the
// log, naming who needed it and the field, and the caller skips that step.

#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/scene.h"

/// The target of ref, or null after logging "<caller>: <field> is not set".
template <class T>
T* Checked(const platform::Component& caller, const platform::Ref<T>& ref, std::string_view field) {
  if (T* target = ref.get()) return target;
  caller.engine().log().Error(std::string(caller.typeName()) + ": " + std::string(field) + " is not set");
  return nullptr;
}

/// The scene's single T, or null after logging "<caller>: no <T> in the scene".
template <class T>
T* CheckedInstance(const platform::Component& caller) {
  if (T* instance = T::Instance(caller.engine())) return instance;
  caller.engine().log().Error(std::string(caller.typeName()) + ": no " +
                              std::string(platform::Registry::Global().NameOf<T>()) + " in the scene");
  return nullptr;
}
