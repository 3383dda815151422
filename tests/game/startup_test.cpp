// Start-up, the loading screen, shut-down and the fatal error paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_loop.h"
#include "game_fixture.h"
#include "platform.h"
#include "startup.h"

namespace {

// Adds no set-up of its own, because the game is not started for the test. Each test scripts its
// failures, pending counts or keys first and then calls StartUpGame, GameMain or StartUp itself.
class StartupTest : public GameTest {};

const char16_t kCaption[] = u"ザクリモ";

// Splits a recorded message box into its text and caption.
std::u16string BoxText(const rec::Call& box) { return box.text.substr(0, box.text.find(u'\0')); }
// The recorder keeps text and caption in one string with a zero character between them. Without
// that separator find() gives npos, npos + 1 wraps to 0, and both helpers return the whole string.
std::u16string BoxCaption(const rec::Call& box) { return box.text.substr(box.text.find(u'\0') + 1); }

// In a death test, the box's text goes to stderr so the parent can match it.
void PrintBoxesToStderr() {
  // A death test runs its statement in a child process, whose recorded calls are lost when it
  // exits. The hook prints each box as it is shown, while the box is still the last recorded call.
  rec::SetMessageBoxHook([] {
    const rec::Call& box = rec::Calls().back();
    std::fprintf(stderr, "BOX[%s|%s|%d]\n", U8(BoxText(box)).c_str(), U8(BoxCaption(box)).c_str(), box.iarg(1));
  });
}

// Names of the recorded calls in order, for checks on sequence where the arguments do not matter.
std::vector<std::string> Ops() {
  std::vector<std::string> ops;
  for (const rec::Call& c : rec::Calls()) ops.push_back(c.op);
  return ops;
}

TEST_F(StartupTest, PreparesTheWindowThenPlatformThenResourcesInOrder) {
  ASSERT_EQ(StartUpGame(), 0);
  auto config = Named("ConfigureDisplay");
  ASSERT_EQ(config.size(), 1u);
  EXPECT_EQ(config[0].iarg(0), 800);
  EXPECT_EQ(config[0].iarg(1), 600);
  EXPECT_EQ(config[0].iarg(2), 32);
  EXPECT_EQ(config[0].iarg(3), 60);
  // at(0) throws if the call was not recorded, which fails the test instead of reading an empty
  // vector.
  EXPECT_EQ(Named("ApplyWindowCaption").at(0).text, kCaption);
  EXPECT_EQ(Named("SetWindowedFlag").at(0).iarg(0), 1);
  EXPECT_EQ(Named("SetWindowIconNumber").at(0).iarg(0), 101);
  EXPECT_EQ(Named("SetPackExtension").at(0).path, "bin");

  std::vector<std::string> ops = Ops();
  // Gives the index of the first call with that name, so repeated calls such as image loads are
  // compared by their first occurrence. A name that was not recorded gives ops.size().
  auto at = [&](const std::string& op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
  EXPECT_LT(at("AllowWindowResize"), at("StartupPlatform"));
  EXPECT_LT(at("StartupPlatform"), at("SetPackExtension"));
  EXPECT_LT(at("SetPackKey"), at("MakeGothicFont"));
  EXPECT_LT(at("SelectRenderTarget"), at("LoadImageToHandle"));
  // The marker is cut out of a loaded picture, so it has to come after the queued loads.
  EXPECT_LT(at("LoadSoundToHandle"), at("MakeSubImage"));
  EXPECT_LT(at("MakeSubImage"), at("StartSound"));
  EXPECT_LT(at("StartSound"), at("ShowSystemCursor"));

  auto fonts = Named("MakeGothicFont");
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_EQ(fonts[0].iarg(0), 36);
  EXPECT_EQ(fonts[0].iarg(1), -1);
  EXPECT_EQ(fonts[1].iarg(0), 24);
  EXPECT_EQ(fonts[2].iarg(0), 60);
  EXPECT_EQ(fonts[2].iarg(1), 3);
  // The last recorded argument is the handle the recorder handed out, which ties each font to its
  // own field in g.
  EXPECT_EQ(g.font36, fonts[0].iarg(2));
  EXPECT_EQ(g.font24, fonts[1].iarg(2));
  EXPECT_EQ(g.font60, fonts[2].iarg(2));

  const char* images[] = {"data\\graphics\\nukeran.png", "data\\graphics\\wait.png", "data\\graphics\\parts.png",
                          "data\\graphics\\frame.png", "data\\graphics\\check.png", "data\\graphics\\title.png",
                          "data\\graphics\\cursor.png", "data\\graphics\\rouletteframe.png"};
  auto loads = Named("LoadImageToHandle");
  // Eight pictures and five sounds make thirteen loads. Eleven of them are queued, which leaves
  // two made outside the asynchronous stretch; wait.png, needed by the loading screen itself, is
  // checked on its own further down.
  ASSERT_EQ(loads.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(loads[i].path, images[i]);
  auto sounds = Named("LoadSoundToHandle");
  ASSERT_EQ(sounds.size(), 5u);
  const char* soundPaths[] = {"data\\bgm\\title.mp3", "data\\bgm\\gamemain.mp3", "data\\se\\select1.mp3", "data\\se\\select2.mp3", "data\\se\\get.mp3"};
  // The two music files get one buffer each and the three effects get three.
  const int buffers[] = {1, 1, 3, 3, 3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sounds[i].path, soundPaths[i]);
    EXPECT_EQ(sounds[i].iarg(0), buffers[i]);
  }
  // Only the eleven queued loads run with async loading on.
  auto async = Named("SetAsyncLoading");
  ASSERT_EQ(async.size(), 2u);
  EXPECT_EQ(async[0].iarg(0), 1);
  EXPECT_EQ(async[1].iarg(0), 0);

  auto marker = Named("MakeSubImage");
  // A loading pass would add two sub-pictures of its own, so a single one also shows that no pass
  // ran here.
  ASSERT_EQ(marker.size(), 1u);
  EXPECT_EQ(marker[0].iarg(0), 0);
  EXPECT_EQ(marker[0].iarg(1), 240);
  EXPECT_EQ(marker[0].iarg(2), 24);
  EXPECT_EQ(marker[0].iarg(3), 38);
  EXPECT_EQ(marker[0].iarg(4), g.rouletteFrameImage);
  EXPECT_EQ(g.markerImage, marker[0].iarg(5));
}

TEST_F(StartupTest, SetsTheInitialState) {
  ASSERT_EQ(StartUpGame(), 0);
  EXPECT_EQ(g.scene, Title);
  EXPECT_EQ(g.fade, FadeIn);
  // The fade-in starts from the full overlay, so the title is covered at first.
  EXPECT_EQ(g.fadeAlpha, 255);
  EXPECT_EQ(g.hoverIndex, -1);
  EXPECT_EQ(g.shuffles, 5);
  EXPECT_EQ(g.bgmVolume, 128);
  EXPECT_EQ(g.rouletteState, RouletteOff);
  EXPECT_EQ(g.rouletteY, -300.0f);
  EXPECT_EQ(g.shuffleAnim, 0);
  EXPECT_EQ(g.boardSlide, 0);
  auto levels = Named("SetSoundLevel");
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].iarg(0), 128);
  EXPECT_EQ(levels[0].iarg(1), g.titleMusic);
  EXPECT_EQ(levels[1].iarg(1), g.playMusic);
  auto music = Named("StartSound");
  // Both pieces of music get their level during start-up, but only the title's is started.
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].iarg(0), g.titleMusic);
  EXPECT_EQ(music[0].iarg(1), kPlayLoop);
  EXPECT_EQ(Named("ShowSystemCursor").at(0).iarg(0), 0);
}

