// Preferences and the analytics outbox over SQLite. The write-ahead log with full syncing
// makes each autocommitted statement durable when it returns, across a crash of the game or
// of the machine. Keys and values are always bound, never spliced into statements.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <map>
#include <string>

#include "platform/data_store.h"
#include "platform/engine.h"
#include "platform/math.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The claim of one game on a store, for as long as it plays: an exclusive lock on a file beside
// it, which the system gives back however the game ends.
class StoreLock {
 public:
  enum class Outcome { Taken, HeldByAnother, Unavailable };
  explicit StoreLock(const fs::path& store) {
    _fd = ::open((store.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (_fd < 0) return;
    if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) {
      _outcome = Outcome::Taken;
      return;
    }
    if (errno == EWOULDBLOCK) _outcome = Outcome::HeldByAnother;
    ::close(_fd);
    _fd = -1;
  }
  ~StoreLock() {
    if (_fd >= 0) ::close(_fd);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  Outcome outcome() const { return _outcome; }

 private:
  int _fd = -1;
  // A folder that cannot take the lock file cannot take the store's journal either: the
  // store's own opening then says what is wrong.
  Outcome _outcome = Outcome::Unavailable;
};

class Database {
 public:
  Database(sqlite3* db, Log& log, std::shared_ptr<const StoreLock> lock) : _db(db), _log(log), _lock(std::move(lock)) {}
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
  std::shared_ptr<const StoreLock> _lock;  // given back after the connection closes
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

using Values = MemoryPrefs::Values;

class SqlitePrefs final : public PrefsBackend {
 public:
  SqlitePrefs(std::shared_ptr<Database> db, Values values) : _db(std::move(db)), _values(std::move(values)) {}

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
  Values _values;  // every stored key, read once at opening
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

// Why a store could not be used. Only damage justifies moving the player's file aside: a store
// that another program holds, or that this user may not write, is still the player's progress.
struct Trouble {
  enum class Kind { Busy, Damaged, Other };
  Kind kind = Kind::Other;
  std::string why;
};

Trouble TroubleOf(sqlite3* db, int rc) {
  using enum Trouble::Kind;
  std::string why = db ? sqlite3_errmsg(db) : "out of memory";
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {Busy, why};
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return {Damaged, why};
    default: return {Other, why};
  }
}

// Every stored preference; a value beyond 32 bits (written by another tool) reads as the
// nearest 32-bit limit, with a warning. False with the trouble when the table cannot be read.
bool ReadValues(sqlite3* db, const fs::path& file, Log& log, Values& values, Trouble& trouble) {
  sqlite3_stmt* read = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &read, nullptr);
  if (rc != SQLITE_OK) {
    trouble = TroubleOf(db, rc);
    return false;
  }
  while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
    if (!key || sqlite3_column_type(read, 1) != SQLITE_INTEGER) continue;
    std::string name(key, sqlite3_column_bytes(read, 0));
    sqlite3_int64 stored = sqlite3_column_int64(read, 1);
    int value = SaturateToInt(stored);
    if (value != stored)
      log.Warning("preferences: '" + name + "' in '" + file.string() + "' holds " + std::to_string(stored) +
                  ", beyond the 32 bits of a preference; it reads as " + std::to_string(value));
    values.insert_or_assign(std::move(name), value);
  }
  sqlite3_finalize(read);
  if (rc == SQLITE_DONE) return true;
  trouble = TroubleOf(db, rc);
  return false;
}

// Opens, checks and readies the store; empty with the trouble when it is unusable. Locks held
// by another program are waited for up to busyWait.
UserStore TryOpen(const fs::path& file, Log& log, std::chrono::milliseconds busyWait,
                  const std::shared_ptr<const StoreLock>& lock, Trouble& trouble) {
  trouble = {};
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto db = std::make_shared<Database>(raw, log, lock);
  auto failed = [&](int code) {
    trouble = TroubleOf(raw, code);
    return UserStore{};
  };
  if (rc != SQLITE_OK) return failed(rc);
  sqlite3_busy_timeout(raw, static_cast<int>(busyWait.count()));
  // Until the store proves healthy, closing it must not fold its journal into it and delete
  // the journal: a damaged store moves aside whole.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_stmt* check = nullptr;
  if ((rc = sqlite3_prepare_v2(raw, "PRAGMA quick_check", -1, &check, nullptr)) != SQLITE_OK) return failed(rc);
  rc = sqlite3_step(check);
  if (rc == SQLITE_ROW) {
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    if (!verdict || std::string_view(verdict) != "ok")
      trouble = {Trouble::Kind::Damaged, "integrity check: " + std::string(verdict ? verdict : "no answer")};
  } else {
    trouble = TroubleOf(raw, rc);
  }
  sqlite3_finalize(check);
  if (rc != SQLITE_ROW || !trouble.why.empty()) return {};
  // A write lock taken and given back at once: a long write of another program shows here,
  // not as a stall at the first preference the game saves.
  for (const char* sql : {"PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", kSchema, "BEGIN IMMEDIATE; COMMIT;"})
    if ((rc = sqlite3_exec(raw, sql, nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc);
  if ((rc = sqlite3_prepare_v3(
           raw, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
           -1, SQLITE_PREPARE_PERSISTENT, &db->setPrefStatement(), nullptr)) != SQLITE_OK ||
      (rc = sqlite3_prepare_v3(raw, "INSERT INTO analytics_outbox(created, status, name) VALUES(?1, ?2, ?3)", -1,
                               SQLITE_PREPARE_PERSISTENT, &db->appendEventStatement(), nullptr)) != SQLITE_OK)
    return failed(rc);
  Values values;
  if (!ReadValues(raw, file, log, values, trouble)) return {};
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return {std::make_unique<SqlitePrefs>(db, std::move(values)), std::make_unique<SqliteOutbox>(db)};
}

// What can still be read of a store that cannot be used, without writing to it: the run then
// starts from the player's progress instead of defaults. Empty when nothing can be read.
Values ReadOnlyCopy(const fs::path& file, Log& log, std::chrono::milliseconds busyWait) {
  Values values;
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(raw, static_cast<int>(busyWait.count()));
    Trouble ignored;
    if (!ReadValues(raw, file, log, values, ignored)) values.clear();
  }
  sqlite3_close(raw);
  return values;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// "<file>.corrupt-<time>", with "-2", "-3", ... after it when an earlier copy of the same
// second is there, so that no backup replaces another.
fs::path AsideName(const fs::path& file) {
  std::string stem = file.string() + ".corrupt-" + Timestamp();
  fs::path aside = stem;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec) || fs::exists(aside.string() + "-wal", ec); ++n)
    aside = stem + "-" + std::to_string(n);
  return aside;
}

// The journal files belong to the store: they go along with it, and a fresh store must not
// pick up a journal of the damaged one.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Moves a damaged store and its companions aside; false with the reason in why.
bool MoveAside(const fs::path& file, fs::path& aside, std::string& why) {
  aside = AsideName(file);
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    why += "; it cannot be moved aside: " + ec.message();
    return false;
  }
  for (const char* suffix : kCompanions) {
    fs::path companion = file.string() + suffix;
    if (!fs::exists(companion, ec)) continue;
    fs::rename(companion, aside.string() + suffix, ec);
    // A companion left behind would be read into the fresh store.
    if (ec && (fs::remove(companion, ec), fs::exists(companion, ec))) {
      why += "; its '" + std::string(suffix) + "' file stays in the way";
      return false;
    }
  }
  return true;
}

}  // namespace

