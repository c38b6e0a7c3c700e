/*
 * Finds the folder for the profile and tests whether it can be used. A folder chosen by the caller
 * wins; otherwise the environment and then the account entry decide. Failure is not thrown: the
 * result carries a flag and a warning line, and the caller can go on without a folder.
 */
#include "app/ProfileLocation.h"

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace orb {
namespace {

// An environment value that the XDG rules accept as a folder: set, non-empty
// and absolute.
std::filesystem::path AbsoluteOrNothing(const char* value) {
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path path = value;
  return path.is_absolute() ? path : std::filesystem::path();
}

std::filesystem::path AccountHome() {
  // getpwuid returns storage that a later call may overwrite, so the folder is copied into a path
  // at once; null means the account has no entry.
  const passwd* entry = getpwuid(getuid());
  return entry ? AbsoluteOrNothing(entry->pw_dir) : std::filesystem::path();
}

}  // namespace

std::filesystem::path UserDataFolder(const GetEnv& getenvFn) {
  const auto env = [&getenvFn](const char* name) -> const char* {
    return getenvFn ? getenvFn(name) : std::getenv(name);
  };
  // With XDG_DATA_HOME "data" and HOME "/home/u" the relative value is ignored and the result is
  // /home/u/.local/share/Orbivore/Orbivore.
  std::filesystem::path dataHome = AbsoluteOrNothing(env("XDG_DATA_HOME"));
  if (dataHome.empty()) {
    std::filesystem::path home = AbsoluteOrNothing(env("HOME"));
    if (home.empty()) home = AccountHome();
    if (home.empty()) return {};
    dataHome = home / ".local" / "share";
  }
  return dataHome / "Orbivore" / "Orbivore";
}

ProfileLocation FindProfileLocation(const std::filesystem::path& chosen, const GetEnv& getenvFn) {
  ProfileLocation location;
  location.folder = chosen.empty() ? UserDataFolder(getenvFn) : chosen;
  if (location.folder.empty()) {
    location.warning = "No home folder is known (HOME and XDG_DATA_HOME are unset); settings are kept in memory "
                       "for this run only";
    return location;
  }
  std::error_code ec;
  // An existing folder is no error here.
  std::filesystem::create_directories(location.folder, ec);
  std::string reason;
  if (ec) {
    reason = ec.message();
  } else if (!std::filesystem::is_directory(location.folder, ec)) {
    // access follows because an existing folder may still refuse writing; creating files in it
    // takes both write and search permission.
    reason = "not a folder";
  } else if (access(location.folder.c_str(), W_OK | X_OK) != 0) {
    reason = std::strerror(errno);
  }
  // An empty reason means that every test passed; folder stays filled in either way.
  if (reason.empty()) {
    location.usable = true;
  } else {
    location.warning = fmt::format("Profile folder {} cannot be used ({}); settings are kept in memory for this run only",
                                   location.folder.string(), reason);
  }
  return location;
}

}  // namespace orb