TEST_F(StartupTest, RestoresTheArchiveKeyInPlaceBeforeHandingItOver) {
  // The copy must be taken first, because start-up overwrites archiveKey with the restored text.
  char16_t stored[16];
  std::copy(archiveKey, archiveKey + 16, stored);
  ASSERT_EQ(StartUpGame(), 0);
  std::u16string expected;
  // Each character is raised by its index plus one: the first by 1, the second by 2, the fifteenth
  // by 15. The loop stops at the terminator, which is left as it is.
  for (int i = 0; stored[i] != 0; ++i) expected += static_cast<char16_t>(stored[i] + i + 1);
  EXPECT_EQ(expected.size(), 15u);
  EXPECT_EQ(Named("SetPackKey").at(0).text, expected);
  EXPECT_EQ(std::u16string(archiveKey), expected);
}

TEST_F(StartupTest, MissingArchiveShowsItsMessageBeforeAnyWindowAndExitsMinusOne) {
  // Fails if the file was not there to begin with, so the message below is certain to come from
  // this removal.
  ASSERT_EQ(std::remove("data.bin"), 0);
  EXPECT_EQ(GameMain(nullptr, nullptr, nullptr, 1), -1);
  auto boxes = Named("MessageBoxW");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(BoxText(boxes[0]),
            u"data.bin ファイルが見つかりませんでした。\nゲームを動作させるにはdata.bin のファイルが必要です。\n"
            u"data.binのファイルが存在していても\nダウンロードした圧縮ファイルを解凍していない可能性があります。");
  EXPECT_EQ(BoxCaption(boxes[0]), kCaption);
  EXPECT_EQ(boxes[0].iarg(1), static_cast<int>(MB_ICONERROR));
  // The archive is looked for before the platform starts, so there is no window to close on this
  // path.
  EXPECT_EQ(rec::CountOf("StartupPlatform"), 0);
  // The parent sees the low eight bits of the exit status, so -1 arrives as 255.
  EXPECT_EXIT(std::exit(GameMain(nullptr, nullptr, nullptr, 1)), testing::ExitedWithCode(255), "");
}

