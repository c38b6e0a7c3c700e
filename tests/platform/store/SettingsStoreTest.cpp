/*
 * Checks a key-value settings store kept in an SQLite file, and the static Prefs front that passes
 * calls to the attached store. Many tests open a store in an inner scope so that it closes, then
 * reopen the file or read it through QueryFile to see what reached the disk. Others first damage
 * or block the file by hand and check whether it is set aside and replaced, or left alone while
 * the run uses memory. Log::WarningCount is a running total, so tests compare it before and after.
 * The store attached to Prefs is process-wide state, so the Prefs tests set and clear it
 * themselves.
 */
#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <regex>

#include "platform/core/Log.h"
#include "support/TempDir.h"

namespace orb {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
namespace fs = std::filesystem;

// Runs one statement on a profile file with the raw SQLite API, as an outside
// tool would; returns the first column of the first row as text.
std::string QueryFile(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    // An SQL error, a result without rows and a NULL value all come back as the empty string. A
    // statement without a result, such as an UPDATE, still runs in this step.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
        sqlite3_column_text(stmt, 0)) {
      // The text belongs to the statement and dies with it, so it is copied before the finalize.
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

// An unset key reads as zero or the empty string, so HasKey is what tells it from a stored zero.
// The version is read from outside, after the store has closed.
TEST(SettingsStore, FreshStoreReadsAbsentValuesAndRecordsItsSchemaVersion) {
  TempDir dir;
  const fs::path file = dir / "profile.db";
  {
    SettingsStore store(file);
    EXPECT_EQ(store.GetInt("Coin"), 0);
    EXPECT_EQ(store.GetFloat("Volume"), 0.0f);
    EXPECT_EQ(store.GetString("UsedSkin"), "");
    EXPECT_FALSE(store.HasKey("Coin"));
    EXPECT_TRUE(store.SetAsidePath().empty());
    EXPECT_EQ(store.File(), file);
  }
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(QueryFile(file, "SELECT value FROM meta WHERE key = 'schema_version'"), "1");
}

TEST(SettingsStore, CreatesMissingProfileFolder) {
  TempDir dir;
  const fs::path file = dir.path() / "a" / "b" / "profile.db";
  {
    SettingsStore store(file);
    store.SetInt("Coin", 5);
  }
  SettingsStore again(file);
  EXPECT_EQ(again.GetInt("Coin"), 5);
}

// Every kind, at its limits, under awkward keys (quotes, SQL, NUL, non-ASCII,
// empty), read back by the same store and by a reopened one.
TEST(SettingsStore, ValuesRoundTripAndPersist) {
  using namespace std::string_literals;
  TempDir dir;
  const fs::path file = dir / "profile.db";
  // The s suffix keeps the NUL inside the key. If keys were passed on as C strings, "nul\0key"
  // would shrink to "nul" and the 9 written next would replace the 8.
  const std::vector<std::pair<std::string, int32_t>> ints = {
      {"Coin", 0},
      {"Max", std::numeric_limits<int32_t>::max()},
      {"Min", std::numeric_limits<int32_t>::min()},
      {"ButtonPositions", -1},
      {"it's'; DROP TABLE prefs; --", 42},
      {"", 7},
      {"nul\0key"s, 8},
      {"nul", 9},  // differs from "nul\0key"
  };
  // Compared exactly: 1/3 has no finite decimal form and denorm_min is the smallest positive
  // float, so rounding through text or flushing to zero would show.
  const std::vector<std::pair<std::string, float>> floats = {
      {"Third", 1.0f / 3.0f},
      {"Negative", -2.5e-7f},
      {"Tiny", std::numeric_limits<float>::denorm_min()},
      {"Huge", std::numeric_limits<float>::max()},
      {"Inf", -std::numeric_limits<float>::infinity()},
  };
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"UsedSkin", "Skin3"},
      {"Empty", ""},
      {"Unicode", "金币 монеты ☃"},
      {"Quote", "'); DELETE FROM prefs; --"},
      {"Nul", "a\0b"s},
      {"Long", std::string(100000, 'x')},
  };
  auto check = [&](const SettingsStore& store) {
    for (const auto& [key, value] : ints) EXPECT_EQ(store.GetInt(key), value) << key;
    for (const auto& [key, value] : floats) EXPECT_EQ(store.GetFloat(key), value) << key;
    for (const auto& [key, value] : strings) EXPECT_EQ(store.GetString(key), value) << key;
    // "Empty" holds an empty string, which GetString also returns for an absent key, so presence
    // is checked separately.
    for (const auto& [key, value] : strings) EXPECT_TRUE(store.HasKey(key)) << key;
    // NaN never equals itself, so the table of floats cannot cover it. SQLite turns a bound NaN
    // into NULL, yet the value has to come back as NaN and not as the absent value 0.
    EXPECT_TRUE(std::isnan(store.GetFloat("NaN")));
  };
  {
    SettingsStore store(file);
    for (const auto& [key, value] : ints) store.SetInt(key, value);
    for (const auto& [key, value] : floats) store.SetFloat(key, value);
    for (const auto& [key, value] : strings) store.SetString(key, value);
    store.SetFloat("NaN", std::numeric_limits<float>::quiet_NaN());
    check(store);
  }
  SettingsStore reopened(file);
  check(reopened);
  EXPECT_TRUE(reopened.SetAsidePath().empty());
}

