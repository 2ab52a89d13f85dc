// The player's store in a browser: the page's local storage, which keeps every write at once
// and across reloads, under keys that start with the store's name. A page whose storage is
// refused (a private window, a full quota) plays on with its preferences in memory.

#include <emscripten.h>

#include <chrono>
#include <string>

#include "platform/data_store.h"
#include "platform/engine.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// 1 when the page may keep data.
EM_JS(int, StorageWorks, (), {
  try {
    localStorage.setItem("sling:probe", "1");
    localStorage.removeItem("sling:probe");
    return 1;
  } catch (e) {
    return 0;
  }
});

// 1 with the value in *out, 0 when the key is absent, -1 when what is stored is not a number.
EM_JS(int, StorageGetInt, (const char* key, int* out), {
  const text = localStorage.getItem(UTF8ToString(key));
  if (text == null) return 0;
  const n = Number.parseInt(text, 10);
  if (String(n) != text || n > 2147483647 || n < -2147483648) return -1;
  HEAP32[out >> 2] = n;
  return 1;
});

// 0 when the browser refuses the write.
EM_JS(int, StorageSetInt, (const char* key, int value), {
  try {
    localStorage.setItem(UTF8ToString(key), String(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

// The outbox is one list of events, a JSON object a line.
EM_JS(int, StorageAppendEvent, (const char* key, double created, const char* status, const char* name), {
  try {
    const k = UTF8ToString(key);
    const line = JSON.stringify({created : created, status : UTF8ToString(status), name : UTF8ToString(name)});
    localStorage.setItem(k, (localStorage.getItem(k) || "") + line + "\n");
    return 1;
  } catch (e) {
    return 0;
  }
});

// A refused write is said once: the game goes on with the value it set.
class RefusalNotice {
 public:
  explicit RefusalNotice(Log& log) : _log(log) {}
  void Say(const std::string& what) {
    if (_said) return;
    _said = true;
    _log.Warning("preferences: the browser refuses to keep " + what + "; this page's progress may be lost on reload");
  }

 private:
  Log& _log;
  bool _said = false;
};

class BrowserPrefs final : public PrefsBackend {
 public:
  BrowserPrefs(std::string prefix, Log& log) : _prefix(std::move(prefix)), _log(log), _refusal(log) {}

  std::optional<int> Get(std::string_view key) override {
    if (auto kept = _memory.Get(key)) return kept;
    int value = 0;
    std::string name = _prefix + std::string(key);
    switch (StorageGetInt(name.c_str(), &value)) {
      case 1: return value;
      case -1:
        _log.Warning("preferences: the stored '" + std::string(key) + "' is not a whole number; it is ignored");
        return std::nullopt;
      default: return std::nullopt;
    }
  }
  void Set(std::string_view key, int value) override {
    std::string name = _prefix + std::string(key);
    if (StorageSetInt(name.c_str(), value)) return;
    _memory.Set(key, value);
    _refusal.Say("'" + std::string(key) + "'");
  }

 private:
  std::string _prefix;
  Log& _log;
  RefusalNotice _refusal;
  MemoryPrefs _memory;  // what the browser refused to keep
};

class BrowserOutbox final : public AnalyticsOutbox {
 public:
  BrowserOutbox(std::string key, Log& log) : _key(std::move(key)), _refusal(log) {}
  void Append(const ProgressionEvent& event) override {
    double created = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string status(ProgressionStatusName(event.status));
    if (!StorageAppendEvent(_key.c_str(), created, status.c_str(), event.name.c_str())) _refusal.Say("the statistics");
  }

 private:
  std::string _key;
  RefusalNotice _refusal;
};

}  // namespace

fs::path DefaultStorePath() { return "sling"; }

UserStore OpenUserStore(const fs::path& file, Log& log, std::chrono::milliseconds) {
  if (file == ":memory:") return {std::make_unique<MemoryPrefs>(), nullptr};
  if (!StorageWorks()) {
    log.Warning(
        "preferences: this page may not keep data (the browser refuses its storage); this run keeps its "
        "preferences in memory");
    return {std::make_unique<MemoryPrefs>(), nullptr};
  }
  const std::string prefix = file.string() + ":";
  return {std::make_unique<BrowserPrefs>(prefix + "pref:", log),
          std::make_unique<BrowserOutbox>(prefix + "outbox", log)};
}


}  // namespace platform
