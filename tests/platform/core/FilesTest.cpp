// Whole-file writes: atomic, through links, never over what is not a file.
#include "platform/core/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace orb {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file, so the tests
// compare against non-empty text.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes running at the same time out of each
    // other's folders.
    dir = fs::temp_directory_path() / ("orbivore-files-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown may have left a folder of this name, and its files would
    // upset the Entries counts.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Everything in the folder but the names given: leftovers of a write.
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  fs::path dir;
};

TEST_F(Files, NewAndReplacedFilesGetTheWholeContent) {
  const fs::path file = dir / "a.json";
  // The result is an error text, so an empty string means success.
  EXPECT_EQ(WriteFileAtomically(file, "first"), "");
  EXPECT_EQ(Read(file), "first");
  // Narrowed to owner-only so that a replacement created with the usual default mode would show up
  // in the permission check below.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(WriteFileAtomically(file, "second, longer"), "");
  EXPECT_EQ(Read(file), "second, longer");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(Files, LinksAreWrittenThroughAndStayLinks) {
  const fs::path target = dir / "target.json", link = dir / "link.json", chain = dir / "chain.json";
  std::ofstream(target) << "old";
  // This link is relative and resolves against its own folder, not the working directory; the next
  // one holds a full path, so the chain covers both kinds.
  fs::create_symlink("target.json", link);
  fs::create_symlink(link, chain);
  EXPECT_EQ(WriteFileAtomically(chain, "new"), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(chain));
  EXPECT_EQ(Read(target), "new");
  // A dangling link gets its target created.
  fs::create_symlink("later.json", dir / "dangling.json");
  EXPECT_EQ(WriteFileAtomically(dir / "dangling.json", "made"), "");
  EXPECT_EQ(Read(dir / "later.json"), "made");
  // A loop is an error, not a hang.
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  EXPECT_NE(WriteFileAtomically(dir / "loop1", "x"), "");
}

TEST_F(Files, WhatIsNotARegularFileIsLeftAlone) {
  const fs::path pipe = dir / "pipe", folder = dir / "folder", linkToPipe = dir / "to-pipe";
  // Opening a pipe for writing normally blocks until a reader appears, so a write that did not
  // check the file type first could hang here.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(folder);
  fs::create_symlink(pipe, linkToPipe);
  for (const fs::path& p : {pipe, folder, linkToPipe}) {
    EXPECT_NE(WriteFileAtomically(p, "x").find("is not a regular file"), std::string::npos) << p;
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder));
  EXPECT_TRUE(fs::is_symlink(linkToPipe));
  // The three are the pipe, the folder and the link; a leftover temporary file would make four.
  EXPECT_EQ(Entries(), 3u) << "no temporary file is left";
  EXPECT_NE(WriteFileAtomically(dir / "no-such-folder" / "a.json", "x"), "");
}

}  // namespace
}  // namespace orb
