// The frame loop: fade timing, completions, the scene table's same-frame rule, volume keys, Escape
// and the cursor.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

class FrameLoopTest : public GameTest {};

// Fields a button sets to start a scene change.
void StartSceneChange(int scene) {
  // The scene takes its transition value at once; the destination scene is set only by the
  // completion after the fade has finished.
  g.scene = scene;
  g.fade = FadeOut;
  g.fadeAlpha = 0;
}

// Each run of a scene's steps draws the frame picture once at the origin, so this count tells how
// many scenes ran their steps within one frame.
int FramePictureBlits() {
  int n = 0;
  for (const rec::Call& c : rec::CallsNamed("BlitImage"))
    if (c.iarg(2) == g.frameImage && c.iarg(0) == 0 && c.iarg(1) == 0) ++n;
  return n;
}

// The overlay is drawn first and stepped afterwards. Frame 1 draws 255 and frame 51 draws 5, which
// then falls to 0 and finishes the fade. Frame 52 draws no overlay and turns finished into idle,
// so frame 53 is the first to begin idle.
TEST_F(FrameLoopTest, StartUpFadesInOverFiftyOneFramesAndAcceptsInputInTheFiftyThird) {
  StartUp();
  std::vector<int> alphas;
  for (int frame = 1; frame <= 53; ++frame) {
    // Cleared every frame, so the list of overlay alphas below belongs to this frame alone.
    rec::ClearCalls();
    ASSERT_EQ(Frame(), 1);
    std::vector<int> drawn = FadeOverlayAlphas();
    if (frame <= 51) {
      ASSERT_EQ(drawn.size(), 1u) << "frame " << frame;
      EXPECT_EQ(drawn[0], 255 - 5 * (frame - 1)) << "frame " << frame;
    } else {
      EXPECT_TRUE(drawn.empty()) << "frame " << frame;
    }
    if (frame == 51) {
      EXPECT_EQ(g.fade, FadeFinished);
    }
    if (frame == 52) {
      EXPECT_EQ(g.fade, FadeIdle);
    }
  }
  EXPECT_EQ(g.scene, Title);
}

// The fade-out draws 0 to 250 in frames 1 to 51. Frame 52 completes the change and already draws
// the first overlay of the fade-in, 255, which falls to 5 by frame 102. There is no frame without
// an overlay between the two halves.
TEST_F(FrameLoopTest, SceneChangeTimingCountedFrameByFrame) {
  StartUpToIdleTitle();
  StartSceneChange(TitleToRanking);
  for (int frame = 1; frame <= 104; ++frame) {
    rec::ClearCalls();
    ASSERT_EQ(Frame(), 1);
    std::vector<int> drawn = FadeOverlayAlphas();
    if (frame <= 51) {
      ASSERT_EQ(drawn.size(), 1u) << "frame " << frame;
      EXPECT_EQ(drawn[0], 5 * (frame - 1)) << "frame " << frame;
      EXPECT_EQ(g.scene, TitleToRanking);
    } else if (frame <= 102) {
      ASSERT_EQ(drawn.size(), 1u) << "frame " << frame;
      EXPECT_EQ(drawn[0], 255 - 5 * (frame - 52)) << "frame " << frame;
      EXPECT_EQ(g.scene, Ranking);
    } else {
      EXPECT_TRUE(drawn.empty()) << "frame " << frame;
    }
    // Finished lasts only from the end of this frame until the next one, where the completion
    // takes it and starts the fade-in.
    if (frame == 51) {
      EXPECT_EQ(g.fade, FadeFinished);
    }
    if (frame == 102) {
      EXPECT_EQ(g.fade, FadeFinished);
    }
    // Ranking is not a transition, so nothing takes the finished fade-in and it drops to idle one
    // frame later.
    if (frame == 103) {
      EXPECT_EQ(g.fade, FadeIdle);
    }
  }
}