TEST(SettingsStore, OverwriteKeepsTheLastValue) {
  TempDir dir;
  SettingsStore store(dir / "profile.db");
  store.SetInt("Coin", 10);
  store.SetInt("Coin", store.GetInt("Coin") + 1000);
  EXPECT_EQ(store.GetInt("Coin"), 1010);
  store.SetString("UsedSkin", "Skin1");
  store.SetString("UsedSkin", "Skin2");
  EXPECT_EQ(store.GetString("UsedSkin"), "Skin2");
}

// A key holds one value; reading it as another kind gives that kind's absent
// value, and writing another kind replaces the old value.
TEST(SettingsStore, KindMismatchReadsAbsent) {
  TempDir dir;
  SettingsStore store(dir / "profile.db");
  store.SetString("S", "123");
  store.SetInt("I", 123);
  store.SetFloat("F", 1.5f);
  // Nothing is converted, even where it would be possible: the text "123" does not read as 123,
  // nor 1.5 as 1.
  EXPECT_EQ(store.GetInt("S"), 0);
  EXPECT_EQ(store.GetFloat("S"), 0.0f);
  EXPECT_EQ(store.GetString("I"), "");
  EXPECT_EQ(store.GetFloat("I"), 0.0f);
  EXPECT_EQ(store.GetInt("F"), 0);
  EXPECT_EQ(store.GetString("F"), "");

  store.SetInt("S", 5);
  EXPECT_EQ(store.GetInt("S"), 5);
  EXPECT_EQ(store.GetString("S"), "");
}

// The child makes its writes, tells the parent, and is killed without any
// chance to close the store. Every write it completed must be there.
TEST(SettingsStore, WritesSurviveKilledProcess) {
  TempDir dir;
  const fs::path file = dir / "profile.db";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // No store is open yet. An SQLite connection must not be carried across a fork, so each process
  // opens its own afterwards.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    SettingsStore store(file);
    for (int i = 1; i <= 200; ++i) store.SetInt("Counter", i);
    store.SetString("UsedSkin", "Skin7");
    store.SetFloat("Volume", 0.75f);
    const char done = 'w';
    if (write(fds[1], &done, 1) != 1) _exit(1);
    for (;;) pause();
  }
  // The parent must drop its copy of the write end; otherwise the read would wait forever if the
  // child died before sending its byte.
  close(fds[1]);
  char signal = 0;
  const ssize_t got = read(fds[0], &signal, 1);
  close(fds[0]);
  // SIGKILL cannot be caught, so the child runs no cleanup. The wait makes sure that it and its
  // file locks are gone before the profile is opened again.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // The checks wait until the child is killed and reaped, so that a failed one does not leave a
  // paused process behind.
  ASSERT_EQ(got, 1) << "child did not finish its writes";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // SQLite deletes the log when the last connection closes in good order, so finding it shows that
  // the store was never closed.
  EXPECT_TRUE(fs::exists(file.string() + "-wal")) << "the child should have died with its log open";

  SettingsStore store(file);
  EXPECT_TRUE(store.SetAsidePath().empty());
  EXPECT_EQ(store.GetInt("Counter"), 200);
  EXPECT_EQ(store.GetString("UsedSkin"), "Skin7");
  EXPECT_EQ(store.GetFloat("Volume"), 0.75f);
}

