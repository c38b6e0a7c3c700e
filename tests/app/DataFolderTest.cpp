// Where the game finds its scene data: the folder given, else beside the
// executable (build tree, installed tree), else the working folder's data/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/DataFolder.h"
#include "support/TempDir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

void MakeDataFolder(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream(folder / "engine.json") << "{}";
}

TEST(DataFolder, FoundBesideTheExecutableInTheBuildTreeAndUnderAnInstallPrefix) {
  const test::TempDir dir("datafolder");
  // The build tree: the binary with data/ beside it.
  MakeDataFolder(dir / "build" / "data");
  DataSearch s = FindDataFolder({}, dir / "build", "share");
  ASSERT_TRUE(s.found);
  EXPECT_EQ(*s.found, fs::canonical(dir / "build" / "data"));
  // An installed game: prefix/bin/orbivore reads prefix/share/orbivore.
  MakeDataFolder(dir / "prefix" / "share" / "orbivore");
  fs::create_directories(dir / "prefix" / "bin");
  s = FindDataFolder({}, dir / "prefix" / "bin", "share");
  ASSERT_TRUE(s.found);
  EXPECT_EQ(*s.found, fs::canonical(dir / "prefix" / "share" / "orbivore"));
  EXPECT_EQ(s.tried.size(), 2u);
  // An absolute data folder of the configuration stands as it is.
  s = FindDataFolder({}, dir / "elsewhere", (dir / "prefix" / "share").string());
  ASSERT_TRUE(s.found);
  EXPECT_EQ(*s.found, fs::canonical(dir / "prefix" / "share" / "orbivore"));
}

TEST(DataFolder, GivenFolderWinsAndAFolderWithoutEngineDataIsPassedOver) {
  const test::TempDir dir("datafolder");
  MakeDataFolder(dir / "build" / "data");
  DataSearch s = FindDataFolder(dir / "mine", dir / "build", "share");
  ASSERT_TRUE(s.found);
  EXPECT_EQ(*s.found, dir / "mine");  // used as given; the reader names it if it is wrong
  // A data/ folder beside the binary that is not the game's does not count;
  // the working folder's data/ (the tests run in the checkout) is the last place.
  fs::create_directories(dir / "other" / "data");
  s = FindDataFolder({}, dir / "other", "share");
  ASSERT_EQ(s.tried.size(), 3u);
  EXPECT_EQ(s.tried[0], fs::weakly_canonical(dir / "other" / "data"));
  EXPECT_EQ(s.tried[1], fs::weakly_canonical(dir / "share" / "orbivore"));
  ASSERT_TRUE(s.found);
  EXPECT_EQ(*s.found, fs::canonical(fs::current_path() / "data"));
}

}  // namespace
}  // namespace orb