TEST_F(StartupTest, PlatformStartFailureShowsItsMessageAndReleasesNothing) {
  rec::SetStartupResult(-1);
  EXPECT_EQ(GameMain(nullptr, nullptr, nullptr, 1), -1);
  auto boxes = Named("MessageBoxW");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(BoxText(boxes[0]), u"Direct3Dの初期化に失敗しました。");
  EXPECT_EQ(boxes[0].iarg(1), static_cast<int>(MB_ICONERROR));
  // Nothing was started, so nothing may be shut down, and no font may be made after the failure.
  EXPECT_EQ(rec::CountOf("ShutdownPlatform"), 0);
  EXPECT_EQ(rec::CountOf("MakeGothicFont"), 0);
}

TEST_F(StartupTest, FailedLoadingScreenPictureIsFatal) {
  // Installed before EXPECT_EXIT so that the child process has the hook when the box is shown.
  PrintBoxesToStderr();
  rec::FailLoad("data\\graphics\\wait.png");
  // Brackets and bars are escaped because the last argument is a regular expression. The 16 is the
  // value of MB_ICONERROR.
  EXPECT_EXIT(StartUpGame(), testing::ExitedWithCode(255), "BOX\\[テクスチャーの読み込みに失敗しました。\\|ザクリモ\\|16\\]");
}

