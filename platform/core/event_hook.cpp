#include "platform/event_hook.h"

#include <cstdio>
#include <vector>

#include "platform/engine.h"

namespace platform::detail {

namespace {
thread_local std::vector<const HookPlace*> g_hookChain;  // the invocations under way, outermost first
thread_local bool g_hookChainCut = false;                // until the outermost invocation returns

// The engine of an object in a live scene, or null.
Engine* EngineOf(Object* object) {
  if (auto* component = dynamic_cast<Component*>(object)) object = &component->gameObject();
  auto* gameObject = dynamic_cast<GameObject*>(object);
  return gameObject && gameObject->scene() ? &gameObject->scene()->engine() : nullptr;
}
}  // namespace

HookNesting::HookNesting(const HookPlace& place, const Ref<Object>* firstTarget)
    : _allowed(!g_hookChainCut && g_hookChain.size() < static_cast<size_t>(kMaxHookNesting)) {
  if (_allowed) {
    g_hookChain.push_back(&place);
    return;
  }
  if (g_hookChainCut) return;
  g_hookChainCut = true;
  // The hook cut may be any hook the loop passes through; name the nearest one wired in data.
  GameObject* object = place.object.get();
  const HookPlace* named = &place;
  for (auto it = g_hookChain.rbegin(); !object && it != g_hookChain.rend(); ++it)
    if ((object = (*it)->object.get())) named = *it;
  std::string name = object ? "'" + object->path() + "' " + (named->field.empty() ? "hook" : named->field)
                            : std::string("a hook set up by code");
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
  if (_allowed) g_hookChain.pop_back();
  if (g_hookChain.empty()) g_hookChainCut = false;
}

}  // namespace platform::detail
