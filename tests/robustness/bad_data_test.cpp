// The real program given a damaged "data.bin" (a wrong key, a flipped byte, a member missing, cut
// short) shows the picture or the sound error and exits with -1 (255), never crashing. It runs on
// SDL's dummy drivers, where the platform's message box only writes its text to standard error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pack_archive.h"
#include "run_program.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Each case rebuilds the archive from the members of the build's own data.bin, damages that image
// in one way, writes it into a fresh folder and runs the game there. The exit code and the
// captured standard error then decide whether the expected message, and only that one, was shown.
// The members are read once and shared by all cases. The damage steps index straight into the
// image, so the test first checks that all the members were read.
const char kPictureError[] = "ザクリモ: テクスチャーの読み込みに失敗しました。\n";
const char kSoundError[] = "ザクリモ: サウンドの読み込みに失敗しました。\n";

// getline takes the first line without its newline, so a line break at the end of the key file
// does not become part of the key.
std::string KeyBytes() {
  std::ifstream in(ZK_KEY_FILE);
  std::string line;
  std::getline(in, line);
  std::u16string key(line.begin(), line.end());  // the key is ASCII
  return pack::KeyBytesFromUtf16(key.c_str());
}

// The members of the build's data.bin, in the order the packer stores them.
const std::vector<pack::Member>& Members() {
  // The lambda runs on the first call only; later calls return the same list. If the archive does
  // not open, or a single member cannot be read, the list is empty rather than partial, and the
  // count check in the test stops the case.
  static const std::vector<pack::Member> members = [] {
    std::vector<pack::Member> out;
    pack::Reader reader;
    if (!reader.Open(zktest::ReadBytes(ZK_DATA_BIN), KeyBytes())) return out;
    for (const std::string& name : reader.Names()) {
      pack::Member member{name, {}};
      if (!reader.Read(name, &member.bytes)) return std::vector<pack::Member>();
      out.push_back(std::move(member));
    }
    return out;
  }();
  return members;
}

// The table's size is a little-endian number in bytes 12 to 15: 2C 01 00 00 gives 300. The top
// byte is cast before its shift because 0x80 or more, moved up by 24 bits, does not fit a signed
// int. The image must hold at least 16 bytes.
std::uint32_t TableSize(const Bytes& image) {
  return image[12] | (image[13] << 8) | (image[14] << 16) | (static_cast<std::uint32_t>(image[15]) << 24);
}

// Where a member's bytes start: the data region follows the table, members back to back.
std::size_t MemberOffset(const Bytes& image, const std::vector<pack::Member>& members, const std::string& name) {
  // The table starts at byte 32. With a table of 300 bytes and a first member of 1000, the first
  // member starts at 332 and the second at 1332.
  std::size_t at = 32 + TableSize(image);
  for (const pack::Member& m : members) {
    if (m.name == name) return at;
    at += m.bytes.size();
  }
  // Stands for an unknown name; a real member starts at 32 or later.
  return 0;
}

enum class Damage { None, WrongKey, FlipAt, FlipInMember, DropMember, CutTo, CutToHalf };
enum class Expect { Runs, PictureError, SoundError };

