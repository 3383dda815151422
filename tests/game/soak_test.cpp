// Soak: a million frames of random and purposeful input through every scene, checking after every
// frame that the board and the flow state are ones the game can leave.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>

#include "frame_loop.h"
#include "game_fixture.h"
#include "startup.h"

namespace {

class SoakTest : public GameTest {};

// The first board fault found, or "".
std::string BoardFault() {
  for (int i = 0; i < kBoardCells; ++i) {
    if (g.shuffleScratch[i] != 0) return "shuffleScratch not empty at " + std::to_string(i);
    int row = i / kBoardColumns, column = i % kBoardColumns;
    bool ring = row == 0 || row == kBoardRows - 1 || column == 0 || column == kBoardColumns - 1;
    if (ring && g.cells[i] != 0) return "jewel on the outer ring at " + std::to_string(i);
    if (g.cells[i] > RouletteJewel) return "bad kind at " + std::to_string(i);
    if (g.cells[i] != 0 && (g.kindCopy[i] != g.cells[i] || g.shownKind[i] != g.cells[i]))
      return "planes disagree at " + std::to_string(i);
    if (g.shownKind[i] != g.cells[i]) return "shownKind differs from cells at " + std::to_string(i);
  }
  bool emptyColumnSeen = false;
  for (int column = 1; column <= 23; ++column) {
    bool occupiedAbove = false;
    for (int row = 1; row <= 14; ++row) {
      bool occupied = g.cells[CellIndex(row, column)] != 0;
      if (occupiedAbove && !occupied) return "gap under a jewel in column " + std::to_string(column);
      occupiedAbove = occupiedAbove || occupied;
    }
    bool columnEmpty = g.cells[CellIndex(14, column)] == 0;
    if (!columnEmpty && emptyColumnSeen) return "empty column left of column " + std::to_string(column);
    emptyColumnSeen = emptyColumnSeen || columnEmpty;
  }
  return "";
}

std::string FlowFault() {
  static const std::set<int> kScenes = {Title, TitleToPlay, Play, PlayToTitle, Retry, NextStage, PlayToRanking, Quit, TitleToRanking, Ranking, RankingToTitle};
  if (!kScenes.count(g.scene)) return "unknown scene " + std::to_string(g.scene);
  if (g.fade < FadeIdle || g.fade > FadeFinished) return "bad fade";
  if (g.fadeAlpha < -5 || g.fadeAlpha > 260) return "bad fade alpha";
  if (g.rouletteState < RouletteOff || g.rouletteState > RouletteLeaving) return "bad roulette state";
  if (g.scene == Play && g.clearFlag + g.overFlag + g.dialogFlag > 1)
    return "more than one of clear, game over and dialog in play";
  if (g.scene == Play && g.fade == FadeIdle && g.shuffleAnim == ShuffleIdle && g.boardSlide != 0) return "board off its rest";
  if (g.score < 0) return "negative score";
  if (g.shuffles < 0) return "negative shuffles";
  if (g.bgmVolume < 0 || g.bgmVolume > 255) return "volume out of range";
  return "";
}

// Screen position of the largest ordinary group's first cell, or false when none has two jewels.
bool LargestGroup(int* x, int* y) {
  bool seen[kBoardCells] = {};
  int best = 1, bestCell = -1;
  int stack[kBoardCells];
  for (int start = 0; start < kBoardCells; ++start) {
    int kind = g.cells[start];
    if (kind < 1 || kind > 5 || seen[start]) continue;
    int size = 0, top = 0;
    stack[top++] = start;
    seen[start] = true;
    while (top > 0) {
      int cell = stack[--top];
      ++size;
      const int neighbours[] = {cell - kBoardColumns, cell + kBoardColumns, cell - 1, cell + 1};
      for (int n : neighbours) {
        if (n >= 0 && n < kBoardCells && !seen[n] && g.cells[n] == kind) {
          seen[n] = true;
          stack[top++] = n;
        }
      }
    }
    if (size > best) {
      best = size;
      bestCell = start;
    }
  }
  if (bestCell < 0) return false;
  *x = (bestCell % kBoardColumns) * 32 + 16;
  *y = (bestCell / kBoardColumns + 1) * 32 + 16;
  return true;
}

struct Player {
  std::mt19937 random;
  int pressFrames = 0;  // frames left holding the button at the target
  int targetX = 0, targetY = 0;

