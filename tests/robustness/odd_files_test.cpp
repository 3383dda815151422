// The real program where "data.bin" or "save.dat" is no regular file (a folder, a FIFO, a link to
// a FIFO or to a device), and with a 2 GB "data.bin": it must never wait on such a file, show the
// archive message or the save-file error, exit with -1 and write nothing; the huge archive is
// refused without being read. On SDL's dummy drivers the message box writes its text to stderr.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "odd_files.h"
#include "run_program.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const char kArchiveMessage[] = "ザクリモ: data.bin ファイルが見つかりませんでした。";
const char kSaveError[] = "ザクリモ: セーブデータの読み書きに失敗しました。\n";
const char kPictureError[] = "ザクリモ: テクスチャーの読み込みに失敗しました。\n";

class OddFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = fs::path(ZK_TEST_SCRATCH) / ("odd-files-" + std::to_string(getpid()));
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // An empty folder, entered, so that the odd files are made there.
  void EnterNewFolder() {
    fs::current_path(previous_);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  fs::path previous_, dir_;
};

TEST_F(OddFilesTest, DataOrSaveThatIsNoRegularFileIsRefusedAtOnceAndNothingIsWritten) {
  for (const char* name : {"data.bin", "save.dat"}) {
    for (const zktest::OddFile& kind : zktest::OddFiles()) {
      SCOPED_TRACE(std::string(name) + " as " + kind.what);
      EnterNewFolder();
      if (name == std::string("save.dat")) fs::create_symlink(ZK_DATA_BIN, "data.bin");
      ASSERT_TRUE(kind.make(name));
      const std::vector<std::string> before = zktest::Listing(dir_);

      // Each of these ends within a few hundred milliseconds; a wait for the FIFO would run
      // into the limit.
      robust::Outcome run = robust::RunProgram({ZK_GAME_PATH}, dir_, std::chrono::seconds(10));
      ASSERT_FALSE(run.timedOut) << "still running after 10 s; stderr:\n" << run.err;
      ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "; stderr:\n" << run.err;
      EXPECT_EQ(run.code, 255) << run.err;
      if (name == std::string("data.bin")) {
        EXPECT_EQ(run.err.rfind(kArchiveMessage, 0), 0u) << run.err;
      } else {
        EXPECT_EQ(run.err, kSaveError);
      }
      EXPECT_EQ(zktest::Listing(dir_), before);
      if (kind.what == std::string("folder")) {
        EXPECT_TRUE(fs::is_empty(name));
      }
    }
  }
}

TEST_F(OddFilesTest, TwoGigabyteDataBinIsRefusedWithoutBeingRead) {
  EnterNewFolder();
  // The build's archive padded, sparsely, to 2 GB: its header states the smaller size.
  fs::copy_file(ZK_DATA_BIN, "data.bin");
  fs::resize_file("data.bin", std::uintmax_t{2} << 30);
  robust::Outcome run = robust::RunProgram({ZK_GAME_PATH}, dir_, std::chrono::seconds(60));
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "; stderr:\n" << run.err;
  EXPECT_EQ(run.code, 255) << run.err;
  EXPECT_EQ(run.err, kPictureError);
  // Reading it whole would take the 2 GB into memory.
  EXPECT_LT(run.peakKilobytes, 64 * 1024);
  RecordProperty("peak_kilobytes", static_cast<int>(run.peakKilobytes));
  EXPECT_FALSE(fs::exists("save.dat"));
}

}  // namespace
