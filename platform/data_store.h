#pragma once
// The player's durable store: preferences and the analytics outbox, in one SQLite file of the
// user's data folder. Every write is committed at once.

#include <filesystem>
#include <memory>

#include "platform/analytics.h"
#include "platform/prefs.h"

namespace platform {

class Engine;
class Log;

/// $XDG_DATA_HOME/sling/sling.db, else ~/.local/share/sling/sling.db; empty when neither
/// variable is set.
std::filesystem::path DefaultStorePath();

struct UserStore {
  std::unique_ptr<PrefsBackend> prefs;
  /// Null when the store could not be opened at all.
  std::unique_ptr<AnalyticsOutbox> outbox;
};

/// Opens the store at file, creating it and its folder. A corrupt or unreadable store is
/// moved aside ("<file>.corrupt-<time>") with a warning and a fresh one begins; when even
/// that fails, or something other than a file stands at its name, preferences live in
/// memory for this run. ":memory:" keeps everything in memory.
UserStore OpenUserStore(const std::filesystem::path& file, Log& log);
/// Opens the store and makes the engine's PrefsStore and AnalyticsService use it.
void UseUserStore(Engine& engine, const std::filesystem::path& file);

}  // namespace platform
