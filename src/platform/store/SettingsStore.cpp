// The profile store on SQLite.
//
// Sections: journal and sync settings; schema; opening and setting aside a
// broken profile; the operations; Prefs.
#include "platform/store/SettingsStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/core/Log.h"

namespace orb {
namespace {

// Journal and sync: write-ahead log with synchronous=FULL. Each write runs in
// its own transaction (autocommit), and a commit returns only after its WAL
// frames are on disk, so a completed write survives a killed process and a
// power cut alike. WAL appends one frame and syncs once per commit instead of
// rewriting the database file and a rollback journal, which matters when a
// value changes every frame. A crash mid-write leaves the last commit intact:
// uncommitted frames are ignored on the next open.
constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";
constexpr int kBusyTimeoutMs = 2000;

// Schema. Each key holds one value and the kind it was written as; reading a
// key as another kind gives that kind's absent value. The key table is
// WITHOUT ROWID: its rows live in the key's own b-tree, so there is no
// separate index that could fall out of step and let a key get a second row.
// Early profiles kept the keys in a rowid table with an index beside it; they
// are moved over once (the statements above read and write both forms, so the
// schema version stays 1).
constexpr int64_t kSchemaVersion = 1;
constexpr const char* kPrefsTable =
    "(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;";
constexpr const char* kCreateSchema =
    "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
    "INSERT INTO meta(key, value) VALUES('schema_version', 1);";
enum Kind : int { kInt = 1, kFloat = 2, kString = 3 };

// Files SQLite keeps beside the database. They belong to the database they
// were written for and move aside with it: a stale log or journal left next
// to a fresh store would be replayed into it.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

enum class OpenStatus { Ok, Broken, Unavailable };

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// SQLite's integrity report spans lines; the log keeps one line per event.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// The errors that mean the file itself is bad, as opposed to one that is
// busy, locked, on a failing disk or beside a side file that cannot be opened
// (SQLITE_CANTOPEN), which we must not throw away.
bool IsBrokenFile(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // e.g. "no such table": a database that is not a profile
      return true;
    default:
      return false;
  }
}

OpenStatus Fail(sqlite3* db, int rc, std::string* reason) {
  *reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return IsBrokenFile(rc) ? OpenStatus::Broken : OpenStatus::Unavailable;
}

// The database passes its integrity check and carries our schema, or is empty
// and gets it now.
OpenStatus CheckAndPrepare(sqlite3* db, std::string* reason) {
  {
    Statement check;
    // The full check: unlike quick_check it finds an index that no longer
    // matches its table. A profile is small, so it costs a few milliseconds.
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &check.stmt, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc, reason);
    rc = sqlite3_step(check.stmt);
    if (rc != SQLITE_ROW) return Fail(db, rc, reason);
    const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
    const std::string verdict = first ? first : "";
    if (verdict != "ok") {
      *reason = "integrity check: " + OneLine(verdict);
      return OpenStatus::Broken;
    }
  }
  // Nothing is written before the file is known to be ours: a file that gets
  // set aside stays exactly as it was found.
  int64_t tables = 0;
  {
    Statement count;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &count.stmt, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc, reason);
    rc = sqlite3_step(count.stmt);
    if (rc != SQLITE_ROW) return Fail(db, rc, reason);
    tables = sqlite3_column_int64(count.stmt, 0);
  }
  if (tables > 0) {
    Statement version;
    if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'schema_version'", -1, &version.stmt,
                           nullptr) != SQLITE_OK) {
      *reason = std::string("not a profile: ") + sqlite3_errmsg(db);
      return OpenStatus::Broken;
    }
    if (sqlite3_step(version.stmt) != SQLITE_ROW || sqlite3_column_type(version.stmt, 0) != SQLITE_INTEGER ||
        sqlite3_column_int64(version.stmt, 0) != kSchemaVersion) {
      *reason = "not a profile of this version (schema_version missing or unknown)";
      return OpenStatus::Broken;
    }
  }
  int rc = sqlite3_exec(db, kPragmas, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(db, rc, reason);
  const std::string createPrefs = std::string("CREATE TABLE prefs") + kPrefsTable;
  std::string script;
  if (tables == 0) {
    script = kCreateSchema + createPrefs;
  } else {
    Statement indexed;
    rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = 'prefs'", -1,
                            &indexed.stmt, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc, reason);
    rc = sqlite3_step(indexed.stmt);
    if (rc == SQLITE_ROW) {
      // The early form; the later of two rows of a key (there can be none
      // here, the check above passed) would win.
      script = std::string("CREATE TABLE prefs_keyed") + kPrefsTable +
               "INSERT OR REPLACE INTO prefs_keyed(key, kind, value) SELECT key, kind, value FROM prefs ORDER BY rowid;"
               "DROP TABLE prefs; ALTER TABLE prefs_keyed RENAME TO prefs;";
    } else if (rc != SQLITE_DONE) {
      return Fail(db, rc, reason);
    }
  }
  if (!script.empty()) {
    rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      const OpenStatus status = Fail(db, rc, reason);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return status;
    }
  }
  return OpenStatus::Ok;
}

