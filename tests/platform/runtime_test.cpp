// The real platform's file operations: the checked open, the disk sync and the atomic replace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform.h"
#include "platform_test_support.h"

namespace {

void Write(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { zktest::EnterScratchFolder(); }
};

TEST_F(RuntimeTest, CheckedOpenTellsAMissingFileFromAnOpenedOne) {
  FILE* file = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(fopen_s(&file, "missing.dat", "rb"), ENOENT);
  EXPECT_EQ(file, nullptr);
  Write("present.dat", "abc");
  ASSERT_EQ(fopen_s(&file, "present.dat", "rb"), 0);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(fopen_s(nullptr, "present.dat", "rb"), EINVAL);
}

TEST_F(RuntimeTest, SyncSucceedsOnAFileAndOnWhatCannotBeSynced) {
  FILE* file = nullptr;
  ASSERT_EQ(fopen_s(&file, "synced.dat", "wb"), 0);
  ASSERT_EQ(std::fwrite("12345", 5, 1, file), 1u);
  ASSERT_EQ(std::fflush(file), 0);
  EXPECT_EQ(SyncFileToDisk(file), 0);
  std::fclose(file);
  EXPECT_EQ(Read("synced.dat"), "12345");

  // A pipe has no disk to reach: nothing to force, not a failure.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  FILE* pipeEnd = fdopen(ends[1], "wb");
  ASSERT_NE(pipeEnd, nullptr);
  EXPECT_EQ(SyncFileToDisk(pipeEnd), 0);
  std::fclose(pipeEnd);
  close(ends[0]);

  EXPECT_EQ(SyncFileToDisk(nullptr), -1);
}

TEST_F(RuntimeTest, ReplaceSwapsInTheNewFileWholeOrLeavesTheOldOne) {
  Write("save.dat", "old contents");
  Write("save.dat.tmp", "new");
  EXPECT_EQ(ReplaceFileAtomically("save.dat.tmp", "save.dat"), 0);
  EXPECT_EQ(Read("save.dat"), "new");
  EXPECT_FALSE(std::filesystem::exists("save.dat.tmp"));

  // A missing source, or a folder in the target's place: nothing moves.
  EXPECT_EQ(ReplaceFileAtomically("save.dat.tmp", "save.dat"), -1);
  EXPECT_EQ(Read("save.dat"), "new");
  std::filesystem::create_directory("folder");
  Write("save.dat.tmp", "newer");
  EXPECT_EQ(ReplaceFileAtomically("save.dat.tmp", "folder"), -1);
  EXPECT_EQ(Read("save.dat.tmp"), "newer");
  EXPECT_TRUE(std::filesystem::is_directory("folder"));
}

TEST_F(RuntimeTest, ReplaceWorksWithAPathIntoAFolder) {
  std::filesystem::create_directory("sub");
  Write("sub/a", "1");
  Write("sub/b", "2");
  EXPECT_EQ(ReplaceFileAtomically("sub/a", "sub/b"), 0);
  EXPECT_EQ(Read("sub/b"), "1");
  std::string absolute = std::filesystem::absolute("sub/b").string();
  Write("c", "3");
  EXPECT_EQ(ReplaceFileAtomically("c", absolute.c_str()), 0);
  EXPECT_EQ(Read("sub/b"), "3");
}

}  // namespace
