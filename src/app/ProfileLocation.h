#pragma once
// Where the profile (settings store, legacy file, log) lives.
#include <filesystem>
#include <functional>
#include <string>

namespace orb {

struct ProfileLocation {
  std::filesystem::path folder;
  // False when the folder cannot be created or written: the run then keeps
  // its settings in memory and its log on standard error.
  bool usable = false;
  // One line for the log when the profile is not kept where it usually is.
  std::string warning;
};

using GetEnv = std::function<const char*(const char*)>;

// The user's data folder of the game by the XDG rules: $XDG_DATA_HOME when it
// is an absolute path (an empty or relative value counts as unset), else
// $HOME/.local/share, else the account's home from the password database;
// below it "Orbivore/Orbivore". Empty when no home is known. Creates nothing.
std::filesystem::path UserDataFolder(const GetEnv& getenv = {});

// The folder given with --profile, else UserDataFolder(), created.
ProfileLocation FindProfileLocation(const std::filesystem::path& chosen, const GetEnv& getenv = {});

}  // namespace orb
