// The game's save on the real file system, run as a program of its own (save_runner) in prepared
// folders: through symbolic links, over a file the player may not write, in a folder that takes no
// new file, and as two copies saving at once. Where the tests run as root, the permission cases run
// the program as an unprivileged user, since root may write anything.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_files.h"
#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;
using zktest::Bytes;

const char kSaveError[] = "ザクリモ: セーブデータの読み書きに失敗しました。\n";

struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status;
}

mode_t ModeOf(const fs::path& path) { return StatusOf(path).st_mode & 07777; }

class SaveFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = zktest::MakeOpenScratchFolder("zk-save-files");
    ASSERT_FALSE(root_.empty());
    runner_ = zktest::RunnablePath(ZK_SAVE_RUNNER_PATH, root_);
    ASSERT_NE(runner_, "");
    // The two files the game writes for the two tables, and for a new, empty one.
    for (int table = 0; table < 2; ++table) {
      fs::path dir = NewFolder("reference");
      ASSERT_EQ(Run(dir, {"save", std::to_string(table)}).code, 0);
      tables_[table] = zktest::ReadBytes(dir / "save.dat");
      ASSERT_EQ(tables_[table].size(), 290u);
    }
    fs::path dir = NewFolder("reference");
    ASSERT_EQ(Run(dir, {"load"}).code, 0);
    empty_ = zktest::ReadBytes(dir / "save.dat");
    ASSERT_NE(tables_[0], tables_[1]);
  }
  void TearDown() override {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_, ignored))
      if (entry.is_directory() && !entry.is_symlink()) chmod(entry.path().c_str(), 0755);
    fs::remove_all(root_, ignored);
  }

  // An empty folder of its own below the scratch folder.
  fs::path NewFolder(const std::string& name) {
    fs::path dir = root_ / name;
    std::error_code ignored;
    chmod(dir.c_str(), 0755);
    fs::remove_all(dir, ignored);
    fs::create_directory(dir);
    return dir;
  }

  robust::Outcome Run(const fs::path& dir, const std::vector<std::string>& args, bool unprivileged = false) {
    std::vector<std::string> argv = unprivileged ? zktest::UnprivilegedPrefix() : std::vector<std::string>{};
    argv.push_back(runner_);
    argv.insert(argv.end(), args.begin(), args.end());
    return robust::RunProgram(argv, dir, std::chrono::seconds(20));
  }

  fs::path root_;
  std::string runner_;
  Bytes tables_[2], empty_;
};

