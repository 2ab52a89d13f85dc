#pragma once
// EventHook: a list of callbacks wired in the data files (persistent entries) plus runtime
// listeners added by code. Invoking calls the entries in order, then the listeners in the
// order they were added. Adding or removing during an invocation affects the next one only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/scene.h"

namespace platform {

using ListenerId = uint64_t;

template <class... Args>
class EventHook {
 public:
  using Listener = std::function<void(Args...)>;
  /// A wired entry calls an operation on its target; it is skipped once the target is gone.
  struct Entry {
    Ref<Object> target;
    std::function<void(Object& target, Args... args)> call;
  };

  EventHook() = default;
  /// Copies carry the wired entries (their targets remapped when a template is copied), not
  /// the runtime listeners, which belong to whoever added them.
  EventHook(const EventHook& other) : _entries(other._entries) {}
  EventHook& operator=(const EventHook& other) {
    _entries = other._entries;
    return *this;
  }

  void AddEntry(Entry entry) { _entries.push_back(std::move(entry)); }
  const std::vector<Entry>& entries() const { return _entries; }

  ListenerId AddListener(Listener listener) {
    auto next = _listeners ? std::make_shared<List>(*_listeners) : std::make_shared<List>();
    ListenerId id = ++_nextId;
    next->push_back({id, std::move(listener)});
    _listeners = std::move(next);
    return id;
  }
  void RemoveListener(ListenerId id) {
    if (!_listeners) return;
    auto next = std::make_shared<List>(*_listeners);
    std::erase_if(*next, [id](const auto& l) { return l.first == id; });
    _listeners = std::move(next);
  }
  void RemoveAllListeners() { _listeners.reset(); }
  size_t listenerCount() const { return _listeners ? _listeners->size() : 0; }
  /// True when there is nothing to call.
  bool empty() const { return _entries.empty() && listenerCount() == 0; }

  void Invoke(Args... args) const {
    auto listeners = _listeners;  // the list as it stands when the invocation begins
    size_t entryCount = _entries.size();
    for (size_t i = 0; i < entryCount && i < _entries.size(); ++i) {
      const Entry& entry = _entries[i];
      if (Object* target = entry.target.get()) entry.call(*target, args...);
    }
    if (listeners)
      for (const auto& [id, listener] : *listeners) listener(args...);
  }

 private:
  using List = std::vector<std::pair<ListenerId, Listener>>;
  std::vector<Entry> _entries;
  std::shared_ptr<const List> _listeners;
  ListenerId _nextId = 0;
};

}  // namespace platform
