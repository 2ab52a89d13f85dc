// Runs of the sling binary and the player's store: a run stopped by a signal, and two games
// on one store.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/app/binary.h"

namespace fs = std::filesystem;

namespace {

using app_test::Binary;

// A preference as SQLite itself reads it from the file, apart from the game's code; -1 when absent.
int Stored(const fs::path& store, const char* key) {
  sqlite3* db = nullptr;
  sqlite3_stmt* read = nullptr;
  int value = -1;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &read, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(read, 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(read) == SQLITE_ROW) value = sqlite3_column_int(read, 0);
  }
  sqlite3_finalize(read);
  sqlite3_close(db);
  return value;
}

// A stop signal ends a run that has no end of its own between two frames, as a shell reports
// it, with the store closed: its journal folded in and what the run wrote kept.
TEST_F(Binary, AStopSignalEndsAHeadlessRunWithinASecondWithTheStoreSaved) {
  const fs::path store = folder / "p.db", trace = folder / "t.jsonl";
  for (auto [signal, status] : {std::pair(SIGTERM, 143), std::pair(SIGINT, 130)}) {
    SCOPED_TRACE(signal);
    fs::remove(store);
    fs::remove(trace);
    pid_t run = Start("--headless --frames 100000000 --level 4 --prefs " + store.string() + " --trace " +
                      trace.string());
    ASSERT_TRUE(AwaitTraced(trace, R"("kind":"state","value":"Main")"));
    kill(run, signal);
    EXPECT_EQ(Await(run, std::chrono::seconds(1)), status);
    EXPECT_FALSE(fs::exists(store.string() + "-wal"));
    EXPECT_EQ(Stored(store, "LastLevelIndex"), 4);
  }
}

// A second game started on the store of one that is playing says so and plays on a copy: the
// first one's progress is what the store holds at the end, not the second's.
TEST_F(Binary, ASecondGameOnOneStoreWarnsAndLeavesTheFirstOnesProgress) {
  const fs::path store = folder / "p.db", trace = folder / "t.jsonl";
  const std::string winLevel =
      "at 0.1 call KorvBaseManager.GetLastLevel false\n"
      "at 0.3 call KorvBaseManager.WinState\n";
  Script(winLevel, "win.txt");
  pid_t first = Start("--headless --frames 100000000 --prefs " + store.string() + " --script win.txt --trace " +
                      trace.string());
  ASSERT_TRUE(AwaitTraced(trace, R"("kind":"state","value":"Win")"));
  std::string err;
  EXPECT_EQ(Run("--headless --frames 60 --level 7 --prefs " + store.string() + " --script win.txt", err), 0) << err;
  EXPECT_NE(err.find("warning: preferences: the store '" + store.string() +
                     "' is in use by another game; this run plays on a copy of it in memory and saves none of its "
                     "progress\n"),
            std::string::npos)
      << err;
  kill(first, SIGTERM);
  EXPECT_EQ(Await(first, std::chrono::seconds(1)), 143);
  EXPECT_EQ(Stored(store, "playedLevelCount"), 1);
  EXPECT_EQ(Stored(store, "LastLevelIndex"), 2);
}

}  // namespace