TEST_F(FrameLoopTest, QuitFadesOutOnlyAndEndsBeforePresentingFrame52) {
  StartUpToIdleTitle();
  StartSceneChange(Quit);
  // The present count is not reset by ClearCalls, so it is compared with its value before the
  // fade. The counts from CountOf below cover the last frame only.
  int before = rec::PresentCount();
  for (int frame = 1; frame <= 51; ++frame) ASSERT_EQ(Frame(), 1) << frame;
  rec::ClearCalls();
  // The completion of Quit makes the frame return 0 before the overlay, the system cursor and the
  // presentation are reached.
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(rec::PresentCount(), before + 51);
  EXPECT_EQ(rec::CountOf("PresentFrame"), 0);
  EXPECT_TRUE(FadeOverlayAlphas().empty());
  EXPECT_EQ(rec::CountOf("ShowSystemCursor"), 0);
  // The title's steps still ran in that last frame.
  EXPECT_EQ(FramePictureBlits(), 1);
}

TEST_F(FrameLoopTest, CompletionIntoLaterSceneRunsItsStepsInTheSameFrame) {
  StartUpToIdleTitle();
  g.scene = TitleToPlay;
  // Presetting a finished fade skips the 51 frames of fade-out, so the very next frame runs the
  // completion. The other completion tests use the same shortcut.
  g.fade = FadeFinished;
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Play);
  // Title steps, then Play's: the frame picture twice.
  EXPECT_EQ(FramePictureBlits(), 2);

  rec::ClearCalls();
  g.scene = PlayToTitle;
  g.fade = FadeFinished;
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Title);
  // Title is tested before PlayToTitle: its steps wait for the next frame.
  EXPECT_EQ(FramePictureBlits(), 1);
}

TEST_F(FrameLoopTest, CompletionTitleToPlayStartsStageOne) {
  StartUpToIdleTitle();
  // Every field the completion must reset first gets a value that differs from the expected one,
  // so a reset that is left out shows up.
  g.score = 777;
  g.shownScore = 700;
  g.clearFlag = g.overFlag = g.dialogFlag = 1;
  g.mouseLatch = 1;
  g.shuffles = 0;
  g.scene = TitleToPlay;
  g.fade = FadeFinished;
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Play);
  EXPECT_EQ(g.stage, 1);
  EXPECT_EQ(g.score, 0);
  EXPECT_EQ(g.shownScore, 0);
  EXPECT_EQ(g.clearFlag + g.overFlag + g.dialogFlag, 0);
  EXPECT_EQ(g.mouseLatch, 0);
  // A new game gives five shuffles whatever was left before. Compare the retry, which gives three,
  // and the next stage, which adds two.
  EXPECT_EQ(g.shuffles, 5);
  EXPECT_EQ(g.shuffleAnim, ShuffleSlideIn);
  // Play's own steps also ran in this frame, yet the board has not begun to slide.
  EXPECT_EQ(g.boardSlide, -800);
  EXPECT_EQ(g.fade, FadeIn);
  EXPECT_EQ(g.fadeAlpha, 250);  // 255 drawn in this frame
  auto halts = Named("HaltSound");
  ASSERT_EQ(halts.size(), 1u);
  EXPECT_EQ(halts[0].iarg(0), g.titleMusic);
  auto starts = Named("StartSound");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].iarg(0), g.playMusic);
  EXPECT_EQ(starts[0].iarg(1), kPlayLoop);
}

TEST_F(FrameLoopTest, CompletionRetryHalvesScoresAndGivesThreeShuffles) {
  StartUpToIdleTitle();
  g.stage = 3;
  // An odd score shows that the halving drops the remainder: 12345 / 2 gives 6172. The shown score
  // is halved with it, so no count-up or jump follows.
  g.score = 12345;
  g.shownScore = 12345;
  g.overFlag = 1;
  g.mouseLatch = 1;
  g.shuffles = 0;
  g.scene = Retry;
  g.fade = FadeFinished;
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Play);
  EXPECT_EQ(g.stage, 3);
  EXPECT_EQ(g.score, 6172);
  EXPECT_EQ(g.shownScore, 6172);
  EXPECT_EQ(g.overFlag, 0);
  EXPECT_EQ(g.mouseLatch, 0);
  EXPECT_EQ(g.shuffles, 3);
  EXPECT_EQ(g.shuffleAnim, ShuffleSlideIn);
  EXPECT_EQ(g.boardSlide, -800);
  // Unlike a new game, a retry halts nothing: the play music is simply started again.
  EXPECT_EQ(rec::CountOf("HaltSound"), 0);
  auto starts = Named("StartSound");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].iarg(0), g.playMusic);
}

