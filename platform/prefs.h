#pragma once
// Persistent integer preferences by string key. Every write is durable at once.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Engine;

/// Where preferences are kept. The engine starts with one in memory; the binary installs the
/// durable store.
class PrefsBackend {
 public:
  virtual ~PrefsBackend() = default;
  virtual std::optional<int> Get(std::string_view key) = 0;
  virtual void Set(std::string_view key, int value) = 0;
};

class PrefsStore {
 public:
  explicit PrefsStore(Engine& engine);
  ~PrefsStore();

  /// The stored value, or defaultValue when the key is absent.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  /// Stores and records the write in the trace ("prefs").
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;

  void SetBackend(std::unique_ptr<PrefsBackend> backend);

 private:
  Engine& _engine;
  std::unique_ptr<PrefsBackend> _backend;
};

/// Keeps preferences in memory only (tests, and runs that must not touch the player's file).
class MemoryPrefs final : public PrefsBackend {
 public:
  using Values = std::map<std::string, int, std::less<>>;
  explicit MemoryPrefs(Values values = {}) : _values(std::move(values)) {}

  std::optional<int> Get(std::string_view key) override;
  void Set(std::string_view key, int value) override;

 private:
  Values _values;
};

}  // namespace platform
