/*
 * Looks for the data folder by trying candidates in a fixed order, noting each path it looks at,
 * so the list is there even when nothing was found.
 */
#include "app/DataFolder.h"

#include <SDL.h>

#include <system_error>

namespace orb {

DataSearch FindDataFolder(const std::filesystem::path& given, const std::filesystem::path& executableFolder,
                          const std::filesystem::path& installDataDir) {
  DataSearch search;
  if (!given.empty()) {
    search.found = given;
    search.tried.push_back(given);
    return search;
  }
  std::vector<std::filesystem::path> candidates;
  if (!executableFolder.empty()) {
    candidates.push_back(executableFolder / "data");
    // An absolute data folder (a prefix configured so) stands as it is.
    const std::filesystem::path shared =
        installDataDir.is_absolute() ? installDataDir : executableFolder / ".." / installDataDir;
    candidates.push_back(shared / "orbivore");
  }
  candidates.push_back("data");
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code ec;
    // Folds ".." and follows links even when the end of the path does not exist. On an error the
    // candidate is used as spelled.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(candidate, ec);
    const std::filesystem::path use = ec ? candidate : folder;
    search.tried.push_back(use);
    // With an error code passed, an unreadable folder gives false and the search goes on instead
    // of throwing.
    if (std::filesystem::is_regular_file(use / "engine.json", ec)) {
      search.found = use;
      return search;
    }
  }
  return search;
}

std::filesystem::path ExecutableFolder() {
  char* base = SDL_GetBasePath();
  if (!base) return {};
  std::filesystem::path folder = base;
  // SDL hands over the string, so it is freed once the path has copied it.
  SDL_free(base);
  return folder;
}

}  // namespace orb
