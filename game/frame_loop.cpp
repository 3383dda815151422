// The frame loop: input and volume keys, the scene table in its fixed order, the completions of
// the transition scenes, the fade overlay and the cursor.
#include "frame_loop.h"

#include "board.h"
#include "board_drawing.h"
#include "game_state.h"
#include "hud.h"
#include "platform.h"
#include "play_rules.h"
#include "ranking_screen.h"
#include "save_file.h"
#include "title.h"

namespace {

typedef void (*Step)();

const Step kTitleSteps[] = {DrawBackgroundTiles, UpdatePlay, DrawBoard, DrawHudAndOverlays, TitleMenuInput, DrawTitle};
const Step kPlaySteps[] = {DrawBackgroundTiles, UpdatePlay, DrawBoard, DrawHudAndOverlays};
const Step kRankingSteps[] = {DrawBackgroundTiles, UpdatePlay, DrawBoard, DrawHudAndOverlays, RankingScreen};

void CompleteTitleToPlay() {
  HaltSound(g.titleMusic);
  g.clearFlag = 0;
  g.overFlag = 0;
  g.scene = Play;
  g.mouseLatch = 0;
  g.fade = FadeIn;
  g.fadeAlpha = 255;
  g.stage = 1;
  g.score = 0;
  g.shuffleAnim = ShuffleSlideIn;
  g.boardSlide = -800;
  g.shuffles = 5;
  g.dialogFlag = 0;
  g.shownScore = 0;
  GenerateStage(1);
  StartSound(g.playMusic, kPlayLoop, 1);
}

void CompletePlayToTitle() {
  HaltSound(g.playMusic);
  g.stage = 0;
  g.score = 0;
  g.scene = Title;
  g.fade = FadeIn;
  g.fadeAlpha = 255;
  GenerateStage(0);
  StartSound(g.titleMusic, kPlayLoop, 1);
}

void CompleteRetry() {
  g.clearFlag = 0;
  g.overFlag = 0;
  g.score = g.score / 2;
  g.scene = Play;
  g.mouseLatch = 0;
  g.fade = FadeIn;
  g.shownScore = g.shownScore / 2;
  g.fadeAlpha = 255;
  g.shuffleAnim = ShuffleSlideIn;
  g.boardSlide = -800;
  g.shuffles = 3;
  g.dialogFlag = 0;
  GenerateStage(g.stage);
  StartSound(g.playMusic, kPlayLoop, 1);
}

void CompleteNextStage() {
  g.shuffles = g.shuffles + 2;
  g.clearFlag = 0;
  g.overFlag = 0;
  g.stage = g.stage + 1;
  g.scene = Play;
  g.mouseLatch = 0;
  g.fade = FadeIn;
  g.fadeAlpha = 255;
  g.shuffleAnim = ShuffleSlideIn;
  g.boardSlide = -800;
  g.dialogFlag = 0;
  GenerateStage(g.stage);
  StartSound(g.playMusic, kPlayLoop, 1);
}

void CompletePlayToRanking() {
  RecordScore();
  g.stage = 0;
  GenerateStage(0);
  g.scene = Ranking;
  g.fade = FadeIn;
  g.fadeAlpha = 255;
  // The play music already stopped at the stage clear.
  StartSound(g.titleMusic, kPlayLoop, 1);
}

void CompleteTitleToRanking() {
  g.scene = Ranking;
  g.fade = FadeIn;
  g.fadeAlpha = 255;
}

void CompleteRankingToTitle() {
  g.hoverIndex = -1;
  g.scene = Title;
  g.fade = FadeIn;
  g.fadeAlpha = 255;
}

// What a transition scene does once its fade-out has finished.
enum CompletionKind { NoCompletion, GoOn, LeaveLoop };

struct SceneEntry {
  std::int32_t scene;
  const Step* steps;
  int stepCount;
  CompletionKind completion;
  void (*complete)();
};

#define STEPS(list) list, static_cast<int>(sizeof(list) / sizeof(list[0]))

// Walked in this order every frame, the scene read afresh for each entry: a step or completion
// that switches to a scene further down also runs that scene's steps in the same frame.
const SceneEntry kSceneTable[] = {
    {Title, STEPS(kTitleSteps), NoCompletion, nullptr},
    {TitleToPlay, STEPS(kTitleSteps), GoOn, CompleteTitleToPlay},
    {Play, STEPS(kPlaySteps), NoCompletion, nullptr},
    {PlayToTitle, STEPS(kPlaySteps), GoOn, CompletePlayToTitle},
    {Retry, STEPS(kPlaySteps), GoOn, CompleteRetry},
    {NextStage, STEPS(kPlaySteps), GoOn, CompleteNextStage},
    {PlayToRanking, STEPS(kPlaySteps), GoOn, CompletePlayToRanking},
    {Quit, STEPS(kTitleSteps), LeaveLoop, nullptr},
    {TitleToRanking, STEPS(kTitleSteps), GoOn, CompleteTitleToRanking},
    {Ranking, STEPS(kRankingSteps), NoCompletion, nullptr},
    {RankingToTitle, STEPS(kRankingSteps), GoOn, CompleteRankingToTitle},
};

#undef STEPS

void SetMusicVolume() {
  SetSoundLevel(g.bgmVolume, g.titleMusic);
  SetSoundLevel(g.bgmVolume, g.playMusic);
}

void ApplyVolumeKeys() {
  if (IsKeyDown(kScanZ) == 1) {
    g.bgmVolume = g.bgmVolume - 1;
    if (g.bgmVolume < 0) g.bgmVolume = 0;
    SetMusicVolume();
  }
  if (IsKeyDown(kScanX) == 1) {
    g.bgmVolume = g.bgmVolume + 1;
    if (g.bgmVolume > 255) g.bgmVolume = 255;
    SetMusicVolume();
  }
}

// Returns 0 when a completion ended the loop.
int DispatchScenes() {
  for (const SceneEntry& entry : kSceneTable) {
    if (g.scene != entry.scene) continue;
    for (int i = 0; i < entry.stepCount; ++i) entry.steps[i]();
    if (entry.completion == NoCompletion || g.fade != FadeFinished) continue;
    if (entry.completion == LeaveLoop) return 0;
    entry.complete();
  }
  return 1;
}

void DrawFadeOverlay() {
  if (g.fade == FadeIn) {
    SelectBlend(kBlendAlpha, g.fadeAlpha);
    FillBox(0, 0, 800, 600, PackRgb(0, 0, 0));
    g.fadeAlpha -= 5;
    if (g.fadeAlpha <= 0) g.fade = FadeFinished;
    SelectBlend(kBlendNone, 0);
  } else if (g.fade == FadeOut) {
    SelectBlend(kBlendAlpha, g.fadeAlpha);
    FillBox(0, 0, 800, 600, PackRgb(0, 0, 0));
    g.fadeAlpha += 5;
    if (g.fadeAlpha >= 255) g.fade = FadeFinished;
    SelectBlend(kBlendNone, 0);
  }
}

void DrawCursor() {
  int x = 0, y = 0;
  ReadPointerPosition(&x, &y);
  if (g.cursorKind == CursorArrow) BlitImagePart(x, y, 0, 0, 32, 32, g.cursorImage);
  if (g.cursorKind == CursorHand) BlitImagePart(x - 7, y, 32, 0, 32, 32, g.cursorImage);
  // The system cursor shows only while the pointer is outside the picture.
  ShowSystemCursor((x < 0 || y < 0 || x >= 800 || y >= 600) ? 1 : 0);
}

}  // namespace

int RunFrame() {
  EnterPlatformLock();
  int ended = PumpWindowMessages();
  LeavePlatformLock();
  if (ended != 0) return 0;
  // Escape (or a keyboard that cannot be read) ends the program at once: nothing drawn or saved.
  if (IsKeyDown(kScanEscape) != 0) return 0;
  WipeBackBuffer();
  g.cursorKind = CursorArrow;
  ApplyVolumeKeys();
  if (!DispatchScenes()) return 0;
  if (g.fade == FadeFinished) g.fade = FadeIdle;
  DrawFadeOverlay();
  DrawCursor();
  PresentFrame();
  return 1;
}

void RunFrameLoop() {
  while (RunFrame()) {
  }
}