TEST_F(FrameLoopTest, CompletionNextStageAddsTwoShufflesAndAdvancesTheStage) {
  StartUpToIdleTitle();
  g.stage = 2;
  g.score = 500;
  g.shownScore = 500;
  g.clearFlag = 1;
  g.shuffles = 4;
  g.mouseLatch = 1;
  g.scene = NextStage;
  g.fade = FadeFinished;
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Play);
  EXPECT_EQ(g.stage, 3);
  EXPECT_EQ(g.score, 500);
  // Shuffles carry over between stages, so the 4 left become 6. The score also passes through
  // unchanged.
  EXPECT_EQ(g.shuffles, 6);
  EXPECT_EQ(g.clearFlag, 0);
  EXPECT_EQ(g.mouseLatch, 0);
  EXPECT_EQ(g.boardSlide, -800);
}

TEST_F(FrameLoopTest, CompletionsBackToTheTitleAndToTheRanking) {
  StartUpToIdleTitle();
  g.stage = 4;
  g.score = 900;
  g.overFlag = 1;
  g.mouseLatch = 1;
  g.scene = PlayToTitle;
  g.fade = FadeFinished;
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Title);
  EXPECT_EQ(g.stage, 0);
  EXPECT_EQ(g.score, 0);
  EXPECT_EQ(g.mouseLatch, 1);  // left as it was
  EXPECT_EQ(g.overFlag, 1);    // until the next game starts
  EXPECT_EQ(Named("HaltSound").at(0).iarg(0), g.playMusic);
  EXPECT_EQ(Named("StartSound").at(0).iarg(0), g.titleMusic);

  // The completion began a fade-in. It is run to its end so that the next transition starts from
  // an idle title.
  FramesUntilFadeIdle();
  rec::ClearCalls();
  g.stage = 6;
  g.score = 4321;
  g.scene = PlayToRanking;
  g.fade = FadeFinished;
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Ranking);
  EXPECT_EQ(g.stage, 0);
  // Going to the ranking resets the stage but keeps the score, whereas going to the title sets
  // both to 0.
  EXPECT_EQ(g.score, 4321);
  EXPECT_EQ(Named("StartSound").at(0).iarg(0), g.titleMusic);

  FramesUntilFadeIdle();
  rec::ClearCalls();
  // A leftover hover from the ranking must not light an entry when the title appears.
  g.hoverIndex = 2;
  g.scene = RankingToTitle;
  g.fade = FadeFinished;
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Title);
  EXPECT_EQ(g.hoverIndex, -1);
  EXPECT_EQ(rec::CountOf("StartSound"), 0);  // the title music carries on
}

// The volume starts at 128 and moves by one per frame while a key is held, Z down and X up, and
// stops at 0 and 255.
TEST_F(FrameLoopTest, VolumeKeysStepOncePerFrameWithinRange) {
  StartUpToIdleTitle();
  rec::SetKey(kScanZ, true);
  Frames(127);
  EXPECT_EQ(g.bgmVolume, 1);
  Frames(1);
  EXPECT_EQ(g.bgmVolume, 0);
  Frames(5);
  EXPECT_EQ(g.bgmVolume, 0);
  // Both keys: Z first, then X, so 0 rises to 1 and stays there.
  rec::SetKey(kScanX, true);
  // In the first frame Z leaves 0 as it is and X raises it to 1. In each later frame Z takes it to
  // 0 and X brings it back to 1.
  Frames(3);
  EXPECT_EQ(g.bgmVolume, 1);
  rec::SetKey(kScanZ, false);
  g.bgmVolume = 0;
  Frames(255);
  EXPECT_EQ(g.bgmVolume, 255);
  Frames(2);
  EXPECT_EQ(g.bgmVolume, 255);
  rec::SetKey(kScanZ, true);
  // Away from the limits the two steps cancel out: 128 goes to 127 and back within each frame.
  g.bgmVolume = 128;
  rec::ClearCalls();
  Frames(10);
  EXPECT_EQ(g.bgmVolume, 128);
  // Each key press sets both pieces of music, every frame.
  EXPECT_EQ(rec::CountOf("SetSoundLevel"), 10 * 2 * 2);
}

TEST_F(FrameLoopTest, VolumeLevelsGoToBothMusicPiecesOnly) {
  StartUpToIdleTitle();
  rec::SetKey(kScanX, true);
  Frames(1);
  auto levels = Named("SetSoundLevel");
  // Two calls in all, so no other sound's level is touched. The level is the first argument and
  // the sound handle the second.
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].iarg(0), 129);
  EXPECT_EQ(levels[0].iarg(1), g.titleMusic);
  EXPECT_EQ(levels[1].iarg(1), g.playMusic);
}

