#pragma once
// The persistent key-value settings store: the profile. Integers, floats and
// strings under string keys, kept in one SQLite file. Every write is committed
// before it returns, so a killed process loses no completed write.
//
// Absent values read as 0, 0.0f and the empty string.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orb {

// One stored value with its kind.
struct ProfileValue {
  enum class Kind { Int, Float, String };
  std::string key;
  Kind kind = Kind::Int;
  int32_t i = 0;
  float f = 0.0f;
  std::string s;
};

class SettingsStore {
 public:
  // Opens (or creates) the store at file. A file that cannot be opened, is not
  // a store of ours, or fails its integrity check is renamed aside as
  // "<file>.broken-<timestamp>", logged, and replaced by a fresh store.
  explicit SettingsStore(const std::filesystem::path& file);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  int32_t GetInt(std::string_view key) const;
  void SetInt(std::string_view key, int32_t value);
  float GetFloat(std::string_view key) const;
  void SetFloat(std::string_view key, float value);
  std::string GetString(std::string_view key) const;
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  // Every stored value, in key order (replays keep the profile they start from).
  std::vector<ProfileValue> Values() const;

  // Called with the key after each value is saved (a test watches what the
  // game writes); empty to stop.
  void SetWriteObserver(std::function<void(std::string_view key)> observer);

  const std::filesystem::path& File() const;
  // Path the broken file was moved to when the store had to be replaced.
  const std::filesystem::path& SetAsidePath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The store the game uses, reached from anywhere (the profile is one per run).
// Game code calls Prefs::GetInt("Coin") and so on; every call goes to the
// store at once and nothing is cached.
class Prefs {
 public:
  static void Use(SettingsStore* store);  // nullptr detaches
  static SettingsStore* Store();

  static int32_t GetInt(std::string_view key);
  static void SetInt(std::string_view key, int32_t value);
  static float GetFloat(std::string_view key);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
};

}  // namespace orb