struct BrokenCase {
  const char* name;
  std::function<void(const fs::path&)> make;
};

// The standard fixes this generator's sequence, so the same count and seed give the same bytes,
// and a test can rebuild expected content later.
std::string RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xff);
  return bytes;
}

// The 200 strings of 300 characters make 60000 bytes, so a cut or overwrite in the middle of the
// file lands well away from its header. The store closes on return, which brings its log into the
// main file before a caller edits the bytes.
void MakeFilledProfile(const fs::path& file) {
  SettingsStore store(file);
  store.SetInt("Coin", 999);
  for (int i = 0; i < 200; ++i) store.SetString("Key" + std::to_string(i), std::string(300, 'a' + i % 26));
}

// The same content in the early layout (keys in a rowid table with an index
// beside it, as profiles were first written), with the index entry of "Coin"
// damaged: the table keeps its row, a lookup of "Coin" finds nothing, and
// SQLite's quick check sees no fault. A cut-off last page of the index does
// the same to the keys stored at its end.
void MakeEarlyProfileWithDamagedIndex(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  std::string sql =
      "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
      "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
      "INSERT INTO meta(key, value) VALUES('schema_version', 1);"
      "INSERT INTO prefs VALUES('Coin', 1, 999);";
  for (int i = 0; i < 200; ++i) {
    sql += "INSERT INTO prefs VALUES('Key" + std::to_string(i) + "', 3, '" + std::string(300, 'a' + i % 26) + "');";
  }
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // SQLite makes this index itself for the text primary key of a rowid table. If the query fails,
  // stol throws on the empty text.
  const long root = std::stol(QueryFile(file, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_prefs_1'"));
  const long pageSize = std::stol(QueryFile(file, "PRAGMA page_size"));
  std::string bytes = ReadBytes(file);
  // Pages count from 1, so with root 5 and 4096-byte pages the search starts at 16384 and the hit
  // must lie below 20480. Starting at the index page keeps the search from hitting the table's own
  // row, and the check below also rejects npos.
  const size_t at = bytes.find("Coin", static_cast<size_t>((root - 1) * pageSize));
  ASSERT_LT(at, static_cast<size_t>(root * pageSize));
  // The entry becomes "Coim", which still sorts before the "Key" entries, so the index stays in
  // order and shows no fault by itself.
  bytes[at + 3] = 'm';
  WriteBytes(file, bytes);
  ASSERT_EQ(QueryFile(file, "PRAGMA quick_check"), "ok");
  ASSERT_EQ(QueryFile(file, "SELECT count(*) FROM prefs WHERE key = 'Coin'"), "0");
}

const BrokenCase kBrokenCases[] = {
    {"random bytes, with a stray log beside it",
     [](const fs::path& file) {
       WriteBytes(file, RandomBytes(8192, 1));
       WriteBytes(file.string() + "-wal", RandomBytes(4096, 2));
     }},
    {"truncated profile",
     [](const fs::path& file) {
       MakeFilledProfile(file);
       fs::resize_file(file, fs::file_size(file) / 2);
     }},
    {"damaged header",
     [](const fs::path& file) {
       MakeFilledProfile(file);
       std::string bytes = ReadBytes(file);
       // An SQLite file starts with a 16-byte signature. Overwriting it makes the file
       // unrecognizable although the rest is intact.
       for (int i = 0; i < 16; ++i) bytes[i] = 'X';
       WriteBytes(file, bytes);
     }},
    {"damaged table page",
     [](const fs::path& file) {
       MakeFilledProfile(file);
       std::string bytes = ReadBytes(file);
       const std::string garbage = RandomBytes(4096, 3);
       // The garbage replaces as many bytes as it has, so the file size and the header stay
       // correct.
       bytes.replace(bytes.size() / 2, garbage.size(), garbage);
       WriteBytes(file, bytes);
     }},
    {"database of another program",
     [](const fs::path& file) {
       sqlite3* db = nullptr;
       sqlite3_open(file.c_str(), &db);
       sqlite3_exec(db, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('x', 1);",
                    nullptr, nullptr, nullptr);
       sqlite3_close(db);
     }},
    {"unknown schema version",
     [](const fs::path& file) {
       { SettingsStore store(file); }
       // The store above has closed after recording version 1. QueryFile runs the UPDATE and
       // returns an empty string.
       QueryFile(file, "UPDATE meta SET value = 99 WHERE key = 'schema_version'");
     }},
    {"directory in its place", [](const fs::path& file) { fs::create_directory(file); }},
    {"key index out of step with its table", MakeEarlyProfileWithDamagedIndex},
};

TEST(SettingsStore, BrokenProfileIsSetAsideAndReplaced) {
  const std::regex asideName(R"(profile\.db\.broken-\d{8}-\d{6})");
  for (const BrokenCase& c : kBrokenCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "profile.db";
    c.make(file);
    // These are noted before the store opens, because opening moves the file. A directory has no
    // bytes to compare, so its content check is skipped.
    const bool wasFile = fs::is_regular_file(file);
    const std::string original = wasFile ? ReadBytes(file) : "";
    const bool hadLog = fs::exists(file.string() + "-wal");

    const int warnings = Log::WarningCount();
    fs::path aside;
    {
      SettingsStore store(file);
      aside = store.SetAsidePath();
      EXPECT_EQ(Log::WarningCount() - warnings, 1) << "one warning line for the replacement";
      ASSERT_FALSE(aside.empty());
      EXPECT_EQ(aside.parent_path(), file.parent_path());
      EXPECT_TRUE(std::regex_match(aside.filename().string(), asideName)) << aside;
      // Filled profiles held 999 under this key, so 0 shows that the replacement starts empty.
      EXPECT_EQ(store.GetInt("Coin"), 0);
      store.SetInt("Coin", 31);
    }
    ASSERT_TRUE(fs::exists(aside));
    if (wasFile) {
      EXPECT_TRUE(ReadBytes(aside) == original) << "the broken file is kept as it was";
    }
    if (hadLog) {
      // SQLite looks for a log under the database's name plus "-wal", so the log must be renamed
      // to stay paired.
      EXPECT_TRUE(fs::exists(aside.string() + "-wal")) << "its log moves with it";
    }

    SettingsStore reopened(file);
    EXPECT_TRUE(reopened.SetAsidePath().empty());
    EXPECT_EQ(reopened.GetInt("Coin"), 31);
  }
}

// A profile whose key index lost entries is never written to: a write would
// add a second row for a key the index no longer finds.
TEST(SettingsStore, DamagedIndexNeverGetsASecondRowForAKey) {
  TempDir dir;
  const fs::path file = dir / "profile.db";
  MakeEarlyProfileWithDamagedIndex(file);
  fs::path aside;
  {
    SettingsStore store(file);
    aside = store.SetAsidePath();
    store.SetInt("Coin", 5);
  }
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(QueryFile(file, "SELECT count(*) FROM prefs WHERE key = 'Coin'"), "1");
  // NOT INDEXED makes SQLite scan the table, which finds the row that a lookup through the damaged
  // index misses.
  EXPECT_EQ(QueryFile(aside, "SELECT count(*) FROM prefs NOT INDEXED WHERE key = 'Coin'"), "1")
      << "the damaged file is untouched";
  // The set-aside file still holds the balance for whoever rescues it.
  EXPECT_EQ(QueryFile(aside, "SELECT value FROM prefs NOT INDEXED WHERE key = 'Coin'"), "999");
}

// The key table has no second copy of the key to fall out of step with, so
// even an undetected index fault cannot make two rows; an older profile is
// moved over to that form once, keeping every value.
TEST(SettingsStore, KeysLiveInTheTableItselfAndOldProfilesMoveOver) {
  TempDir dir;
  const fs::path file = dir / "profile.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
                           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
                           "INSERT INTO meta(key, value) VALUES('schema_version', 1);"
                           "INSERT INTO prefs VALUES('Coin', 1, 4321), ('UsedSkin', 3, 'Skin3'), ('Volume', 2, 0.5);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  {
    SettingsStore store(file);
    EXPECT_TRUE(store.SetAsidePath().empty());
    EXPECT_EQ(store.GetInt("Coin"), 4321);
    EXPECT_EQ(store.GetString("UsedSkin"), "Skin3");
    EXPECT_EQ(store.GetFloat("Volume"), 0.5f);
    store.SetInt("Coin", 4322);
  }
  EXPECT_NE(QueryFile(file, "SELECT sql FROM sqlite_master WHERE name = 'prefs'").find("WITHOUT ROWID"),
            std::string::npos);
  // In a WITHOUT ROWID table the primary key orders the table itself, so no separate index is
  // listed.
  EXPECT_EQ(QueryFile(file, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'prefs'"), "0");
  // Both layouts carry version 1, so the version cannot tell them apart.
  EXPECT_EQ(QueryFile(file, "SELECT value FROM meta WHERE key = 'schema_version'"), "1");
  // Coin was written again after the move. Three rows mean that the write found the existing row
  // instead of adding a fourth.
  EXPECT_EQ(QueryFile(file, "SELECT count(*) FROM prefs"), "3");
  SettingsStore reopened(file);
  EXPECT_EQ(reopened.GetInt("Coin"), 4322);
}

// A good profile that cannot be opened for a reason outside it (its log is a
// folder) stays where it is, untouched; the run goes on in memory.
TEST(SettingsStore, GoodProfileWithAnUnopenableSideFileStaysInPlace) {
  TempDir dir;
  const fs::path file = dir / "profile.db";
  { SettingsStore(file).SetInt("Coin", 777); }
  const std::string original = ReadBytes(file);
  // SQLite cannot open a folder as its log, so opening fails although the profile itself is sound.
  fs::create_directory(file.string() + "-wal");
  const int warnings = Log::WarningCount();
  {
    SettingsStore store(file);
    EXPECT_TRUE(store.SetAsidePath().empty());
    EXPECT_EQ(Log::WarningCount() - warnings, 1) << "one log line";
    // This value lives in memory; the 777 read at the end shows that it did not reach the file.
    store.SetInt("Coin", 1);
    EXPECT_EQ(store.GetInt("Coin"), 1);
  }
  EXPECT_TRUE(ReadBytes(file) == original);
  EXPECT_TRUE(fs::is_directory(file.string() + "-wal"));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".broken-"), std::string::npos) << entry.path();
  }
  fs::remove(file.string() + "-wal");
  SettingsStore later(file);
  EXPECT_EQ(later.GetInt("Coin"), 777);
}