TEST_F(FrameLoopTest, EscapeEndsTheLoopAtOnceInEveryScene) {
  const int scenes[] = {Title, TitleToPlay, Play, PlayToTitle, Retry, NextStage, PlayToRanking, Quit, TitleToRanking, Ranking, RankingToTitle};
  for (int scene : scenes) {
    SCOPED_TRACE(scene);
    // The recorder and the global game state are shared by all iterations, so both are set up
    // afresh before each scene.
    rec::Reset();
    g = GameState{};
    StartUp();
    g.scene = scene;
    g.fade = FadeOut;
    g.fadeAlpha = 100;
    rec::SetKey(kScanEscape, true);
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(rec::CountOf("PresentFrame"), 0);
    EXPECT_EQ(rec::CountOf("WipeBackBuffer"), 0);
    // The fade was under way, so an unchanged alpha shows that the frame ended before stepping it.
    // No wipe and no presentation show that it ended before drawing.
    EXPECT_EQ(g.fadeAlpha, 100);
  }
}

TEST_F(FrameLoopTest, UnreadableKeyboardEndsTheLoopButMovesNoVolume) {
  StartUpToIdleTitle();
  rec::CurrentInput().keyboardUnavailable = true;
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(g.bgmVolume, 128);
}

TEST_F(FrameLoopTest, ClosedWindowEndsTheLoopBeforeAnything) {
  StartUpToIdleTitle();
  rec::CurrentInput().windowClosed = true;
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(rec::CountOf("WipeBackBuffer"), 0);
  auto calls = rec::Calls();
  // Guards the three indexed reads below. They also rely on StartUpToIdleTitle leaving the
  // recording empty, so that calls[0] belongs to this frame.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_STREQ(calls[0].op, "EnterPlatformLock");
  EXPECT_STREQ(calls[1].op, "PumpWindowMessages");
  EXPECT_STREQ(calls[2].op, "LeavePlatformLock");
}

TEST_F(FrameLoopTest, CursorSpriteAndSystemCursorFollowThePointer) {
  StartUpToIdleTitle();
  struct Case {
    int x, y;
    int systemCursor;
  };
  // The window covers 0 to 799 by 0 to 599. The cases sit on its corner pixels and one step beyond
  // each edge; outside it the system cursor is switched on.
  const Case cases[] = {{0, 0, 0}, {799, 599, 0}, {400, 300, 0}, {-1, 10, 1}, {10, -1, 1}, {800, 10, 1}, {10, 600, 1}, {-50, 700, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    rec::SetPointer(c.x, c.y);
    rec::ClearCalls();
    Frames(1);
    auto sprites = Named("BlitImagePart");
    ASSERT_FALSE(sprites.empty());
    // The cursor is the last image part drawn in a frame, on top of everything else, so back()
    // finds it however many parts the scene drew. It is drawn at the pointer even when that lies
    // outside the window.
    const rec::Call& arrow = sprites.back();
    EXPECT_EQ(arrow.iarg(0), c.x);
    EXPECT_EQ(arrow.iarg(1), c.y);
    EXPECT_EQ(arrow.iarg(2), 0);
    EXPECT_EQ(arrow.iarg(6), g.cursorImage);
    auto cursor = Named("ShowSystemCursor");
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].iarg(0), c.systemCursor);
    // The sprite comes after the fade overlay, then the system cursor, then the presentation.
    auto calls = rec::Calls();
    EXPECT_STREQ(calls.back().op, "PresentFrame");
    EXPECT_STREQ(calls[calls.size() - 2].op, "ShowSystemCursor");
  }
}

TEST_F(FrameLoopTest, FinishedFadeReturnsToIdleWhenNoCompletionTakesIt) {
  StartUpToIdleTitle();
  // Ranking is a resting scene with no completion of its own, so the finished fade has nothing to
  // trigger and the scene must not change.
  g.scene = Ranking;
  g.fade = FadeFinished;
  Frames(1);
  EXPECT_EQ(g.fade, FadeIdle);
  EXPECT_EQ(g.scene, Ranking);
}

}  // namespace
