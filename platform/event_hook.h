#pragma once
// EventHook: a list of callbacks wired in the data files (persistent entries) plus runtime
// listeners added by code, each kept by its Subscription. Invoking calls the entries in
// order, then the listeners in the order they were added. A listener added during an
// invocation is heard from the next one; one removed is not called again, not even in the
// invocation under way. An entry whose target is gone is skipped.
//
// Hooks invoked from inside hooks nest; a chain that nests past kMaxHookNesting (a toggle
// whose hook sets the same toggle) is cut with an error naming the hook, and the frame goes on.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/listeners.h"
#include "platform/scene.h"

namespace platform {

/// Hook invocations inside hook invocations, at most.
inline constexpr int kMaxHookNesting = 16;

namespace detail {
/// Where the data wired a hook, for messages: its object and field.
struct HookPlace {
  Ref<GameObject> object;
  std::string field;
};

/// Counts one hook invocation for as long as it lives. Past the bound it logs an error naming
/// the hook and is not allowed; so is every hook invoked until the outermost one returns,
/// since a hook that reaches itself twice would otherwise retry the cut exponentially often.
class HookNesting {
 public:
  /// firstTarget, of the hook's first entry, tells a hook not wired in data which log to use.
  HookNesting(const HookPlace& place, const Ref<Object>* firstTarget);
  ~HookNesting();
  HookNesting(const HookNesting&) = delete;
  HookNesting& operator=(const HookNesting&) = delete;
  bool allowed() const { return _allowed; }

 private:
  bool _allowed;
};
}  // namespace detail

/// What data wired into a hook, whatever its arguments: checks follow hooks through the
/// operations their entries call.
class WiredHook {
 public:
  /// The target and "Type.Operation" of each wired entry, in order.
  virtual void VisitWiring(
      const std::function<void(const Object* target, std::string_view operation)>& visit) const = 0;

 protected:
  ~WiredHook() = default;
};

template <class... Args>
class EventHook final : public WiredHook {
 public:
  using Listener = typename Listeners<Args...>::Listener;
  /// A wired entry calls an operation on its target; it is skipped once the target is gone.
  struct Entry {
    Ref<Object> target;
    std::function<void(Object& target, Args... args)> call;
    /// "Type.Operation" as registered, for checks of what the data wires.
    std::string operation = {};
  };

  EventHook() = default;
  /// Copies carry the wired entries and their place (remapped when a template is copied), not
  /// the runtime listeners, which belong to whoever added them.
  EventHook(const EventHook& other) : _entries(other._entries), _place(other._place) {}
  EventHook& operator=(const EventHook& other) {
    _entries = other._entries;
    _place = other._place;
    return *this;
  }

  void AddEntry(Entry entry) { _entries.push_back(std::move(entry)); }
  const std::vector<Entry>& entries() const { return _entries; }
  /// The object and field the data wired this hook in; errors about it name them.
  void SetPlace(GameObject* object, std::string field) { _place = {object, std::move(field)}; }

  /// The listener is called until its subscription goes away.
  Subscription AddListener(Listener listener) { return _listeners.Add(std::move(listener)); }
  void RemoveAllListeners() { _listeners.Clear(); }
  size_t listenerCount() const { return _listeners.size(); }
  /// True when there is nothing to call.
  bool empty() const { return _entries.empty() && listenerCount() == 0; }

  void VisitWiring(const std::function<void(const Object* target, std::string_view operation)>& visit) const override {
    for (const Entry& entry : _entries) visit(entry.target.get(), entry.operation);
  }

  void Invoke(Args... args) const {
    detail::HookNesting nesting(_place, _entries.empty() ? nullptr : &_entries.front().target);
    if (!nesting.allowed()) return;
    auto listeners = _listeners.snapshot();
    size_t entryCount = _entries.size();
    for (size_t i = 0; i < entryCount && i < _entries.size(); ++i) {
      const Entry& entry = _entries[i];
      if (Object* target = entry.target.get()) entry.call(*target, args...);
    }
    listeners.Call(args...);
  }

 private:
  std::vector<Entry> _entries;
  detail::HookPlace _place;
  Listeners<Args...> _listeners;
};

}  // namespace platform