TEST(SettingsStore, SecondBreakInTheSameSecondGetsItsOwnName) {
  TempDir dir;
  const fs::path file = dir / "profile.db";
  WriteBytes(file, RandomBytes(2048, 4));
  fs::path first;
  {
    SettingsStore store(file);
    first = store.SetAsidePath();
  }
  WriteBytes(file, RandomBytes(2048, 5));
  SettingsStore store(file);
  ASSERT_FALSE(store.SetAsidePath().empty());
  // If the clock moves on to the next second between the two breaks, the names differ anyway and
  // the test still holds.
  EXPECT_NE(store.SetAsidePath(), first);
  EXPECT_TRUE(ReadBytes(first) == RandomBytes(2048, 4));
  EXPECT_TRUE(ReadBytes(store.SetAsidePath()) == RandomBytes(2048, 5));
}

// SQLite takes a zero-length file for an empty database, so this counts as a new profile: nothing
// is moved and no warning is logged.
TEST(SettingsStore, EmptyFileBecomesAStoreInPlace) {
  TempDir dir;
  const fs::path file = dir / "profile.db";
  WriteBytes(file, "");
  const int warnings = Log::WarningCount();
  SettingsStore store(file);
  EXPECT_TRUE(store.SetAsidePath().empty());
  EXPECT_EQ(Log::WarningCount(), warnings);
  store.SetInt("Coin", 3);
  EXPECT_EQ(store.GetInt("Coin"), 3);
}