TEST_F(StartupTest, LoadingScreenShowsProgressMascotSignAndPercentage) {
  // loadTotal, then per pass: the loop test and the pass's own count.
  rec::ScriptPendingCounts({11, 11, 4, 4, 4, 4, 4, 4, 0});
  ASSERT_EQ(StartUpGame(), 0);
  // The first count is the total and the rest go in pairs: 11 and 4, 4 and 4, 4 and 4, then 4 and
  // 0. That makes four passes, and loading is over after the last.
  EXPECT_EQ(rec::CountOf("PresentFrame"), 4);
  auto texts = Named("PrintFormattedText");
  ASSERT_EQ(texts.size(), 4u);
  // Four of eleven loads are pending, so seven are done: 7 / 11 is 63.6 percent, shown as 64.
  EXPECT_EQ(U8(texts[0].text), "読み込み中... 64％");
  EXPECT_EQ(texts[0].iarg(1), 570);
  auto measures = Named("MeasureFormattedText");
  ASSERT_EQ(measures.size(), 4u);
  EXPECT_EQ(measures[0].iarg(0), g.font24);
  EXPECT_EQ(texts[0].iarg(0), 400 - measures[0].iarg(1) / 2);

  // The bar follows the target of the pass before, a fifth of the way each pass.
  auto boxes = Named("FillBox");
  ASSERT_EQ(boxes.size(), 4u);
  // Seven elevenths of the 800 pixel width, about 509.1.
  float target = 7.0f / 11.0f * 800.0f;
  float shown = 0.0f;
  float previousTarget = 0.0f;
  for (int pass = 0; pass < 4; ++pass) {
    SCOPED_TRACE(pass);
    // The gap closes by a fifth per pass. From 0 the bar goes to 0, then 101.8, 183.3 and 248.4;
    // the drawn edge drops the fraction, which gives 101 in the second pass.
    shown = shown + (previousTarget - shown) * 0.2f;
    EXPECT_EQ(boxes[pass].iarg(0), 0);
    EXPECT_EQ(boxes[pass].iarg(1), 568);
    EXPECT_EQ(boxes[pass].iarg(2), static_cast<int>(shown));
    EXPECT_EQ(boxes[pass].iarg(3), 600);
    // Stored after the checks, so a pass moves towards the target its predecessor computed. That
    // is why the first pass draws no bar at all.
    previousTarget = target;
  }
  EXPECT_EQ(boxes[0].iarg(2), 0);
  EXPECT_EQ(boxes[1].iarg(2), 101);
  EXPECT_NEAR(target, 509.1f, 0.05f);

  // Mascot frame n at x = 40 n, each shown for three passes; the sign's part is (0, 0, 200, 120).
  auto subs = Named("MakeSubImage");
  // Two sub-pictures per pass, mascot first and sign second, plus the marker cut out once loading
  // is over.
  ASSERT_EQ(subs.size(), 4u * 2 + 1);
  const int mascotX[] = {0, 0, 0, 40};
  for (int pass = 0; pass < 4; ++pass) {
    EXPECT_EQ(subs[2 * pass].iarg(0), mascotX[pass]);
    EXPECT_EQ(subs[2 * pass].iarg(2), 40);
    EXPECT_EQ(subs[2 * pass].iarg(3), 80);
    EXPECT_EQ(subs[2 * pass + 1].iarg(2), 200);
    EXPECT_EQ(subs[2 * pass + 1].iarg(3), 120);
  }
  auto blits = Named("BlitImageRotated");
  ASSERT_EQ(blits.size(), 8u);
  EXPECT_EQ(blits[0].iarg(0), 0);
  // The bar's top edge is at 568, so 528 is half of the mascot's height of 80 above it.
  EXPECT_EQ(blits[0].iarg(1), 528);
  EXPECT_EQ(blits[1].iarg(1), 420);
  // Every per-pass sub-picture is released within its pass.
  EXPECT_EQ(rec::CountOf("ReleaseHandle"), 8);
}

TEST_F(StartupTest, LoadingScreenWithNothingPendingShowsNoPassButTheLoadsAreStillChecked) {
  // Total 0 and a first loop test of 0, so the loop body is not entered.
  rec::ScriptPendingCounts({0, 0});
  ASSERT_EQ(StartUpGame(), 0);
  EXPECT_EQ(rec::CountOf("PresentFrame"), 0);
  EXPECT_EQ(rec::CountOf("WipeBackBuffer"), 0);
  // One check of all eleven queued loads after the loading screen.
  EXPECT_EQ(rec::CountOf("HandleLoadState"), 11);
}

TEST_F(StartupTest, ALoadThatFailedBeforeTheLoadingScreenShowedAFrameIsStillFatal) {
  PrintBoxesToStderr();
  rec::FailLoad("data\\graphics\\frame.png");
  // Nothing is pending, so the loading screen has no pass in which to see the failure; the check
  // after it must raise the box.
  rec::ScriptPendingCounts({0, 0});
  EXPECT_EXIT(StartUpGame(), testing::ExitedWithCode(255), "BOX\\[テクスチャーの読み込みに失敗しました。\\|ザクリモ\\|16\\]");
}