TEST_F(SaveFilesTest, SaveThroughLinksAndLockedFilesAndFolders) {
  mode_t mask = umask(022);
  umask(mask);
  ino_t inode = 0;  // of "save.dat" before the save, where it must be rewritten in place
  struct Case {
    const char* what;
    bool unprivileged;  // runs as the player who owns the folder, not as root
    std::function<void(const fs::path& dir)> prepare;
    std::vector<std::string> args;
    bool fails;  // ends in the save-file error
    std::function<void(const fs::path& dir)> check;
  };
  const Case cases[] = {
      {"links, relative then absolute, to an existing file",
       false,
       [&](const fs::path& dir) {
         fs::create_directories(dir / "real");
         fs::create_directories(dir / "links");
         zktest::WriteBytes(dir / "real" / "ranking.dat", tables_[0]);
         chmod((dir / "real" / "ranking.dat").c_str(), 0640);
         fs::create_symlink(dir / "real" / "ranking.dat", dir / "links" / "hop");
         fs::create_symlink("links/hop", dir / "save.dat");
       },
       {"save", "1"},
       false,
       [&](const fs::path& dir) {
         // The file the links name gets the new table and keeps its permission bits; the links stay.
         EXPECT_EQ(zktest::ReadBytes(dir / "real" / "ranking.dat"), tables_[1]);
         EXPECT_EQ(ModeOf(dir / "real" / "ranking.dat"), 0640u);
         EXPECT_EQ(zktest::Listing(dir), (std::vector<std::string>{"links/", "real/", "save.dat->links/hop"}));
         EXPECT_EQ(zktest::Listing(dir / "links"), std::vector<std::string>{"hop->" + (dir / "real" / "ranking.dat").string()});
         EXPECT_EQ(zktest::Listing(dir / "real"), std::vector<std::string>{"ranking.dat"});
       }},
      {"dangling link",
       false,
       [&](const fs::path& dir) {
         fs::create_directories(dir / "real");
         fs::create_symlink("real/ranking.dat", dir / "save.dat");
       },
       {"load"},
       false,
       [&](const fs::path& dir) {
         // The load creates the file the link names, with the bits of any new file.
         EXPECT_EQ(zktest::ReadBytes(dir / "real" / "ranking.dat"), empty_);
         EXPECT_EQ(ModeOf(dir / "real" / "ranking.dat"), 0666u & ~mask);
         EXPECT_EQ(zktest::Listing(dir), (std::vector<std::string>{"real/", "save.dat->real/ranking.dat"}));
         EXPECT_EQ(zktest::Listing(dir / "real"), std::vector<std::string>{"ranking.dat"});
       }},
      {"read-only save.dat",
       true,
       [&](const fs::path& dir) {
         zktest::WriteBytes(dir / "save.dat", tables_[0]);
         chmod((dir / "save.dat").c_str(), 0444);
       },
       {"save", "1"},
       true,
       [&](const fs::path& dir) {
         EXPECT_EQ(zktest::ReadBytes(dir / "save.dat"), tables_[0]);
         EXPECT_EQ(ModeOf(dir / "save.dat"), 0444u);
         EXPECT_EQ(zktest::Listing(dir), std::vector<std::string>{"save.dat"});
       }},
      {"folder that takes no new file, writable save.dat (longer than a table)",
       true,
       [&](const fs::path& dir) {
         Bytes longer = tables_[0];
         longer.insert(longer.end(), 20, 0x55);
         zktest::WriteBytes(dir / "save.dat", longer);
         inode = StatusOf(dir / "save.dat").st_ino;
         chmod(dir.c_str(), 0555);
       },
       {"save", "1"},
       false,
       [&](const fs::path& dir) {
         // Rewritten in place, and cut to the table's length.
         EXPECT_EQ(zktest::ReadBytes(dir / "save.dat"), tables_[1]);
         EXPECT_EQ(StatusOf(dir / "save.dat").st_ino, inode);
         EXPECT_EQ(zktest::Listing(dir), std::vector<std::string>{"save.dat"});
       }},
      {"folder that takes no new file, read-only save.dat",
       true,
       [&](const fs::path& dir) {
         zktest::WriteBytes(dir / "save.dat", tables_[0]);
         chmod((dir / "save.dat").c_str(), 0444);
         chmod(dir.c_str(), 0555);
       },
       {"save", "1"},
       true,
       [&](const fs::path& dir) {
         EXPECT_EQ(zktest::ReadBytes(dir / "save.dat"), tables_[0]);
         EXPECT_EQ(zktest::Listing(dir), std::vector<std::string>{"save.dat"});
       }},
      {"folder that takes no new file, no save.dat",
       true,
       [&](const fs::path& dir) { chmod(dir.c_str(), 0555); },
       {"load"},
       true,
       [&](const fs::path& dir) { EXPECT_EQ(zktest::Listing(dir), std::vector<std::string>{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path dir = NewFolder("case");
    // The player's own folder and files.
    if (c.unprivileged) {
      ASSERT_TRUE(zktest::GiveToUnprivilegedUser(dir));
    }
    c.prepare(dir);
    if (c.unprivileged && fs::exists(dir / "save.dat")) {
      ASSERT_TRUE(zktest::GiveToUnprivilegedUser(dir / "save.dat"));
    }
    robust::Outcome run = Run(dir, c.args, c.unprivileged);
    ASSERT_TRUE(run.exited) << "signal " << run.signal << "; stderr:\n" << run.err;
    if (c.fails) {
      EXPECT_EQ(run.code, 255) << run.err;
      EXPECT_EQ(run.err, kSaveError);
    } else {
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(run.err, "");
    }
    c.check(dir);
  }
}

TEST_F(SaveFilesTest, TwoCopiesSavingAtOnceBothSucceedAndTheFileIsAlwaysOneTableWhole) {
  fs::path dir = NewFolder("two");
  zktest::WriteBytes(dir / "save.dat", tables_[0]);
  const int kSaves = 300;
  robust::Running copies[2];
  for (int table = 0; table < 2; ++table)
    copies[table] = robust::StartProgram({runner_, "save", std::to_string(table), std::to_string(kSaves)}, dir);
  // Read while they write: each read finds one table or the other, whole.
  int reads = 0;
  auto running = [&] {
    for (const robust::Running& copy : copies) {
      siginfo_t info{};
      if (waitid(P_PID, copy.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) return true;
    }
    return false;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (running() && std::chrono::steady_clock::now() < deadline) {
    Bytes now = zktest::ReadBytes(dir / "save.dat");
    ASSERT_TRUE(now == tables_[0] || now == tables_[1]) << "a read found " << now.size() << " bytes of neither table";
    ++reads;
  }
  for (const robust::Running& copy : copies) {
    robust::Outcome run = robust::FinishProgram(copy, std::chrono::seconds(60));
    EXPECT_TRUE(run.exited && run.code == 0) << "code " << run.code << ", signal " << run.signal << "; stderr:\n" << run.err;
  }
  Bytes last = zktest::ReadBytes(dir / "save.dat");
  EXPECT_TRUE(last == tables_[0] || last == tables_[1]);
  EXPECT_EQ(zktest::Listing(dir), std::vector<std::string>{"save.dat"});
  RecordProperty("reads_while_saving", reads);
}

}  // namespace
