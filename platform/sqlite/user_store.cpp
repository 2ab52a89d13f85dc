// Preferences and the analytics outbox over SQLite. The write-ahead log with full syncing
// makes each autocommitted statement durable when it returns, across a crash of the game or
// of the machine. Keys and values are always bound, never spliced into statements.

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <map>

#include "platform/data_store.h"
#include "platform/engine.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

class Database {
 public:
  Database(sqlite3* db, Log& log) : _db(db), _log(log) {}
  ~Database() {
    sqlite3_finalize(_setPref);
    sqlite3_finalize(_appendEvent);
    sqlite3_close(_db);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Log& log() const { return _log; }
  // Prepared once; finalised with the connection.
  sqlite3_stmt*& setPrefStatement() { return _setPref; }
  sqlite3_stmt*& appendEventStatement() { return _appendEvent; }

 private:
  sqlite3* _db;
  Log& _log;
  sqlite3_stmt* _setPref = nullptr;
  sqlite3_stmt* _appendEvent = nullptr;
};

// Runs a statement to its end; false with the reason on failure.
bool Run(sqlite3_stmt* statement, std::string& why) {
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  bool ok = rc == SQLITE_DONE;
  if (!ok) why = sqlite3_errmsg(sqlite3_db_handle(statement));
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return ok;
}

bool Exec(sqlite3* db, const char* sql, std::string& why) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  why = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

bool Prepare(sqlite3* db, const char* sql, sqlite3_stmt*& out, std::string& why) {
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr) == SQLITE_OK) return true;
  why = sqlite3_errmsg(db);
  return false;
}

class SqlitePrefs final : public PrefsBackend {
 public:
  SqlitePrefs(std::shared_ptr<Database> db, std::map<std::string, int, std::less<>> values)
      : _db(std::move(db)), _values(std::move(values)) {}

  std::optional<int> Get(std::string_view key) override {
    auto it = _values.find(key);
    return it == _values.end() ? std::nullopt : std::optional<int>(it->second);
  }

  void Set(std::string_view key, int value) override {
    _values.insert_or_assign(std::string(key), value);
    sqlite3_stmt* s = _db->setPrefStatement();
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, value);
    std::string why;
    if (!Run(s, why) && !_warned) {
      _warned = true;
      _db->log().Warning("preferences: cannot save '" + std::string(key) + "': " + why +
                         "; this run keeps its preferences in memory");
    }
  }

 private:
  std::shared_ptr<Database> _db;
  std::map<std::string, int, std::less<>> _values;  // every stored key, read once at opening
  bool _warned = false;
};

class SqliteOutbox final : public AnalyticsOutbox {
 public:
  explicit SqliteOutbox(std::shared_ptr<Database> db) : _db(std::move(db)) {}

  void Append(const ProgressionEvent& event) override {
    sqlite3_stmt* s = _db->appendEventStatement();
    double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string_view status = ProgressionStatusName(event.status);
    sqlite3_bind_double(s, 1, now);
    sqlite3_bind_text(s, 2, status.data(), static_cast<int>(status.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, event.name.data(), static_cast<int>(event.name.size()), SQLITE_TRANSIENT);
    std::string why;
    if (!Run(s, why) && !_warned) {
      _warned = true;
      _db->log().Warning("analytics: cannot keep events in the outbox: " + why);
    }
  }

 private:
  std::shared_ptr<Database> _db;
  bool _warned = false;
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS analytics_outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, created REAL NOT NULL,"
    " status TEXT NOT NULL, name TEXT NOT NULL);";

// Opens and checks the store; null with the reason when it is unusable.
UserStore TryOpen(const fs::path& file, Log& log, std::string& why) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto db = std::make_shared<Database>(raw, log);
  if (rc != SQLITE_OK) {
    why = raw ? sqlite3_errmsg(raw) : "out of memory";
    return {};
  }
  sqlite3_busy_timeout(raw, 2000);
  sqlite3_stmt* check = nullptr;
  if (!Prepare(raw, "PRAGMA quick_check", check, why)) return {};
  bool healthy = false;
  if (sqlite3_step(check) == SQLITE_ROW) {
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    healthy = verdict && std::string_view(verdict) == "ok";
    if (!healthy) why = "integrity check: " + std::string(verdict ? verdict : "no answer");
  } else {
    why = sqlite3_errmsg(raw);
  }
  sqlite3_finalize(check);
  if (!healthy) return {};
  if (!Exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", why) || !Exec(raw, kSchema, why) ||
      !Prepare(raw,
               "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
               db->setPrefStatement(), why) ||
      !Prepare(raw, "INSERT INTO analytics_outbox(created, status, name) VALUES(?1, ?2, ?3)",
               db->appendEventStatement(), why))
    return {};

  std::map<std::string, int, std::less<>> values;
  sqlite3_stmt* read = nullptr;
  if (!Prepare(raw, "SELECT key, value FROM prefs", read, why)) return {};
  while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
    if (key && sqlite3_column_type(read, 1) == SQLITE_INTEGER)
      values.emplace(std::string(key, sqlite3_column_bytes(read, 0)), sqlite3_column_int(read, 1));
  }
  sqlite3_finalize(read);
  if (rc != SQLITE_DONE) {
    why = sqlite3_errmsg(raw);
    return {};
  }
  return {std::make_unique<SqlitePrefs>(db, std::move(values)), std::make_unique<SqliteOutbox>(db)};
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

fs::path DefaultStorePath() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "sling" / "sling.db";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "sling" / "sling.db";
  return {};
}

UserStore OpenUserStore(const fs::path& file, Log& log) {
  std::string why;
  bool inMemory = file == ":memory:";
  std::error_code ec;
  if (!inMemory && file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (UserStore store = TryOpen(file, log, why); store.prefs) return store;

  // Only a file is a store that can be moved aside: a folder named by mistake stays where it is.
  if (!inMemory && fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
    why = "it is not a file";
  } else if (!inMemory && fs::exists(file, ec)) {
    fs::path aside = file;
    aside += ".corrupt-" + Timestamp();
    fs::rename(file, aside, ec);
    if (ec) {
      why += "; it cannot be moved aside: " + ec.message();
    } else {
      // The journal files belong to the store that was moved; a fresh store must not pick them up.
      for (const char* suffix : {"-wal", "-shm"}) {
        fs::path side = file;
        side += suffix;
        fs::remove(side, ec);
      }
      log.Warning("preferences: the store '" + file.string() + "' is unusable (" + why + "); moved to '" +
                  aside.string() + "', starting on defaults");
      if (UserStore store = TryOpen(file, log, why); store.prefs) return store;
    }
  }
  log.Warning("preferences: cannot open the store '" + file.string() + "' (" + why +
              "); this run keeps its preferences in memory");
  return {std::make_unique<MemoryPrefs>(), nullptr};
}

void UseUserStore(Engine& engine, const fs::path& file) {
  UserStore store = OpenUserStore(file, engine.log());
  engine.Service<PrefsStore>().SetBackend(std::move(store.prefs));
  if (store.outbox) engine.Service<AnalyticsService>().SetOutbox(std::move(store.outbox));
}

}  // namespace platform