struct Case {
  const char* label;
  Damage damage;
  const char* member;  // FlipInMember, DropMember
  long arg;            // FlipAt: offset; CutTo: length (negative: that many bytes short of the whole)
  Expect expect;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then show the label instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

// Damage a pristine copy of the build's archive as the case says.
Bytes Damaged(const Case& c) {
  const std::vector<pack::Member>& members = Members();
  // Packed anew from the members, not copied from the file. The undamaged case compares the result
  // with the real file byte for byte, which is what ties the offsets used below to the packer's
  // layout.
  Bytes image = pack::BuildArchive(members, KeyBytes());
  switch (c.damage) {
    case Damage::None:
      break;
    case Damage::WrongKey:
      image = pack::BuildArchive(members, "Not the key 123");
      break;
    case Damage::FlipAt:
      // An exclusive-or with a set bit changes the byte whatever it held. The offset must lie
      // inside the image.
      image[static_cast<std::size_t>(c.arg)] ^= 0x01;
      break;
    case Damage::FlipInMember: {
      std::size_t size = 0;
      for (const pack::Member& m : members)
        if (m.name == c.member) size = m.bytes.size();
      // Hits the member's middle byte, away from its first bytes: for 1001 bytes, the one at 500
      // from its start.
      image[MemberOffset(image, members, c.member) + size / 2] ^= 0x80;
      break;
    }
    case Damage::DropMember: {
      std::vector<pack::Member> rest;
      for (const pack::Member& m : members)
        if (m.name != c.member) rest.push_back(m);
      // Packed again without the member, so header and table agree with what is left and the
      // absent name is the only thing wrong.
      image = pack::BuildArchive(rest, KeyBytes());
      break;
    }
    case Damage::CutTo:
      // For an image of 1000 bytes, 31 keeps the first 31 and -1 keeps 999. Zero counts as a
      // length and leaves an empty file.
      image.resize(c.arg >= 0 ? static_cast<std::size_t>(c.arg) : image.size() - static_cast<std::size_t>(-c.arg));
      break;
    case Damage::CutToHalf:
      image.resize(image.size() / 2);
      break;
  }
  return image;
}

class BadDataTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    // Whatever an earlier run left under the same id is removed, so a save.dat found after the run
    // was written by that run.
    dir_ = fs::path(ZK_TEST_SCRATCH) / ("bad-data-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code passed in, a failed removal does not throw out of the teardown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_P(BadDataTest, ShowsTheLoadErrorAndExitsWithMinusOne) {
  const Case& c = GetParam();
  ASSERT_EQ(Members().size(), 13u) << "the build's data.bin does not open with the build's key";
  Bytes image = Damaged(c);
  if (c.damage == Damage::None) {
    ASSERT_EQ(image, zktest::ReadBytes(ZK_DATA_BIN)) << "the members are not laid out as the packer does";
  }
  zktest::WriteBytes(dir_ / "data.bin", image);

  robust::Outcome run = robust::RunProgram({ZK_GAME_PATH}, dir_, std::chrono::seconds(120));
  // Checked before the exit, since a child killed at the limit has also ended by a signal and
  // would otherwise be reported as a crash.
  ASSERT_FALSE(run.timedOut) << "still running after 120 s; stderr:\n" << run.err;
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "; stderr:\n" << run.err;
  bool pictureError = run.err.find(kPictureError) != std::string::npos;
  bool soundError = run.err.find(kSoundError) != std::string::npos;
  switch (c.expect) {
    case Expect::Runs:
      // RunProgram's environment makes a game that has loaded its data end by itself with 0.
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_FALSE(pictureError || soundError) << run.err;
      break;
    case Expect::PictureError:
      EXPECT_EQ(run.code, 255) << run.err;
      EXPECT_TRUE(pictureError) << "no picture error; stderr:\n" << run.err;
      EXPECT_FALSE(soundError) << run.err;
      break;
    case Expect::SoundError:
      EXPECT_EQ(run.code, 255) << run.err;
      EXPECT_TRUE(soundError) << "no sound error; stderr:\n" << run.err;
      EXPECT_FALSE(pictureError) << run.err;
      break;
  }
  // The error ends the program before anything is written beside the data.
  if (c.expect != Expect::Runs) {
    EXPECT_FALSE(fs::exists(dir_ / "save.dat"));
  }
}

// Each of the 13 members is flipped once and dropped once: eight pictures, five sounds. Offsets 0,
// 8 and 16 lie in the 32 bytes before the table, 40 lies 8 bytes into it, and a cut to 31 ends one
// byte before it. Damage to the archive as a whole is expected to show the picture error, not the
// sound error.
const Case kCases[] = {
    {"Pristine", Damage::None, "", 0, Expect::Runs},
    {"WrongKey", Damage::WrongKey, "", 0, Expect::PictureError},
    {"FlippedMagic", Damage::FlipAt, "", 0, Expect::PictureError},
    {"FlippedMemberCount", Damage::FlipAt, "", 8, Expect::PictureError},
    {"FlippedArchiveSize", Damage::FlipAt, "", 16, Expect::PictureError},
    {"FlippedTable", Damage::FlipAt, "", 40, Expect::PictureError},
    {"FlippedInParts", Damage::FlipInMember, "graphics\\parts.png", 0, Expect::PictureError},
    {"FlippedInCheck", Damage::FlipInMember, "graphics\\check.png", 0, Expect::PictureError},
    {"FlippedInFrame", Damage::FlipInMember, "graphics\\frame.png", 0, Expect::PictureError},
    {"FlippedInTitle", Damage::FlipInMember, "graphics\\title.png", 0, Expect::PictureError},
    {"FlippedInCursor", Damage::FlipInMember, "graphics\\cursor.png", 0, Expect::PictureError},
    {"FlippedInRouletteFrame", Damage::FlipInMember, "graphics\\rouletteframe.png", 0, Expect::PictureError},
    {"FlippedInMascot", Damage::FlipInMember, "graphics\\nukeran.png", 0, Expect::PictureError},
    {"FlippedInWaitSign", Damage::FlipInMember, "graphics\\wait.png", 0, Expect::PictureError},
    {"FlippedInTitleMusic", Damage::FlipInMember, "bgm\\title.mp3", 0, Expect::SoundError},
    {"FlippedInPlayMusic", Damage::FlipInMember, "bgm\\gamemain.mp3", 0, Expect::SoundError},
    {"FlippedInHoverSound", Damage::FlipInMember, "se\\select1.mp3", 0, Expect::SoundError},
    {"FlippedInClickSound", Damage::FlipInMember, "se\\select2.mp3", 0, Expect::SoundError},
    {"FlippedInGetSound", Damage::FlipInMember, "se\\get.mp3", 0, Expect::SoundError},
    {"MissingParts", Damage::DropMember, "graphics\\parts.png", 0, Expect::PictureError},
    {"MissingCheck", Damage::DropMember, "graphics\\check.png", 0, Expect::PictureError},
    {"MissingFrame", Damage::DropMember, "graphics\\frame.png", 0, Expect::PictureError},
    {"MissingTitle", Damage::DropMember, "graphics\\title.png", 0, Expect::PictureError},
    {"MissingCursor", Damage::DropMember, "graphics\\cursor.png", 0, Expect::PictureError},
    {"MissingRouletteFrame", Damage::DropMember, "graphics\\rouletteframe.png", 0, Expect::PictureError},
    {"MissingMascot", Damage::DropMember, "graphics\\nukeran.png", 0, Expect::PictureError},
    {"MissingWaitSign", Damage::DropMember, "graphics\\wait.png", 0, Expect::PictureError},
    {"MissingTitleMusic", Damage::DropMember, "bgm\\title.mp3", 0, Expect::SoundError},
    {"MissingPlayMusic", Damage::DropMember, "bgm\\gamemain.mp3", 0, Expect::SoundError},
    {"MissingHoverSound", Damage::DropMember, "se\\select1.mp3", 0, Expect::SoundError},
    {"MissingClickSound", Damage::DropMember, "se\\select2.mp3", 0, Expect::SoundError},
    {"MissingGetSound", Damage::DropMember, "se\\get.mp3", 0, Expect::SoundError},
    {"Empty", Damage::CutTo, "", 0, Expect::PictureError},
    {"CutInHeader", Damage::CutTo, "", 31, Expect::PictureError},
    {"CutInTable", Damage::CutTo, "", 100, Expect::PictureError},
    {"CutToHalf", Damage::CutToHalf, "", 0, Expect::PictureError},
    {"CutByOneByte", Damage::CutTo, "", -1, Expect::PictureError},
};

// The label becomes the last part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(DataBin, BadDataTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

}  // namespace