TEST_F(StartupTest, LoadingScreenReportsAFailedPictureBeforeAFailedSound) {
  PrintBoxesToStderr();
  rec::FailLoad("data\\bgm\\title.mp3");
  rec::FailLoad("data\\graphics\\cursor.png");
  // The first pass is entered with 11 pending and finds both failures. The picture's message must
  // win, although the sound was marked as failed first.
  rec::ScriptPendingCounts({11, 11, 5});
  EXPECT_EXIT(StartUpGame(), testing::ExitedWithCode(255), "BOX\\[テクスチャーの読み込みに失敗しました。\\|ザクリモ\\|16\\]");
}

TEST_F(StartupTest, LoadingScreenReportsAFailedSound) {
  PrintBoxesToStderr();
  // The last of the sounds in loading order, with no failed picture to report ahead of it.
  rec::FailLoad("data\\se\\get.mp3");
  rec::ScriptPendingCounts({11, 11, 5});
  EXPECT_EXIT(StartUpGame(), testing::ExitedWithCode(255), "BOX\\[サウンドの読み込みに失敗しました。\\|ザクリモ\\|16\\]");
}

TEST_F(StartupTest, ClosingTheWindowWhileLoadingFinishesStartUpAndEndsAtTheFirstFrame) {
  // Loads stay pending through the whole script, so it is the closed window that ends the loading
  // screen and not a count of 0.
  rec::ScriptPendingCounts({11, 11, 10, 9, 9});
  rec::SetPumpHook([](int pump) {
    if (pump == 1) rec::CurrentInput().windowClosed = true;
  });
  EXPECT_EQ(GameMain(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(rec::PresentCount(), 1);  // one loading pass, no title frame
  // Two from the single pass and one for the marker: the rest of start-up still ran after the
  // window was closed.
  EXPECT_EQ(rec::CountOf("MakeSubImage"), 3);
  EXPECT_EQ(rec::CountOf("StartSound"), 1);
  // Closing early still takes the normal way out, with one shut-down and a return value of 0.
  EXPECT_EQ(rec::CountOf("ShutdownPlatform"), 1);
}

TEST_F(StartupTest, ShutDownReleasesEverythingThenEndsThePlatform) {
  StartUp();
  // Set before the loop begins so that it returns at once and ShutDownGame makes the last calls on
  // record.
  rec::CurrentInput().windowClosed = true;
  RunFrameLoop();
  ShutDownGame();
  std::vector<std::string> ops = Ops();
  std::vector<std::string> tail(ops.end() - 5, ops.end());
  // Pictures, shadow maps, sounds and fonts are released while the platform is still running;
  // ending it comes last.
  EXPECT_EQ(tail, (std::vector<std::string>{"ReleaseHandlesOfKind", "ReleaseHandlesOfKind", "ReleaseAllSounds", "ResetAllFonts", "ShutdownPlatform"}));
  auto kinds = Named("ReleaseHandlesOfKind");
  EXPECT_EQ(kinds[0].iarg(0), kHandleKindImage);
  EXPECT_EQ(kinds[0].iarg(1), 1);  // with the platform's keep filter
  EXPECT_EQ(kinds[1].iarg(0), kHandleKindShadowMap);
  EXPECT_EQ(kinds[1].iarg(1), 0);
  // One picture, one piece of music and one font stand for their kinds. The recorder must no
  // longer count any of the three as live.
  EXPECT_FALSE(rec::HandleIsLive(g.partsImage));
  EXPECT_FALSE(rec::HandleIsLive(g.titleMusic));
  EXPECT_FALSE(rec::HandleIsLive(g.font36));
}

TEST_F(StartupTest, EscapeHeldWhenTheLoopBeginsEndsInTheFirstFrame) {
  rec::SetKey(kScanEscape, true);
  EXPECT_EQ(GameMain(nullptr, nullptr, nullptr, 1), 0);
  // The key is tested before a frame is presented, so not even the first title frame appears.
  EXPECT_EQ(rec::PresentCount(), 0);
}

}  // namespace
