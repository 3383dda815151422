// The game test fixture.
#include "game_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frame_loop.h"
#include "startup.h"
#include "text_format.h"

namespace {

// Start-up restores the key in place; every test starts from the stored form again.
struct StoredKey {
  char16_t units[16];
  // Copies all sixteen units as raw bytes, so the copy holds whatever archiveKey contains when
  // this object is constructed.
  StoredKey() { std::memcpy(units, archiveKey, sizeof units); }
};
// Constructed during static initialisation, before a test body can run start-up, so the copy still
// holds the stored form.
const StoredKey kStoredKey;

}  // namespace

std::string U8(const std::u16string& text) { return Utf16ToUtf8(text); }

void GameTest::SetUp() {
  rec::Reset();
  g = GameState{};
  std::memcpy(archiveKey, kStoredKey.units, sizeof archiveKey);
  char buffer[4096];
  previousDir = getcwd(buffer, sizeof buffer) ? buffer : ".";
  std::string pattern = (std::filesystem::temp_directory_path() / "zakurimo-test-XXXXXX").string();
  // mkdtemp writes the generated name over the X's, so it needs a writable buffer ending in a
  // null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  workDir = name.data();
  ASSERT_EQ(chdir(workDir.c_str()), 0);
  // The change of folder above must come first, or this empty file would land in the previous
  // directory.
  FILE* archive = std::fopen("data.bin", "wb");
  ASSERT_NE(archive, nullptr);
  std::fclose(archive);
}

void GameTest::TearDown() {
  // Leaves the folder before deleting it. ADD_FAILURE does not return, so the removal below runs
  // even if this fails.
  if (chdir(previousDir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previousDir;
  std::error_code ignored;
  std::filesystem::remove_all(workDir, ignored);
}

void GameTest::StartUp() {
  ASSERT_EQ(StartUpGame(), 0);
  rec::ClearCalls();
}

int GameTest::Frame() { return RunFrame(); }

void GameTest::Frames(int n) {
  for (int i = 0; i < n; ++i) ASSERT_EQ(Frame(), 1) << "frame " << i + 1 << " of " << n << " ended the loop";
}

void GameTest::FramesUntilFadeIdle(int limit) {
  // The fade is tested before each frame, so an idle fade runs none; reaching the limit while
  // still fading fails below.
  for (int i = 0; i < limit && g.fade != FadeIdle; ++i) ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(g.fade, FadeIdle);
}

void GameTest::StartUpToIdleTitle() {
  StartUp();
  FramesUntilFadeIdle();
  rec::ClearCalls();
}

std::vector<int> GameTest::FadeOverlayAlphas() {
  std::vector<int> alphas;
  // Holds the alpha of the latest SelectBlend, or -1 when no alpha blend is selected. A blend of
  // 128 followed by a box covering 800 x 600 from the origin yields 128; smaller boxes are passed
  // over.
  int blend = -1;
  for (const rec::Call& c : rec::Calls()) {
    std::string op = c.op;
    if (op == "SelectBlend") blend = c.iarg(0) == kBlendAlpha ? c.iarg(1) : -1;
    if (op == "FillBox" && c.iarg(0) == 0 && c.iarg(1) == 0 && c.iarg(2) == 800 && c.iarg(3) == 600 && blend >= 0)
      alphas.push_back(blend);
  }
  return alphas;
}