  explicit Player(unsigned seed) : random(seed) {}
  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  // Where a purposeful player would press now.
  void ChooseTarget() {
    targetX = 400;
    targetY = 300;
    if (g.scene == Title) {
      int item = Roll(20) == 0 ? 2 : (Roll(6) == 0 ? 1 : 0);
      targetY = 270 + 50 * item;
    } else if (g.scene == Ranking) {
      targetX = Roll(8) == 0 ? 600 : 200;
      targetY = 550;
    } else if (g.rouletteState == RouletteSpinning) {
      targetY = static_cast<int>(g.rouletteY) + 160;
    } else if (g.clearFlag) {
      targetY = 400;
    } else if (g.overFlag || g.dialogFlag) {
      targetY = Roll(3) == 0 ? 450 : 400;
    } else if (g.scene == Play) {
      if (Roll(200) == 0) {
        targetX = 200;
        targetY = 550;
      } else if (!LargestGroup(&targetX, &targetY) || Roll(40) == 0) {
        targetX = 600;
        targetY = 550;
      }
    }
  }

  void Step() {
    if (pressFrames > 0) {
      --pressFrames;
      rec::SetPointer(targetX, targetY);
      rec::SetButtons(pressFrames > 0 ? kMouseLeft : 0);
      return;
    }
    int what = Roll(10);
    if (what < 6) {
      ChooseTarget();
      rec::SetPointer(targetX, targetY);
      rec::SetButtons(0);
      pressFrames = 2 + Roll(3);
    } else if (what < 9) {
      rec::SetPointer(Roll(900) - 50, Roll(700) - 50);
      rec::SetButtons(Roll(4) == 0 ? Roll(8) : 0);
    } else {
      rec::SetKey(kScanZ, Roll(2) == 0);
      rec::SetKey(kScanX, Roll(2) == 0);
    }
    if (Roll(50) == 0) rec::QueueMessageBoxAnswer(Roll(2) == 0 ? IDYES : IDNO);
  }
};

TEST_F(SoakTest, MillionFramesOfInputKeepTheGameSound) {
  rec::SetRecording(false);
  rec::SeedRandom(20261218);
  Player player(7);
  ASSERT_EQ(StartUpGame(), 0);
  std::set<int> scenesSeen;
  int restarts = 0;
  const int kFrames = 1000000;
  for (int frame = 0; frame < kFrames; ++frame) {
    player.Step();
    if (RunFrame() == 0) {
      // Only the title's "おしまい" ends the loop here; start a fresh run as a new process would.
      ASSERT_EQ(g.scene, Quit) << "frame " << frame;
      ShutDownGame();
      g = GameState{};
      ASSERT_EQ(StartUpGame(), 0);
      ++restarts;
    }
    scenesSeen.insert(g.scene);
    std::string fault = BoardFault();
    ASSERT_EQ(fault, "") << "frame " << frame << " scene " << g.scene << " stage " << g.stage;
    fault = FlowFault();
    ASSERT_EQ(fault, "") << "frame " << frame << " scene " << g.scene << " stage " << g.stage;
  }
  ShutDownGame();
  std::string seen;
  for (int s : scenesSeen) seen += std::to_string(s) + " ";
  RecordProperty("scenes", seen);
  RecordProperty("restarts", restarts);
  // Every scene but the final one is reached by this player in a million frames.
  for (int scene : {Title, TitleToPlay, Play, PlayToTitle, Retry, NextStage, Quit, TitleToRanking, Ranking, RankingToTitle})
    EXPECT_TRUE(scenesSeen.count(scene)) << "scene " << scene << " never reached; seen: " << seen;
}

}  // namespace
