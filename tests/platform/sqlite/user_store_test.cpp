/*
 * Exercises the preference and analytics store on a real SQLite file: the fixture's tests open it
 * with OpenUserStore or UseUserStore, write through it, then check the values it returns, the
 * messages it logs, or what a separate SQLite connection and the file system show. Each of those
 * tests works in its own folder and gathers log messages, so it can require silence or one
 * particular complaint. The situations include a killed writer, damaged files, locks held
 * elsewhere and paths where no store can be made. Scopes matter throughout: while one store still
 * holds the file, the next open of it gets only a copy in memory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "platform/data_store.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/trace.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class UserStoreTest : public ::testing::Test {
 protected:
  UserStoreTest() {
    // Clears what an earlier run that died with the same process id may have left behind.
    fs::remove_all(folder);
    log.SetEcho(false);
    // The level is ignored, so every message lands in warnings; an empty list means that nothing
    // at all was logged.
    logging = log.AddListener([this](LogLevel, std::string_view text) { warnings.emplace_back(text); });
  }
  ~UserStoreTest() override { fs::remove_all(folder); }

  // Asks SQLite itself, apart from the store's own code.
  std::vector<std::vector<std::string>> Query(const char* sql) {
    sqlite3* db = nullptr;
    std::vector<std::vector<std::string>> rows;
    // Read-only mode never creates a file, so a store that was not written fails here instead of
    // appearing as a new, empty database.
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_exec(
        db, sql,
        [](void* out, int n, char** values, char**) {
          // SQLite's C callback cannot capture, so the rows travel through the void pointer. A
          // null column becomes the text "NULL", and returning 0 lets the query go on to its next
          // row.
          auto& r = *static_cast<std::vector<std::vector<std::string>>*>(out);
          r.emplace_back();
          for (int i = 0; i < n; ++i) r.back().emplace_back(values[i] ? values[i] : "NULL");
          return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
  }

  // The process id and test name keep test programs running at the same time out of each other's
  // folders. Must stay declared before file, which is built from it.
  fs::path folder = fs::path(::testing::TempDir()) / ("sling_store_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // The "nested" level does not exist at first, so opening the store also has to create its parent
  // folders.
  fs::path file = folder / "nested" / "sling.db";
  Log log;
  std::vector<std::string> warnings;
  // Declared after log and warnings and therefore destroyed before them, so the listener's targets
  // outlive the subscription.
  Subscription logging;
};

TEST_F(UserStoreTest, ValuesSurviveReopeningAndKeysAreNeverPartOfTheStatement) {
  // Pasted into a statement's text, this key would close the string and drop the table; bound as a
  // value it is an ordinary key.
  const std::string hostile = "it's'); DROP TABLE prefs; --";
  {
    // The inner block closes this store, so the values read below come from the file and the
    // second open finds it free.
    UserStore store = OpenUserStore(file, log);
    EXPECT_EQ(store.prefs->Get("LastLevelIndex"), std::nullopt);
    store.prefs->Set("LastLevelIndex", 3);
    store.prefs->Set("LastLevelIndex", 4);
    store.prefs->Set(hostile, -7);
  }
  UserStore store = OpenUserStore(file, log);
  EXPECT_EQ(store.prefs->Get("LastLevelIndex"), 4);
  EXPECT_EQ(store.prefs->Get(hostile), -7);
  EXPECT_TRUE(warnings.empty());
  // Two rows: the second Set of LastLevelIndex replaced the first instead of adding to it, and the
  // hostile key is the other.
  EXPECT_EQ(Query("SELECT count(*) FROM prefs")[0][0], "2");
}

TEST_F(UserStoreTest, AKilledWriterLeavesTheLastCommittedValueAndAHealthyStore) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With only the parent holding a read end, the child's next write fails or kills it should the
    // parent die, so its endless loop cannot outlive the test.
    close(pipeFds[0]);
    Log childLog;
    childLog.SetEcho(false);
    UserStore store = OpenUserStore(file, childLog);
    // Each value is announced only once its write has returned, that is, committed.
    for (int i = 1;; ++i) {
      store.prefs->Set("counter", i);
      // An int is far below the size up to which pipe writes are atomic, so the parent never reads
      // half a number. _exit leaves without running the destructors and exit handlers copied from
      // the test program.
      if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
  // The parent's own write end has to go, or the draining loop after the kill would never see the
  // end of the pipe and would block forever.
  close(pipeFds[1]);
  int announced = 0, value = 0;
  while (announced < 150 && read(pipeFds[0], &value, sizeof value) == sizeof value) announced = value;
  kill(child, SIGKILL);
  int status = 0;
  // Once the child is reaped it can announce nothing more, so the loop that follows collects every
  // number still waiting in the pipe.
  waitpid(child, &status, 0);
  while (read(pipeFds[0], &value, sizeof value) == sizeof value) announced = value;
  close(pipeFds[0]);
  // Tells a child that was really killed from one that left by _exit(1) after a failed write.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(announced, 150);

  UserStore store = OpenUserStore(file, log);
  // A missing counter becomes -1, which matches neither accepted value. If the kill falls after
  // Set(173) returned but before 173 was written to the pipe, announced is 172 and stored is 173.
  int stored = store.prefs->Get("counter").value_or(-1);
  // The write under way when the kill came may or may not have been committed.
  EXPECT_TRUE(stored == announced || stored == announced + 1) << stored << " after " << announced;
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(Query("PRAGMA integrity_check")[0][0], "ok");
}

// A store of many rows whose fifth page is then overwritten: a database, but a damaged one.
void WriteDamagedDatabase(const fs::path& file) {
  sqlite3* db = nullptr;
  // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper; the
  // calling test carries on.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db,
               "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
               " INSERT INTO prefs SELECT 'key' || i, i FROM n;",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // Opening for both input and output keeps the existing contents; output alone would truncate the
  // database.
  std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
  // With SQLite's default 4096-byte pages, the fifth starts at byte 16384. The header at byte 0
  // stays intact, so the file still passes for a database until its pages are checked.
  bytes.seekp(4 * 4096);
  const std::string garbage(4096, '\x5a');
  bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

TEST_F(UserStoreTest, ADamagedStoreMovesAsideWithItsJournalsAndNoBackupReplacesAnother) {
  struct Case {
    const char* name;
    void (*write)(const fs::path&);
    // The text expected right after "is unusable "; a lone "(" accepts whatever reason the
    // integrity check gives.
    const char* why;
  };
  const Case cases[] = {
      {"not a database",
       [](const fs::path& f) { std::ofstream(f) << "this is not a database, it is a shopping list\n"; },
       "(file is not a database)"},
      {"failing its integrity check", WriteDamagedDatabase, "("},
  };
  fs::create_directories(file.parent_path());
  // Both damaged within one second: each keeps its own copy.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    warnings.clear();
    // Removes the fresh store made in the previous round along with its journals. The backups have
    // other names and stay for the count at the end.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    c.write(file);
    // Written after the database, so the SQLite connection used to build it never meets these fake
    // journals. The case name inside shows later which backup each one went with.
    std::ofstream(file.string() + "-wal") << c.name;
    std::ofstream(file.string() + "-shm") << c.name;
    UserStore store = OpenUserStore(file, log);
    ASSERT_TRUE(store.prefs);
    // The damaged database did contain key1, so finding nothing shows that a new store was started
    // rather than the old rows salvaged.
    EXPECT_EQ(store.prefs->Get("key1"), std::nullopt);
    store.prefs->Set("LastLevelIndex", 2);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(std::string("is unusable ") + c.why), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("; moved to '"), std::string::npos) << warnings[0];
    // The store above is still open, so this open reads 2 while the file is held and may log about
    // that; the count of warnings is therefore checked before it.
    EXPECT_EQ(OpenUserStore(file, log).prefs->Get("LastLevelIndex"), 2);
  }
  // Each backup with its own journal files beside it.
  std::multiset<std::string> journals;
  int stores = 0;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    std::string name = entry.path().string();
    if (!entry.path().filename().string().starts_with("sling.db.corrupt-") || name.ends_with("-wal") ||
        name.ends_with("-shm"))
      continue;
    ++stores;
    EXPECT_TRUE(fs::exists(name + "-shm")) << name;
    std::ifstream in(name + "-wal");
    journals.insert(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  EXPECT_EQ(stores, 2);
  // Folder order is unspecified, so the contents are compared as a multiset, which also keeps
  // duplicates: the same journal beside both backups would not pass.
  EXPECT_EQ(journals, (std::multiset<std::string>{"not a database", "failing its integrity check"}));
}

// Another program's connection that holds the store while the game opens it.
TEST_F(UserStoreTest, AStoreHeldByAnotherProgramIsLeftAloneAndTheRunWorksInMemory) {
  struct Case {
    const char* name;
    const char* hold;   // what the other program does and keeps doing
    bool copyReadable;  // whether the game can still read what was committed
  };
  // The first case keeps its transaction open, which blocks writers but lets readers see the last
  // commit. The second commits its row at once, yet exclusive locking mode keeps the lock
  // afterwards, so even reading fails.
  const Case cases[] = {
      {"a long write", "BEGIN IMMEDIATE; INSERT INTO prefs VALUES('unsaved', 1);", true},
      {"an exclusive lock", "PRAGMA locking_mode=EXCLUSIVE; INSERT INTO prefs VALUES('theirs', 5);", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    warnings.clear();
    // The temporary store closes at the end of this statement, leaving a free file with the prefs
    // table that the other connection inserts into.
    OpenUserStore(file, log).prefs->Set("LastLevelIndex", 4);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, c.hold, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);

    UserStore store = OpenUserStore(file, log, std::chrono::milliseconds(50));
    ASSERT_TRUE(store.prefs);
    EXPECT_FALSE(store.outbox);
    EXPECT_EQ(store.prefs->Get("LastLevelIndex"), c.copyReadable ? std::optional(4) : std::nullopt);
    store.prefs->Set("LastLevelIndex", 9);
    EXPECT_EQ(store.prefs->Get("LastLevelIndex"), 9);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("is held by another program (database is locked); the file is left alone"),
              std::string::npos)
        << warnings[0];

    // Commits the 'unsaved' row of the first case. In the second no transaction is open, so SQLite
    // merely returns an error, which is ignored.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    warnings.clear();
    // The in-memory store is still alive here, yet this open must log nothing: a run in memory
    // lays no claim to the file. Its value 9 is gone, and the file still says 4.
    UserStore after = OpenUserStore(file, log);
    EXPECT_EQ(after.prefs->Get("LastLevelIndex"), 4);
    EXPECT_EQ(after.prefs->Get(c.copyReadable ? "unsaved" : "theirs"), c.copyReadable ? 1 : 5);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
      EXPECT_FALSE(entry.path().filename().string().starts_with("sling.db.corrupt-")) << entry.path();
  }
}

// A second game on a store that a game holds plays on a copy; the store is the first one's
// until it closes it, then the next game's.
TEST_F(UserStoreTest, ASecondGameOnAHeldStorePlaysOnACopyAndTheFirstKeepsItsProgress) {
  UserStore first = OpenUserStore(file, log);
  first.prefs->Set("LastLevelIndex", 4);
  {
    UserStore second = OpenUserStore(file, log);
    EXPECT_FALSE(second.outbox);
    EXPECT_EQ(second.prefs->Get("LastLevelIndex"), 4);
    second.prefs->Set("LastLevelIndex", 9);
    second.prefs->Set("playedLevelCount", 9);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "preferences: the store '" + file.string() +
                               "' is in use by another game; this run plays on a copy of it in memory and saves none "
                               "of its progress");
  }
  first.prefs->Set("playedLevelCount", 2);
  // Neither 9 from the second game reached the file. The query also succeeds while first is open,
  // so holding the store does not shut out plain readers.
  EXPECT_EQ(Query("SELECT key, value FROM prefs ORDER BY key"),
            (std::vector<std::vector<std::string>>{{"LastLevelIndex", "4"}, {"playedLevelCount", "2"}}));
  // Assigning an empty store releases the file before the next game opens it; otherwise that game
  // would get a copy without an outbox.
  first = {};
  warnings.clear();
  UserStore next = OpenUserStore(file, log);
  EXPECT_TRUE(next.outbox);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(UserStoreTest, StoredValuesBeyond32BitsReadAsTheNearestLimit) {
  OpenUserStore(file, log).prefs->Set("LastLevelIndex", 1);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db,
               "INSERT INTO prefs VALUES('playedLevelCount', 99999999999999), ('primaryCurrency', -99999999999999),"
               " ('secondaryCurrency', 2147483647)",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  UserStore store = OpenUserStore(file, log);
  EXPECT_EQ(store.prefs->Get("playedLevelCount"), std::numeric_limits<int>::max());
  EXPECT_EQ(store.prefs->Get("primaryCurrency"), std::numeric_limits<int>::min());
  EXPECT_EQ(store.prefs->Get("secondaryCurrency"), std::numeric_limits<int>::max());
  // Three values are read but only two are out of range: 2147483647 is exactly the largest int and
  // passes without a message.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("'playedLevelCount' in '" + file.string() +
                             "' holds 99999999999999, beyond the 32 bits of a preference; it reads as 2147483647"),
            std::string::npos)
      << warnings[0];
  EXPECT_NE(warnings[1].find("'primaryCurrency'"), std::string::npos) << warnings[1];
}

TEST_F(UserStoreTest, AStoreThatCannotBeMadeAtAllKeepsPreferencesInMemory) {
  fs::create_directories(folder);
  // A regular file takes the name of the store's parent folder, so neither that folder nor
  // anything in it can be created.
  std::ofstream(folder / "nested") << "a file where the folder should be";
  UserStore store = OpenUserStore(file, log);
  ASSERT_TRUE(store.prefs);
  EXPECT_FALSE(store.outbox);
  store.prefs->Set("k", 1);
  EXPECT_EQ(store.prefs->Get("k"), 1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("keeps its preferences in memory"), std::string::npos) << warnings[0];
}

TEST_F(UserStoreTest, AFolderNamedAsTheStoreIsLeftAloneAndPreferencesStayInMemory) {
  fs::create_directories(file);
  std::ofstream(file / "precious.txt") << "not the game's";
  UserStore store = OpenUserStore(file, log);
  ASSERT_TRUE(store.prefs);
  store.prefs->Set("k", 1);
  EXPECT_EQ(store.prefs->Get("k"), 1);
  EXPECT_TRUE(fs::is_regular_file(file / "precious.txt"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) left.push_back(entry.path().filename());
  // The folder is the only entry left, so it was not renamed as a damaged store would be, and no
  // journal or backup appeared beside it.
  EXPECT_EQ(left, std::vector<std::string>{"sling.db"});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("(it is not a file); this run keeps its preferences in memory"), std::string::npos)
      << warnings[0];
}

TEST_F(UserStoreTest, ProgressionEventsGoToTheOutboxAndTheTrace) {
  {
    // The engine lives in an inner block, so it is gone before the file is queried.
    Engine engine;
    engine.log().SetEcho(false);
    std::vector<TraceEvent> trace;
    Subscription tracing = engine.Service<Trace>().AddListener([&](const TraceEvent& e) { trace.push_back(e); });
    UseUserStore(engine, file);
    auto& analytics = engine.Service<AnalyticsService>();
    analytics.Initialize();
    analytics.SendProgression(ProgressionStatus::Start, "LevelStarted_0");
    analytics.SendProgression(ProgressionStatus::Fail, "LevelFailed_0");
    engine.Service<PrefsStore>().SetInt("playedLevelCount", 1);
    ASSERT_EQ(trace.size(), 3u);
    // With the failure at index 1, Initialize and the start event account for just one trace entry
    // between them.
    EXPECT_EQ(trace[1].kind, "analytics");
    EXPECT_EQ(trace[1].Text("status"), "fail");
  }
  auto rows = Query("SELECT status, name FROM analytics_outbox ORDER BY id");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"start", "LevelStarted_0"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"fail", "LevelFailed_0"}));
  EXPECT_EQ(Query("SELECT value FROM prefs WHERE key = 'playedLevelCount'")[0][0], "1");
}

TEST(UserStorePath, FollowsTheUsersDataFolder) {
  const char* savedData = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the text getenv returned; the old pointer serves
  // afterwards only to tell whether the variable was set.
  std::string saved = savedData ? savedData : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(DefaultStorePath(), fs::path("/data/home/sling/sling.db"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DefaultStorePath(), fs::path(std::getenv("HOME")) / ".local/share/sling/sling.db");
  // The environment is shared by the whole test program, so the old value is put back; if there
  // was none, the unsetenv above already restored that state.
  if (savedData) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
