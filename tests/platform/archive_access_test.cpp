// Resource reads through the archive: the path forms the game uses, the key, damaged archives,
// plain files where no archive serves a path, and pictures loaded from the archive.
#include "pack_archive.h"
#include "platform.h"
#include "platform_test_support.h"
#include "sdl_shared.h"

namespace {

using zktest::Near;
using zktest::PixelAt;

// Each Archive test starts in a scratch folder from a data.bin with two members, the extension and
// key already set, and looks members up by path. Read turns the outcome into a string, so a failed
// read compares as easily as the content. ArchivePictures takes an archive built the same way
// through picture loading, first at once and then queued. Extension and key stay in force from
// call to call, so a test that changes one sets it back before it expects the archive to answer
// again.
const char16_t kKey[] = u"Zk-Test-Key-015";

// Copies the characters alone, without a terminating zero, so a member is exactly as long as its
// text.
std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// The key bytes come from the same UTF-16 text that SetPackKey receives; reading works only while
// the two texts agree.
void WriteArchive(const std::string& name, const std::vector<pack::Member>& members, const char16_t* key = kKey) {
  zktest::WriteFile(name, pack::BuildArchive(members, pack::KeyBytesFromUtf16(key)));
}

class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    zktest::EnterScratchFolder();
    // The first folder of a path plus the extension names the archive, and the rest names the
    // member: "data\se\get.mp3" is "se\get.mp3" in data.bin.
    WriteArchive("data.bin", {{"graphics\\parts.png", Bytes("parts from the archive")},
                              {"se\\get.mp3", Bytes("sound")}});
    SetPackExtension("bin");
    SetPackKey(kKey);
  }
  // Without an extension no path leads to an archive, so later tests start from plain files.
  void TearDown() override { SetPackExtension(nullptr); }
  static std::string Read(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    // A marker rather than an empty string, which a member of zero length would also give.
    if (!sdlp::ReadPackedFile(path, &bytes)) return "<failed>";
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(Archive, EveryPathFormReachesTheMember) {
  for (const char* path : {"data\\graphics\\parts.png", "data/graphics/parts.png", "data\\graphics/parts.png",
                           "data\\GRAPHICS\\Parts.PNG", ".\\data\\graphics\\parts.png", "./data//graphics/parts.png"}) {
    EXPECT_EQ(Read(path), "parts from the archive") << path;
  }
  EXPECT_EQ(Read("data\\se\\get.mp3"), "sound");
}

TEST_F(Archive, MissingMembersFailEvenWhenAPlainFileExists) {
  // data.bin serves every path under "data", so this file on disk is no fallback for a member it
  // lacks.
  zktest::WriteFile("data/graphics/none.png", Bytes("plain"));
  EXPECT_EQ(Read("data\\graphics\\none.png"), "<failed>");
  EXPECT_EQ(Read("data\\graphics"), "<failed>");
  EXPECT_EQ(Read("data"), "<failed>");
  EXPECT_EQ(Read(""), "<failed>");
}

TEST_F(Archive, PathsWithoutAnArchiveAreReadAsPlainFiles) {
  zktest::WriteFile("other/x.txt", Bytes("plain x"));
  EXPECT_EQ(Read("other\\x.txt"), "plain x");
  EXPECT_EQ(Read("other\\missing.txt"), "<failed>");
  // With no extension set, even "data\..." is a plain file.
  zktest::WriteFile("data/graphics/parts.png", Bytes("plain parts"));
  SetPackExtension(nullptr);
  EXPECT_EQ(Read("data\\graphics\\parts.png"), "plain parts");
  // The plain file still exists, but the archive takes precedence again.
  SetPackExtension("bin");
  EXPECT_EQ(Read("data\\graphics\\parts.png"), "parts from the archive");
}

TEST_F(Archive, AWrongKeyFailsEveryMember) {
  SetPackKey(u"Zk-Test-Key-016");
  EXPECT_EQ(Read("data\\graphics\\parts.png"), "<failed>");
  SetPackKey(nullptr);
  EXPECT_EQ(Read("data\\graphics\\parts.png"), "<failed>");
  // The failed reads leave nothing behind: the right key works at once on the same archive.
  SetPackKey(kKey);
  EXPECT_EQ(Read("data\\graphics\\parts.png"), "parts from the archive");
}

TEST_F(Archive, DamagedArchivesFailWithoutReadingOutOfBounds) {
  std::vector<std::uint8_t> image = pack::BuildArchive(
      {{"graphics\\parts.png", Bytes("parts from the archive")}}, pack::KeyBytesFromUtf16(kKey));
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, image.size() / 2, image.size() - 1}) {
    zktest::WriteFile("data.bin", std::vector<std::uint8_t>(image.begin(), image.begin() + cut));
    SetPackExtension("bin");  // forget the archive read before
    EXPECT_EQ(Read("data\\graphics\\parts.png"), "<failed>") << "cut at " << cut;
  }
  // A changed byte anywhere fails the read (the member's checksum or the archive's own).
  for (std::size_t at : {image.size() / 2, image.size() - 3}) {
    std::vector<std::uint8_t> flipped = image;
    // Flips a single bit and keeps the length, so only a check of the content can notice it.
    flipped[at] ^= 0x01;
    zktest::WriteFile("data.bin", flipped);
    SetPackExtension("bin");
    EXPECT_EQ(Read("data\\graphics\\parts.png"), "<failed>") << "flipped at " << at;
  }
}

// Does not derive from Archive, so the test writes its own archive and sets and clears the
// extension itself.
class ArchivePictures : public zktest::PlatformTest {};

TEST_F(ArchivePictures, PicturesLoadFromTheArchiveAtOnceAndInTheBackground) {
  std::vector<pack::Member> members;
  for (int i = 0; i < 8; ++i)
    members.push_back({"graphics\\p" + std::to_string(i) + ".png", zktest::SolidPng(16, 16, {0, 255, 0})});
  // Can be read from the archive but not decoded, which must fail just as a missing member does.
  members.push_back({"graphics\\broken.png", Bytes("not a picture")});
  WriteArchive("data.bin", members);
  SetPackExtension("bin");
  SetPackKey(kKey);

  int once = LoadImageToHandle("data\\graphics\\p0.png", 1);
  ASSERT_NE(once, -1);
  EXPECT_EQ(LoadImageToHandle("data\\graphics\\missing.png", 1), -1);
  EXPECT_EQ(LoadImageToHandle("data\\graphics\\broken.png", 1), -1);

  SetAsyncLoading(1);
  std::vector<int> queued;
  for (int i = 0; i < 8; ++i) queued.push_back(LoadImageToHandle(("data\\graphics\\p" + std::to_string(i) + ".png").c_str(), 1));
  // A queued load returns before its outcome is known; the failure shows later in HandleLoadState.
  int missing = LoadImageToHandle("data\\graphics\\missing.png", 1);
  SetAsyncLoading(0);
  // Bounded to 2000 waits of at least 1 ms, so a load that never ends fails the next check instead
  // of hanging the run.
  for (int pass = 0; pass < 2000 && PendingLoadCount() != 0; ++pass) SDL_Delay(1);
  EXPECT_EQ(PendingLoadCount(), 0);
  for (int handle : queued) EXPECT_EQ(HandleLoadState(handle), 0);
  EXPECT_EQ(HandleLoadState(missing), -1);

  // Sixteen pixels from 40 cover 40 to 55, so (55, 55) is the picture's last pixel.
  BlitImage(40, 40, queued[7], 1);
  EXPECT_TRUE(Near(PixelAt(55, 55), {0, 255, 0}));
  SetPackExtension(nullptr);
}

}  // namespace
