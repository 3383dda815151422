// Crash safety of the ranking: a process saving the table over and over (the game's own save code
// on the real file operations) is killed with SIGKILL at random moments, hundreds of times;
// "save.dat" must afterwards always be the old or the new table, whole, and a killed process's new
// file is the only one left over until the next save clears it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game_state.h"
#include "save_file.h"
#include "save_tables.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The new files of saves that did not finish: "save.dat.<pid>.tmp".
int Leftovers() {
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    count += name.rfind("save.dat.", 0) == 0 && name != "save.dat";
  }
  return count;
}

class SaveCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = fs::path(ZK_TEST_SCRATCH) / ("save-crash-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    g = GameState{};
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path previous_, dir_;
};

TEST_F(SaveCrashTest, SigkillDuringSavesLeavesTheOldOrTheNewTableWhole) {
  // The two files a save can leave, as the game writes them.
  robust::PutTable(0);
  SaveDataIO(1);
  const Bytes oldTable = zktest::ReadBytes("save.dat");
  robust::PutTable(1);
  SaveDataIO(1);
  const Bytes newTable = zktest::ReadBytes("save.dat");
  ASSERT_EQ(oldTable.size(), 290u);
  ASSERT_EQ(newTable.size(), 290u);
  ASSERT_NE(oldTable, newTable);

  // Saves completed by the child, shared across the fork.
  void* shared = mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* saves = new (shared) std::atomic<long>(0);

  std::mt19937 random(20261218);
  const int kRounds = 300;
  int endedOld = 0, endedNew = 0, killedMidSave = 0;
  for (int round = 0; round < kRounds; ++round) {
    saves->store(0);
    pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
      // Saves alternately the new and the old table until killed; a save error would end it by
      // itself with -1, which the parent sees.
      for (long n = 0;; ++n) {
        robust::PutTable(n % 2 == 0 ? 1 : 0);
        SaveDataIO(1);
        saves->fetch_add(1);
      }
    }
    // Kill at a random moment once the child is well inside its loop: after its first save, and
    // then between 0 and 4 ms later.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (saves->load() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "round " << round << ": the saving process ended by itself (status " << status << ")";
    ASSERT_GT(saves->load(), 0) << "round " << round << ": no save completed within 10 s";

    Bytes now = zktest::ReadBytes("save.dat");
    ASSERT_TRUE(now == oldTable || now == newTable)
        << "round " << round << ": save.dat holds " << now.size() << " bytes that are neither table";
    (now == oldTable ? endedOld : endedNew) += 1;
    // A new file left behind means the kill landed between its creation and the rename. Each
    // child's first save cleared the one before's, so there is never more than one.
    int left = Leftovers();
    ASSERT_LE(left, 1) << "round " << round;
    killedMidSave += left;
  }
  munmap(shared, sizeof(std::atomic<long>));

  // The kills landed inside saves and at both tables; otherwise the test proved nothing.
  EXPECT_GT(endedOld, 0);
  EXPECT_GT(endedNew, 0);
  EXPECT_GT(killedMidSave, kRounds / 10) << "few kills landed inside a save";
  RecordProperty("ended_old", endedOld);
  RecordProperty("ended_new", endedNew);
  RecordProperty("killed_mid_save", killedMidSave);

  // What survived also loads, and the next save clears a left-over new file.
  g = GameState{};
  SaveDataIO(0);
  EXPECT_TRUE(g.rankScores[9] == 100000 || g.rankScores[9] == 7777777 - 27) << g.rankScores[9];
  robust::PutTable(1);
  SaveDataIO(1);
  EXPECT_EQ(zktest::ReadBytes("save.dat"), newTable);
  EXPECT_EQ(Leftovers(), 0);
}

}  // namespace