fs::path DefaultStorePath() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "sling" / "sling.db";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "sling" / "sling.db";
  return {};
}

UserStore OpenUserStore(const fs::path& file, Log& log, std::chrono::milliseconds busyWait) {
  Trouble trouble;
  bool inMemory = file == ":memory:";
  std::error_code ec;
  if (!inMemory && file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  std::shared_ptr<const StoreLock> lock;
  if (!inMemory && (!fs::exists(file, ec) || fs::is_regular_file(file, ec))) {
    lock = std::make_shared<const StoreLock>(file);
    // Each game writes only what it changes, over what it read at start: two on one store
    // would leave a mix of both, so the second plays on a copy.
    if (lock->outcome() == StoreLock::Outcome::HeldByAnother) {
      Values copy = ReadOnlyCopy(file, log, busyWait);
      log.Warning("preferences: the store '" + file.string() +
                  "' is in use by another game; this run plays on a copy of it in memory and saves none of its "
                  "progress");
      return {std::make_unique<MemoryPrefs>(std::move(copy)), nullptr};
    }
  }
  if (UserStore store = TryOpen(file, log, busyWait, lock, trouble); store.prefs) return store;

  bool exists = !inMemory && fs::exists(file, ec);
  // Only a file is a store that can be moved aside: a folder named by mistake stays where it is.
  if (exists && !fs::is_regular_file(file, ec)) {
    trouble = {Trouble::Kind::Other, "it is not a file"};
  } else if (exists && trouble.kind == Trouble::Kind::Damaged) {
    fs::path aside;
    if (MoveAside(file, aside, trouble.why)) {
      log.Warning("preferences: the store '" + file.string() + "' is unusable (" + trouble.why + "); moved to '" +
                  aside.string() + "', starting on defaults");
      if (UserStore store = TryOpen(file, log, busyWait, lock, trouble); store.prefs) return store;
    }
  } else if (exists) {
    Values copy = ReadOnlyCopy(file, log, busyWait);
    std::string held = trouble.kind == Trouble::Kind::Busy ? "is held by another program" : "cannot be used";
    log.Warning("preferences: the store '" + file.string() + "' " + held + " (" + trouble.why +
                "); the file is left alone and this run keeps its preferences in memory, " +
                (copy.empty() ? "starting on defaults" : "starting from a copy of it"));
    return {std::make_unique<MemoryPrefs>(std::move(copy)), nullptr};
  }
  log.Warning("preferences: cannot open the store '" + file.string() + "' (" + trouble.why +
              "); this run keeps its preferences in memory");
  return {std::make_unique<MemoryPrefs>(), nullptr};
}


}  // namespace platform
