#pragma once
// The player's durable store: preferences and the analytics outbox, in one SQLite file of the
// user's data folder (in a browser, the page's local storage). Every write is committed at once.

#include <chrono>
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

/// How long opening waits for a store that another program holds. [Units: ms]
inline constexpr std::chrono::milliseconds kStoreBusyWait{2000};

/// Opens the store at file, creating it and its folder. A damaged store (not a database, or
/// failing its integrity check) is moved aside with its journal files ("<file>.corrupt-<time>",
/// never over an earlier copy) with a warning, and a fresh one begins. A store that another
/// program still holds after busyWait, or that cannot be written, is left alone: this run
/// keeps its preferences in memory, starting from what can be read of it. So does a run
/// whose store cannot be made, or when something other than a file stands at its name.
/// A game holds the store it opens until it closes it ("<file>.lock" beside it); a second game
/// on the same store is warned and plays on a copy in memory, so that neither one's progress
/// overwrites the other's. ":memory:" keeps everything in memory.
UserStore OpenUserStore(const std::filesystem::path& file, Log& log,
                        std::chrono::milliseconds busyWait = kStoreBusyWait);
/// Opens the store and makes the engine's PrefsStore and AnalyticsService use it.
void UseUserStore(Engine& engine, const std::filesystem::path& file);

}  // namespace platform