std::filesystem::path FreeAsidePath(const std::filesystem::path& file) {
  const std::string base = file.string() + ".broken-" + Timestamp();
  std::filesystem::path candidate = base;
  std::error_code ec;
  for (int n = 1; std::filesystem::symlink_status(candidate, ec).type() != std::filesystem::file_type::not_found;
       ++n) {
    if (ec && ec != std::errc::no_such_file_or_directory) break;  // the rename below reports it
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

}  // namespace

struct SettingsStore::Impl {
  std::filesystem::path file;
  std::filesystem::path setAside;
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  std::function<void(std::string_view key)> onWrite;
  sqlite3_stmt* has = nullptr;

  ~Impl() { Close(); }

  void Close() {
    sqlite3_finalize(get);
    sqlite3_finalize(set);
    sqlite3_finalize(has);
    get = set = has = nullptr;
    sqlite3_close(db);  // the last connection checkpoints and removes the WAL
    db = nullptr;
  }

  OpenStatus Open(const std::string& name, std::string* reason) {
    const int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      const OpenStatus status = Fail(db, rc, reason);
      Close();
      return status;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Until the file passes its checks, closing must not fold its log into it
    // or delete the log: a file set aside keeps everything it had.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    OpenStatus status = CheckAndPrepare(db, reason);
    if (status == OpenStatus::Ok) status = PrepareStatements(reason);
    if (status != OpenStatus::Ok) {
      Close();
      return status;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return status;
  }

  OpenStatus PrepareStatements(std::string* reason) {
    const struct {
      sqlite3_stmt** stmt;
      const char* sql;
    } statements[] = {
        {&get, "SELECT kind, value FROM prefs WHERE key = ?1"},
        {&set, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"},
        {&has, "SELECT 1 FROM prefs WHERE key = ?1"},
    };
    for (const auto& s : statements) {
      const int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
      if (rc != SQLITE_OK) return Fail(db, rc, reason);
    }
    return OpenStatus::Ok;
  }

  // Moves the file and its sidecars aside; true when the main file is gone
  // from its place.
  bool SetAside(const std::string& reason) {
    std::error_code ec;
    if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) return false;
    const std::filesystem::path target = FreeAsidePath(file);
    std::filesystem::rename(file, target, ec);
    if (ec) {
      Log::Error("Profile {} is unusable ({}) and could not be moved to {}: {}", file.string(), reason,
                 target.string(), ec.message());
      return false;
    }
    for (const char* suffix : kSidecars) {
      const std::filesystem::path side = file.string() + suffix;
      if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, target.string() + suffix, ec);
    }
    setAside = target;
    Log::Warn("Profile {} is unusable ({}); moved it to {} and started a fresh profile", file.string(), reason,
              target.string());
    return true;
  }

  void OpenOrReplace() {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::string reason;
    OpenStatus status = Open(file.string(), &reason);
    // A profile we may not read or write (permissions, a read-only disk) is
    // not damaged: it stays where it is, untouched, for a later run.
    if (status == OpenStatus::Broken && std::filesystem::is_regular_file(file, ec) &&
        access(file.c_str(), R_OK | W_OK) != 0) {
      status = OpenStatus::Unavailable;
    }
    // A folder where the profile belongs holds no profile: it moves aside so
    // the game can keep one.
    if (status == OpenStatus::Unavailable && std::filesystem::is_directory(file, ec)) {
      reason = "a folder is in its place";
      status = OpenStatus::Broken;
    }
    if (status == OpenStatus::Broken && SetAside(reason)) status = Open(file.string(), &reason);
    if (status == OpenStatus::Ok) return;
    // Nowhere to keep the profile: the game still runs, on a store that lasts
    // for this run only.
    Log::Error("Profile {} cannot be used ({}); settings will not be kept after this run", file.string(),
               reason);
    if (Open(":memory:", &reason) != OpenStatus::Ok) Log::Error("In-memory settings store failed: {}", reason);
  }

  // Runs the get statement for key; true with the statement on its row when the
  // key holds a value of the kind asked for. The caller resets the statement.
  bool Find(std::string_view key, Kind kind) const {
    if (!get) return false;
    sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(get);
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) Log::Warn("Profile: reading \"{}\" failed: {}", key, sqlite3_errmsg(db));
      return false;
    }
    return sqlite3_column_int(get, 0) == kind;
  }

  void Reset(sqlite3_stmt* stmt) const {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }

  template <typename Bind>
  void Write(std::string_view key, Kind kind, Bind bindValue) {
    if (!set) {
      Log::Warn("Profile: no store open; \"{}\" was not saved", key);
      return;
    }
    sqlite3_bind_text(set, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(set, 2, kind);
    bindValue(set, 3);
    const int rc = sqlite3_step(set);
    if (rc != SQLITE_DONE) Log::Warn("Profile: saving \"{}\" failed: {}", key, sqlite3_errmsg(db));
    Reset(set);
    if (rc == SQLITE_DONE && onWrite) onWrite(key);
  }
};

