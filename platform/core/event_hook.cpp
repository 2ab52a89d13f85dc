#include "platform/event_hook.h"

#include <cstdio>

#include "platform/engine.h"

namespace platform::detail {

namespace {
thread_local int g_hookDepth = 0;
thread_local bool g_hookChainCut = false;  // until the outermost invocation returns

// The engine of an object in a live scene, or null.
Engine* EngineOf(Object* object) {
  if (auto* component = dynamic_cast<Component*>(object)) object = &component->gameObject();
  auto* gameObject = dynamic_cast<GameObject*>(object);
  return gameObject && gameObject->scene() ? &gameObject->scene()->engine() : nullptr;
}
}  // namespace

HookNesting::HookNesting(const HookPlace& place, const Ref<Object>* firstTarget)
    : _allowed(!g_hookChainCut && g_hookDepth < kMaxHookNesting) {
  ++g_hookDepth;
  if (_allowed || g_hookChainCut) return;
  g_hookChainCut = true;
  GameObject* object = place.object.get();
  std::string name = object ? "'" + object->path() + "' " + (place.field.empty() ? "hook" : place.field)
                            : std::string("a hook added by code");
  std::string text = "hooks nested " + std::to_string(kMaxHookNesting) + " deep at " + name +
                     " (a hook that reaches itself?); the nested call is skipped";
  Engine* engine = EngineOf(object);
  if (!engine && firstTarget) engine = EngineOf(firstTarget->get());
  if (engine)
    engine->log().Error(text);
  else
    std::fprintf(stderr, "error: %s\n", text.c_str());
}

HookNesting::~HookNesting() {
  if (--g_hookDepth == 0) g_hookChainCut = false;
}

}  // namespace platform::detail
