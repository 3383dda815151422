// The generator: a second run gives the same bytes as the build's run, member for member and for
// the window icon's source; data.bin holds exactly the generated members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "data_files.h"

namespace datatest {
namespace {

// Runs the generator through the shell into a scratch folder and compares the result with the
// build's own output, first as a set of file names, then byte for byte. The archive test makes the
// same byte comparison between packed members and the generated folder. MemberNames drives these
// comparisons, so a new member has to be listed there.
TEST(Generator, SecondRunGivesTheSameBytes) {
  const std::string dir = ScratchDir("generator_rerun");
  const std::string icon = dir + "/window_icon.cpp";
  const std::string command =
      std::string("\"") + ZK_DATAGEN_PATH + "\" --out \"" + dir + "/data\" --icon-source \"" + icon + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::set<std::string> written;
  // Paths are taken relative to the output folder with forward slashes, the form WithSlashes gives
  // the expected names.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/data")) {
    if (entry.is_regular_file())
      written.insert(std::filesystem::relative(entry.path(), dir + "/data").generic_string());
  }
  std::set<std::string> expected;
  for (const std::string& name : MemberNames()) expected.insert(WithSlashes(name));
  EXPECT_EQ(written, expected);

  for (const std::string& name : MemberNames()) {
    SCOPED_TRACE(name);
    const Bytes fresh = ReadFileBytes(dir + "/data/" + WithSlashes(name));
    const Bytes built = ReadFileBytes(DataSourceDir() + "/" + WithSlashes(name));
    // Two unreadable files would both come back empty and compare equal, so the build's copy must
    // have content first.
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(fresh == built) << "differs from the build's run";
  }
  const Bytes builtIcon = ReadFileBytes(ZK_ICON_SOURCE);
  ASSERT_FALSE(builtIcon.empty());
  EXPECT_TRUE(ReadFileBytes(icon) == builtIcon);
}

TEST(Generator, RejectsAnUnknownOption) {
  const std::string command = std::string("\"") + ZK_DATAGEN_PATH + "\" --frobnicate 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
}

TEST(Archive, HoldsExactlyTheGeneratedMembers) {
  // Without an archive ReadMember falls back to the generated folder, and the comparison below
  // would set each file against itself.
  if (!HaveArchive()) GTEST_SKIP() << "the build packs no data.bin yet";
  for (const std::string& name : MemberNames()) {
    SCOPED_TRACE(name);
    const Bytes packed = ReadMember(name);
    ASSERT_FALSE(packed.empty()) << "missing from data.bin";
    EXPECT_TRUE(packed == ReadFileBytes(DataSourceDir() + "/" + WithSlashes(name)));
  }
}

}  // namespace
}  // namespace datatest
