// Crash trials of the profile store: a child process writes profile values
// as the game does (integers, strings, floats, each committed on its own) and
// tells the parent after each write returned; the parent kills it with
// SIGKILL at a random moment, then checks that every value whose write had
// returned is there (the one write in flight may or may not be), that the
// database passes SQLite's full integrity check, and that the store opens it
// as it is instead of setting it aside.
//
//   profile_trials [--trials N] [--seed S] [--max-ms M] [--folder DIR]
//
// Exit status 0 when every trial held, 1 when one lost a committed write or
// left a damaged database (each is printed), 2 on bad usage.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using orb::SettingsStore;

// The keys the trial writes, in turn: write number i goes to kKeys[i % size].
struct Key {
  const char* name;
  char kind;  // 'i' integer, 's' string, 'f' float
};
constexpr Key kKeys[] = {{"Coin", 'i'},           {"UsedSkin", 's'}, {"audio.musicVolume", 'f'}, {"Skin7", 'i'},
                         {"LastPlayedTime", 's'}, {"CurrentDayValue", 'i'}, {"Skin7Color", 's'}};
constexpr long kKeyCount = static_cast<long>(std::size(kKeys));

int32_t IntValue(long i) { return static_cast<int32_t>(i * 7 + 1); }
std::string StringValue(long i) { return "value-" + std::to_string(i) + std::string(static_cast<size_t>(i % 50), 'x'); }
float FloatValue(long i) { return static_cast<float>(i) * 0.5f; }

void Write(SettingsStore& store, long i) {
  const Key& key = kKeys[i % kKeyCount];
  switch (key.kind) {
    case 'i': store.SetInt(key.name, IntValue(i)); break;
    case 's': store.SetString(key.name, StringValue(i)); break;
    default: store.SetFloat(key.name, FloatValue(i)); break;
  }
}

bool Holds(const SettingsStore& store, long i) {
  const Key& key = kKeys[i % kKeyCount];
  switch (key.kind) {
    case 'i': return store.GetInt(key.name) == IntValue(i);
    case 's': return store.GetString(key.name) == StringValue(i);
    default: return store.GetFloat(key.name) == FloatValue(i);
  }
}

[[noreturn]] void Writer(const fs::path& file, int ackFd) {
  SettingsStore store(file);
  for (long i = 0;; ++i) {
    Write(store, i);
    // The write returned: from here on it must survive.
    if (::write(ackFd, &i, sizeof i) != sizeof i) _exit(3);
  }
}

std::string IntegrityOf(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  // Read-write, as the game opens it: a log left by the killed writer is
  // recovered first, which read-only access cannot do.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return verdict;
}

struct Outcome {
  long acked = -1;  // last write that returned before the kill
  std::vector<std::string> faults;
};

Outcome Trial(const fs::path& folder, std::mt19937_64& rng, int maxMs) {
  Outcome out;
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "profile.db";
  int fds[2];
  if (pipe(fds) != 0) {
    out.faults.push_back(std::string("pipe: ") + std::strerror(errno));
    return out;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    Writer(file, fds[1]);
  }
  close(fds[1]);
  // Kill at a random moment: while opening, amid writes, during checkpoints.
  const auto delay = std::chrono::microseconds(static_cast<long>(rng() % (static_cast<unsigned>(maxMs) * 1000 + 1)));
  std::this_thread::sleep_for(delay);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  long i = 0;
  while (read(fds[0], &i, sizeof i) == sizeof i) out.acked = i;
  close(fds[0]);
  if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
    out.faults.push_back("the writer ended on its own (status " + std::to_string(status) + ")");
  }
  if (!fs::exists(file)) {
    if (out.acked >= 0) out.faults.push_back("the profile is gone after " + std::to_string(out.acked + 1) + " writes");
    return out;
  }
  const std::string integrity = IntegrityOf(file);
  if (integrity != "ok") out.faults.push_back("integrity check: " + integrity);
  SettingsStore store(file);
  if (!store.SetAsidePath().empty()) out.faults.push_back("the store set the profile aside");
  // For each key, its last write that returned must be there, or the one in
  // flight when the writer died.
  for (long k = 0; k < kKeyCount; ++k) {
    long last = -1;
    for (long j = out.acked; j >= 0; --j) {
      if (j % kKeyCount == k) {
        last = j;
        break;
      }
    }
    const long inFlight = out.acked + 1;
    const bool flightHere = inFlight % kKeyCount == k;
    if (last < 0) continue;
    if (!Holds(store, last) && !(flightHere && Holds(store, inFlight))) {
      out.faults.push_back(std::string("\"") + kKeys[k].name + "\" lost write " + std::to_string(last));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long trials = 1000;
  unsigned long long seed = 1;
  int maxMs = 40;
  fs::path folder = fs::temp_directory_path() / ("orbivore-trials-" + std::to_string(getpid()));
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    const bool hasValue = a + 1 < argc;
    if (arg == "--trials" && hasValue) trials = std::strtol(argv[++a], nullptr, 10);
    else if (arg == "--seed" && hasValue) seed = std::strtoull(argv[++a], nullptr, 10);
    else if (arg == "--max-ms" && hasValue) maxMs = static_cast<int>(std::strtol(argv[++a], nullptr, 10));
    else if (arg == "--folder" && hasValue) folder = argv[++a];
    else {
      std::fprintf(stderr, "usage: %s [--trials N] [--seed S] [--max-ms M] [--folder DIR]\n", argv[0]);
      return 2;
    }
  }
  if (trials < 1 || maxMs < 1) {
    std::fprintf(stderr, "%s: --trials and --max-ms must be at least 1\n", argv[0]);
    return 2;
  }
  orb::Log::SetLevel(orb::LogLevel::Error);
  std::mt19937_64 rng(seed);
  long failed = 0, writes = 0;
  for (long t = 0; t < trials; ++t) {
    const Outcome o = Trial(folder, rng, maxMs);
    writes += o.acked + 1;
    if (!o.faults.empty()) {
      ++failed;
      for (const std::string& f : o.faults) std::printf("trial %ld (after %ld writes): %s\n", t, o.acked + 1, f.c_str());
    }
  }
  fs::remove_all(folder);
  std::printf("profile trials: %ld kills, %ld committed writes checked, %ld trials with a lost write or a damaged "
              "database\n",
              trials, writes, failed);
  return failed == 0 ? 0 : 1;
}