// No place for the file at all (its folder would have to be a regular file):
// the run goes on with settings that last until exit.
TEST(SettingsStore, UnplaceableProfileStillServesTheRun) {
  TempDir dir;
  WriteBytes(dir / "not-a-folder", "x");
  const fs::path file = dir.path() / "not-a-folder" / "profile.db";
  SettingsStore store(file);
  store.SetInt("Coin", 12);
  store.SetString("UsedSkin", "Skin2");
  EXPECT_EQ(store.GetInt("Coin"), 12);
  EXPECT_EQ(store.GetString("UsedSkin"), "Skin2");
  EXPECT_EQ(ReadBytes(dir / "not-a-folder"), "x");
}

// Reads give the same absent values as a store without the key. Each dropped write logs its own
// warning: one for the first, two more for the next two.
TEST(Prefs, WithoutStoreReadsAbsentAndDropsWritesWithOneWarning) {
  Prefs::Use(nullptr);
  EXPECT_EQ(Prefs::GetInt("Coin"), 0);
  EXPECT_EQ(Prefs::GetFloat("Volume"), 0.0f);
  EXPECT_EQ(Prefs::GetString("UsedSkin"), "");
  EXPECT_FALSE(Prefs::HasKey("Coin"));
  int warnings = Log::WarningCount();
  Prefs::SetInt("Coin", 1);
  EXPECT_EQ(Log::WarningCount() - warnings, 1);
  warnings = Log::WarningCount();
  Prefs::SetString("UsedSkin", "Skin1");
  Prefs::SetFloat("Volume", 1.0f);
  EXPECT_EQ(Log::WarningCount() - warnings, 2);
  EXPECT_EQ(Prefs::GetInt("Coin"), 0);
}

TEST(Prefs, GoesToTheAttachedStoreAtOnce) {
  TempDir dir;
  SettingsStore store(dir / "profile.db");
  Prefs::Use(&store);
  EXPECT_EQ(Prefs::Store(), &store);
  Prefs::SetInt("Coin", 250);
  Prefs::SetString("UsedFont", "Font2");
  Prefs::SetFloat("Volume", 0.5f);
  EXPECT_EQ(store.GetInt("Coin"), 250);
  EXPECT_EQ(store.GetString("UsedFont"), "Font2");
  EXPECT_EQ(store.GetFloat("Volume"), 0.5f);
  store.SetInt("Coin", 300);
  EXPECT_EQ(Prefs::GetInt("Coin"), 300);
  EXPECT_TRUE(Prefs::HasKey("UsedFont"));
  // Prefs refers to a store that dies at the end of this test, so it must be detached before then.
  Prefs::Use(nullptr);
  EXPECT_EQ(Prefs::GetInt("Coin"), 0);
  EXPECT_EQ(store.GetInt("Coin"), 300);
}

}  // namespace
}  // namespace orb
