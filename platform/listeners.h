#pragma once
// Listeners added by code, and the subscriptions that keep them.
//
//   _onStart = manager->loadLevelEvent.AddListener([this] { OnStart(); });  // a Subscription member
//
// A listener stays subscribed for as long as its Subscription lives: a component that dies
// mid-frame takes its listeners with it. A subscription that outlives its source is harmless.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
// What a subscription reaches its source through; gone when the source is.
class ListenerSource {
 public:
  virtual ~ListenerSource() = default;
  virtual void Remove(uint64_t id) = 0;
};
}  // namespace detail

/// Keeps one listener subscribed until it is reset, destroyed or assigned over. Moving passes
/// the subscription on; a copy (a component copied with its template) starts unsubscribed.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::ListenerSource> source, uint64_t id) : _source(std::move(source)), _id(id) {}
  ~Subscription() { reset(); }
  Subscription(Subscription&& other) noexcept : _source(std::move(other._source)), _id(other._id) {
    other._source.reset();
  }
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      _source = std::move(other._source);
      _id = other._id;
      other._source.reset();
    }
    return *this;
  }
  Subscription(const Subscription&) {}
  Subscription& operator=(const Subscription&) = delete;

  /// Unsubscribes now; safe when already unsubscribed or the source is gone.
  void reset() {
    if (auto source = _source.lock()) source->Remove(_id);
    _source.reset();
  }
  /// Subscribed to a source that still exists.
  bool active() const { return !_source.expired(); }

 private:
  std::weak_ptr<detail::ListenerSource> _source;
  uint64_t _id = 0;
};

/// The listeners of one source, called in the order they were added. One added while they are
/// being called is called from the next call on; one removed is not called again at all, even
/// in the call under way, since whoever held its subscription may be gone. A copy starts with
/// none: listeners belong to whoever added them.
template <class... Args>
class Listeners {
 public:
  using Listener = std::function<void(Args...)>;

  Listeners() = default;
  Listeners(const Listeners&) {}
  Listeners& operator=(const Listeners&) { return *this; }

  Subscription Add(Listener listener) {
    if (!_core) _core = std::make_shared<Core>();
    auto next = std::make_shared<List>(*_core->list);
    uint64_t id = ++_core->lastId;
    next->push_back(std::make_shared<Entry>(Entry{id, std::move(listener), false}));
    _core->list = std::move(next);
    return Subscription(_core, id);
  }
  /// Drops every listener; their subscriptions go inactive.
  void Clear() {
    if (!_core) return;
    for (const auto& entry : *_core->list) entry->removed = true;
    _core.reset();
  }
  size_t size() const { return _core ? _core->list->size() : 0; }

  void Call(Args... args) const { snapshot().Call(args...); }

 private:
  struct Entry {
    uint64_t id;
    Listener listener;
    bool removed;
  };
  using List = std::vector<std::shared_ptr<Entry>>;

 public:
  /// The listeners as they stand when it is taken, to be called later.
  class Snapshot {
   public:
    explicit Snapshot(std::shared_ptr<const List> list) : _list(std::move(list)) {}
    void Call(Args... args) const {
      if (_list)
        for (const auto& entry : *_list)
          if (!entry->removed) entry->listener(args...);
    }

   private:
    std::shared_ptr<const List> _list;
  };
  Snapshot snapshot() const { return Snapshot(_core ? _core->list : nullptr); }

 private:
  struct Core final : detail::ListenerSource {
    std::shared_ptr<const List> list = std::make_shared<const List>();
    uint64_t lastId = 0;
    void Remove(uint64_t id) override {
      auto next = std::make_shared<List>(*list);
      std::erase_if(*next, [id](const auto& entry) {
        if (entry->id != id) return false;
        entry->removed = true;
        return true;
      });
      list = std::move(next);
    }
  };
  std::shared_ptr<Core> _core;
};

}  // namespace platform