SettingsStore::SettingsStore(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
  impl_->file = file;
  impl_->OpenOrReplace();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::SetWriteObserver(std::function<void(std::string_view key)> observer) {
  impl_->onWrite = std::move(observer);
}

int32_t SettingsStore::GetInt(std::string_view key) const {
  int32_t value = 0;
  if (impl_->Find(key, kInt) && sqlite3_column_type(impl_->get, 1) == SQLITE_INTEGER) {
    const int64_t stored = sqlite3_column_int64(impl_->get, 1);
    if (stored >= std::numeric_limits<int32_t>::min() && stored <= std::numeric_limits<int32_t>::max())
      value = static_cast<int32_t>(stored);
  }
  impl_->Reset(impl_->get);
  return value;
}

void SettingsStore::SetInt(std::string_view key, int32_t value) {
  impl_->Write(key, kInt, [value](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, value); });
}

float SettingsStore::GetFloat(std::string_view key) const {
  float value = 0.0f;
  if (impl_->Find(key, kFloat)) {
    const int type = sqlite3_column_type(impl_->get, 1);
    if (type == SQLITE_FLOAT) value = static_cast<float>(sqlite3_column_double(impl_->get, 1));
    // SQLite keeps NaN as NULL.
    if (type == SQLITE_NULL) value = std::numeric_limits<float>::quiet_NaN();
  }
  impl_->Reset(impl_->get);
  return value;
}

void SettingsStore::SetFloat(std::string_view key, float value) {
  impl_->Write(key, kFloat, [value](sqlite3_stmt* s, int i) { sqlite3_bind_double(s, i, value); });
}

std::string SettingsStore::GetString(std::string_view key) const {
  std::string value;
  if (impl_->Find(key, kString) && sqlite3_column_type(impl_->get, 1) == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(impl_->get, 1));
    value.assign(text, static_cast<size_t>(sqlite3_column_bytes(impl_->get, 1)));
  }
  impl_->Reset(impl_->get);
  return value;
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  impl_->Write(key, kString, [value](sqlite3_stmt* s, int i) {
    sqlite3_bind_text(s, i, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

bool SettingsStore::HasKey(std::string_view key) const {
  sqlite3_stmt* has = impl_->has;
  if (!has) return false;
  sqlite3_bind_text(has, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const bool found = sqlite3_step(has) == SQLITE_ROW;
  impl_->Reset(has);
  return found;
}

std::vector<ProfileValue> SettingsStore::Values() const {
  std::vector<ProfileValue> out;
  if (!impl_->db) return out;
  Statement all;
  if (sqlite3_prepare_v2(impl_->db, "SELECT key, kind, value FROM prefs ORDER BY key", -1, &all.stmt, nullptr) !=
      SQLITE_OK) {
    return out;
  }
  while (sqlite3_step(all.stmt) == SQLITE_ROW) {
    ProfileValue v;
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all.stmt, 0));
    v.key.assign(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(all.stmt, 0)));
    switch (sqlite3_column_int(all.stmt, 1)) {
      case kInt: v.kind = ProfileValue::Kind::Int; v.i = static_cast<int32_t>(sqlite3_column_int64(all.stmt, 2)); break;
      case kFloat:
        v.kind = ProfileValue::Kind::Float;
        v.f = sqlite3_column_type(all.stmt, 2) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                               : static_cast<float>(sqlite3_column_double(all.stmt, 2));
        break;
      case kString: {
        v.kind = ProfileValue::Kind::String;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all.stmt, 2));
        v.s.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(all.stmt, 2)));
        break;
      }
      default: continue;
    }
    out.push_back(std::move(v));
  }
  return out;
}

const std::filesystem::path& SettingsStore::File() const { return impl_->file; }

const std::filesystem::path& SettingsStore::SetAsidePath() const { return impl_->setAside; }

// Prefs: the store in use. Without one, reads give the absent values and
// writes are dropped with a warning, so a missing set-up never crashes.
namespace {
SettingsStore* gStore = nullptr;

void WarnNoStore(std::string_view key) {
  Log::Warn("Prefs: no settings store attached (forgot Prefs::Use?); \"{}\" was not saved", key);
}
}  // namespace

void Prefs::Use(SettingsStore* store) { gStore = store; }
SettingsStore* Prefs::Store() { return gStore; }

int32_t Prefs::GetInt(std::string_view key) { return gStore ? gStore->GetInt(key) : 0; }
float Prefs::GetFloat(std::string_view key) { return gStore ? gStore->GetFloat(key) : 0.0f; }
std::string Prefs::GetString(std::string_view key) { return gStore ? gStore->GetString(key) : std::string(); }
bool Prefs::HasKey(std::string_view key) { return gStore && gStore->HasKey(key); }

void Prefs::SetInt(std::string_view key, int32_t value) {
  if (gStore) gStore->SetInt(key, value);
  else WarnNoStore(key);
}
void Prefs::SetFloat(std::string_view key, float value) {
  if (gStore) gStore->SetFloat(key, value);
  else WarnNoStore(key);
}
void Prefs::SetString(std::string_view key, std::string_view value) {
  if (gStore) gStore->SetString(key, value);
  else WarnNoStore(key);
}

}  // namespace orb
