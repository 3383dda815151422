// The real platform's file operations: the checked open that takes only regular files, the disk
// sync and the atomic replace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "odd_files.h"
#include "platform.h"
#include "platform_test_support.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

void Write(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The errno fopen_s gives for each of zktest::OddFiles() when reading, writing and both. A FIFO
// would make a plain open wait for a writer (reading) or a reader (writing) for ever.
struct OpenErrors {
  int read, write, readWrite;
};
const OpenErrors kOddFileErrors[] = {{EISDIR, EISDIR, EISDIR}, {EINVAL, ENXIO, EINVAL}, {EINVAL, ENXIO, EINVAL}, {EINVAL, EINVAL, EINVAL}};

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
  char bytes[4] = {};
  EXPECT_EQ(std::fread(bytes, 1, 4, file), 3u);
  EXPECT_STREQ(bytes, "abc");
  std::fclose(file);
  EXPECT_EQ(fopen_s(nullptr, "present.dat", "rb"), EINVAL);
}

TEST_F(RuntimeTest, CheckedOpenWritesAsTheModeSays) {
  struct Case {
    const char* mode;
    const char* write;
    const char* result;
  };
  const Case cases[] = {
      {"wb", "new", "new"},  // emptied first
      {"ab", "+more", "old contents+more"},
      {"r+b", "NEW", "NEW contents"},  // from the start, nothing cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Write("file.dat", "old contents");
    FILE* file = nullptr;
    ASSERT_EQ(fopen_s(&file, "file.dat", c.mode), 0);
    EXPECT_EQ(std::fputs(c.write, file), 1);
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(Read("file.dat"), c.result);
  }
  FILE* file = nullptr;
  ASSERT_EQ(fopen_s(&file, "created.dat", "wb"), 0);
  std::fclose(file);
  EXPECT_TRUE(fs::is_regular_file("created.dat"));
  EXPECT_EQ(fopen_s(&file, "created.dat", "wxb"), EEXIST);
}

TEST_F(RuntimeTest, CheckedOpenTakesOnlyRegularFilesAndNeverWaits) {
  ASSERT_EQ(zktest::OddFiles().size(), std::size(kOddFileErrors));
  for (std::size_t k = 0; k < zktest::OddFiles().size(); ++k) {
    const zktest::OddFile& kind = zktest::OddFiles()[k];
    for (const char* mode : {"rb", "wb", "r+b"}) {
      SCOPED_TRACE(std::string(kind.what) + ", " + mode);
      zktest::EnterScratchFolder();
      ASSERT_TRUE(kind.make("data.bin"));
      const std::vector<std::string> before = zktest::Listing(".");
      FILE* file = reinterpret_cast<FILE*>(1);
      const OpenErrors& e = kOddFileErrors[k];
      EXPECT_EQ(fopen_s(&file, "data.bin", mode), mode[0] == 'w' ? e.write : mode[1] == '+' ? e.readWrite : e.read);
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(zktest::Listing("."), before);
    }
  }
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
