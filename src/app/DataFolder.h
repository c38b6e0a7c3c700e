#pragma once
// Where the game's scene data is, wherever the game was started from.
#include <filesystem>
#include <optional>
#include <vector>

namespace orb {

struct DataSearch {
  std::optional<std::filesystem::path> found;
  std::vector<std::filesystem::path> tried;  // in the order looked at
};

// The folder given on the command line when there is one (it is used as it
// stands: a wrong folder is the user's to fix, and the reader names it).
// Otherwise the first of these that holds engine.json:
//   <executable's folder>/data                     the build tree (a link to the sources' data/)
//   <executable's folder>/../<datadir>/orbivore   an installed game (share/orbivore)
//   <working folder>/data                          a checkout run from its root
DataSearch FindDataFolder(const std::filesystem::path& given, const std::filesystem::path& executableFolder,
                          const std::filesystem::path& installDataDir);

// The executable's own folder (empty when the platform cannot tell).
std::filesystem::path ExecutableFolder();

}  // namespace orb
