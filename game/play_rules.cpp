// The rule step of a stage, once per frame: board clicks, the two bottom buttons, the shuffle with
// its board slide, the recount, and the game-over and stage-clear tests.
#include "play_rules.h"

#include "board.h"
#include "game_state.h"
#include "platform.h"

namespace {

// Points factor per kind; 0 for the roulette jewel, which starts the roulette instead.
const int kKindFactor[7] = {0, 40, 40, 60, 200, 10, 0};

// Zones take clicks only while nothing else holds the screen.
bool PlayIsIdle() {
  return g.scene == Play && g.fade == FadeIdle && g.overFlag == 0 && g.clearFlag == 0 && g.dialogFlag == 0 &&
         g.rouletteState == RouletteOff;
}

bool Inside(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x <= right && y >= top && y <= bottom;
}

// A click is the left button alone, first seen since the last latch refresh.
bool ClickTaken() { return ReadPointerButtons() == kMouseLeft && g.mouseLatch == 0; }

bool IsJewel(int kind) { return kind >= 1 && kind <= RouletteJewel; }

void BoardZone(int row, int column) {
  g.cursorKind = CursorHand;
  if (ClickTaken()) {
    int kind = g.cells[CellIndex(row, column)];
    bool hasPartner = g.cells[CellIndex(row - 1, column)] == kind || g.cells[CellIndex(row + 1, column)] == kind ||
                      g.cells[CellIndex(row, column - 1)] == kind || g.cells[CellIndex(row, column + 1)] == kind;
    if (IsJewel(kind) && hasPartner) {
      StartSound(g.getSound, kPlayBackground, 1);
      g.removedCount = 0;
      FloodRemove(row, column, kind);
      int n = g.removedCount;
      ReadPointerPosition(&g.popupX, &g.popupY);
      if (kind != RouletteJewel) {
        int factor = kKindFactor[kind];
        int award = (factor * n - factor) * (n - 1);
        g.popupAlpha = 255;
        g.score = g.score + award;
        g.points = award;
      } else {
        g.rouletteState = RouletteSpinning;
      }
      ApplyGravity();
      CloseEmptyColumns();
    }
  }
  g.mouseLatch = ReadPointerButtons();
}

void BackToTitleZone() {
  g.cursorKind = CursorHand;
  if (ClickTaken() && g.dialogFlag == 0) {
    g.dialogFlag = 1;
    StartSound(g.clickSound, kPlayBackground, 1);
  }
  g.mouseLatch = ReadPointerButtons();
}

void ShuffleZone() {
  g.cursorKind = CursorHand;
  if (ClickTaken() && g.shuffles > 0 && g.shuffleAnim == ShuffleIdle) {
    g.shuffles = g.shuffles - 1;
    g.shuffleAnim = ShuffleSlideOut;
    StartSound(g.clickSound, kPlayBackground, 1);
  }
  g.mouseLatch = ReadPointerButtons();
}

void Recount() {
  for (int kind = 1; kind <= RouletteJewel; ++kind) g.kindCount[kind] = 0;
  for (int i = 0; i < kBoardCells; ++i) {
    int kind = g.shownKind[i];
    if (IsJewel(kind)) g.kindCount[kind] = g.kindCount[kind] + 1;
  }
  g.jewelTotal = g.kindCount[1] + g.kindCount[2] + g.kindCount[3] + g.kindCount[4] + g.kindCount[5];
}

// Scatters every jewel over the region while the board is out of view. A few jewels go into the
// six leftmost columns only, so that the player still finds pairs among them.
void Redistribute() {
  int top = 15 - g.stageHeight;
  bool narrow = g.jewelTotal <= 36;
  for (int kind = 1; kind <= RouletteJewel; ++kind) {
    for (int placed = 0; placed < g.kindCount[kind]; ++placed) {
      for (;;) {
        int column = 1 + (narrow ? RandomUpTo(5) : RandomUpTo(g.stageWidth - 1));
        int row = top + RandomUpTo(g.stageHeight - 1);
        int i = CellIndex(row, column);
        if (g.shuffleScratch[i] != EmptyCell) continue;
        g.shuffleScratch[i] = static_cast<CellKind>(kind);
        break;
      }
    }
  }
  for (int i = 0; i < kBoardCells; ++i) {
    g.cells[i] = g.shuffleScratch[i];
    g.kindCopy[i] = g.shuffleScratch[i];
    g.shownKind[i] = g.shuffleScratch[i];
    g.shuffleScratch[i] = EmptyCell;
  }
  ApplyGravity();
  CloseEmptyColumns();
  g.shuffleAnim = ShuffleSlideIn;
}

void SlideBoard() {
  if (g.fade != FadeIdle) return;
  if (g.shuffleAnim == ShuffleSlideOut) {
    g.boardSlide = g.boardSlide - 20;
    if (g.boardSlide < -800) g.shuffleAnim = ShuffleOut;
  } else if (g.shuffleAnim == ShuffleSlideIn) {
    g.boardSlide = g.boardSlide + 20;
    if (g.boardSlide >= 0) g.shuffleAnim = ShuffleIdle;
  }
}

void CountPairs() {
  g.adjacency = 0;
  for (int column = 1; column <= g.stageWidth; ++column) {
    for (int row = 15 - g.stageHeight; row <= 14; ++row) {
      int kind = g.cells[CellIndex(row, column)];
      if (!IsJewel(kind)) continue;
      if (g.cells[CellIndex(row - 1, column)] == kind) ++g.adjacency;
      if (g.cells[CellIndex(row + 1, column)] == kind) ++g.adjacency;
      if (g.cells[CellIndex(row, column - 1)] == kind) ++g.adjacency;
      if (g.cells[CellIndex(row, column + 1)] == kind) ++g.adjacency;
    }
  }
}

void GameOverRules() {
  if (g.adjacency > 0) return;
  bool atRest = g.shuffleAnim == ShuffleIdle && g.jewelTotal >= 1 && g.rouletteState == RouletteOff;
  bool noKindPaired = true;
  for (int kind = 1; kind <= RouletteJewel; ++kind)
    if (g.kindCount[kind] > 1) noKindPaired = false;
  if (atRest && noKindPaired) {
    g.overFlag = 1;
    HaltSound(g.playMusic);
  }
  if (atRest && g.shuffles == 0 && g.overFlag == 0 && g.clearFlag == 0) {
    g.overFlag = 1;
    HaltSound(g.playMusic);
  }
  // The first frame after a roulette can open the back-to-title dialog and find the game over in
  // the same call; no dialog would show for both flags, so the game-over dialog takes the screen.
  if (g.overFlag == 1 && g.dialogFlag == 1) g.dialogFlag = 0;
}

void StageClearTest() {
  if (g.kindCount[1] != 0 || g.kindCount[2] != 0 || g.kindCount[3] != 0 || g.kindCount[4] != 0 ||
      g.kindCount[5] != 0 || g.overFlag != 0 || g.clearFlag != 0)
    return;
  g.clearFlag = 1;
  g.delayTimer = 60;
  g.score = g.score + g.stage * 100000;
  HaltSound(g.playMusic);
  StartSound(g.getSound, kPlayBackground, 1);
}

}  // namespace

void UpdatePlay() {
  int mx = 0, my = 0;
  ReadPointerPosition(&mx, &my);
  int column = mx / 32;
  int row = my / 32 - 1;
  if (mx >= 32) {
    if (PlayIsIdle() && g.shuffleAnim == ShuffleIdle && Inside(mx, my, 32, 64, 767, 511)) BoardZone(row, column);
    // Like the board, the button waits for the board to be at rest, so its dialog never opens
    // while a slide or a pending redistribution would carry on underneath it.
    if (PlayIsIdle() && g.shuffleAnim == ShuffleIdle && Inside(mx, my, 32, 528, 383, 572)) BackToTitleZone();
  }
  Recount();
  if (PlayIsIdle() && Inside(mx, my, 416, 528, 767, 572)) ShuffleZone();
  if (g.shuffleAnim == ShuffleOut) Redistribute();
  SlideBoard();
  CountPairs();
  GameOverRules();
  StageClearTest();
}
