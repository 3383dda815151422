// The real platform's file operations: the checked open that takes only regular files, the disk
// sync, and the replacement of a file: what it refuses, what it clears away and what it leaves.
// The save through links and locked folders, by the game's own code, is in tests/robustness.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

TEST_F(RuntimeTest, ReplacementRefusesWhatIsNoRegularFileAndTouchesNothing) {
  for (const zktest::OddFile& kind : zktest::OddFiles()) {
    SCOPED_TRACE(kind.what);
    zktest::EnterScratchFolder();
    ASSERT_TRUE(kind.make("save.dat"));
    const std::vector<std::string> before = zktest::Listing(".");
    FILE* file = reinterpret_cast<FILE*>(1);
    EXPECT_NE(OpenReplacement(&file, "save.dat"), 0);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(zktest::Listing("."), before);
  }
}

// Opens a replacement of `name`, writes `bytes` and commits: 0, or the step's errno / -1.
int Replace(const char* name, const std::string& bytes) {
  FILE* file = nullptr;
  int opened = OpenReplacement(&file, name);
  if (opened != 0) return opened;
  if (std::fwrite(bytes.data(), bytes.size(), 1, file) != 1 || std::fflush(file) != 0 || SyncFileToDisk(file) != 0) {
    AbandonReplacement(file);
    return -1;
  }
  return CommitReplacement(file);
}

TEST_F(RuntimeTest, ReplacementClearsOnlyTheLeftoversOfKilledCopies) {
  const std::string mine = "save.dat." + std::to_string(getpid()) + ".tmp";
  Write("save.dat", "old");
  Write("victim", "not yours");
  Write("save.dat.111.tmp", "left by a killed copy");
  // Another running copy's file: it holds the lock (a second open of the file is another holder).
  Write("save.dat.222.tmp", "being written");
  int live = open("save.dat.222.tmp", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  // Names the game never makes, and links, which it never follows: the files they name stay.
  fs::create_symlink("victim", "save.dat.tmp");
  fs::create_symlink("victim", "save.dat.333.tmp");
  Write("save.dat.x1.tmp", "someone else's");
  Write("other.dat.444.tmp", "someone else's");
  fs::create_directory("save.dat.555.tmp");

  EXPECT_EQ(Replace("save.dat", "new"), 0);
  EXPECT_EQ(Read("save.dat"), "new");
  EXPECT_EQ(Read("victim"), "not yours");
  EXPECT_EQ(Read("save.dat.222.tmp"), "being written");
  EXPECT_EQ(zktest::Listing("."), (std::vector<std::string>{"other.dat.444.tmp", "save.dat", "save.dat.222.tmp", "save.dat.333.tmp->victim",
                                                 "save.dat.555.tmp/", "save.dat.tmp->victim", "save.dat.x1.tmp", "victim"}));
  close(live);

  // A link planted at this very process's name is not followed either: the save fails instead.
  fs::create_symlink("victim", mine);
  FILE* file = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(OpenReplacement(&file, "save.dat"), EEXIST);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(Read("victim"), "not yours");
  EXPECT_EQ(Read("save.dat"), "new");
}

TEST_F(RuntimeTest, AbandonedOrFailedReplacementLeavesTheOldFileAndNothingElse) {
  struct Case {
    const char* what;
    std::function<int(FILE*)> finish;
  };
  const Case cases[] = {
      {"abandoned",
       [](FILE* file) {
         AbandonReplacement(file);
         return 0;
       }},
      // The rename cannot put a file in the place of a folder.
      {"the name became a folder before the commit",
       [](FILE* file) {
         fs::rename("save.dat", "old.dat");
         fs::create_directory("save.dat");
         int committed = CommitReplacement(file);
         fs::remove("save.dat");
         fs::rename("old.dat", "save.dat");
         return committed == -1 ? 0 : 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zktest::EnterScratchFolder();
    Write("save.dat", "old");
    FILE* file = nullptr;
    ASSERT_EQ(OpenReplacement(&file, "save.dat"), 0);
    ASSERT_EQ(std::fputs("new", file), 1);
    ASSERT_EQ(std::fflush(file), 0);
    EXPECT_EQ(c.finish(file), 0);
    EXPECT_EQ(Read("save.dat"), "old");
    EXPECT_EQ(zktest::Listing("."), std::vector<std::string>{"save.dat"});
  }
}

}  // namespace
