// Soak: a million frames of random and purposeful input through every scene, checking after every
// frame that the board and the flow state are ones the game can leave, and that the game never
// waits forever: neither inside a frame nor in a stretch of frames that ignores the player.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>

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

// Frames the game may spend on its own (fades, slides, the roulette's stop and exit, the stage-clear
// delay and count-up) before it must wait for the player again: the longest such stretch is some
// 150 frames, so this only trips when one never ends.
const int kLongestStretchOnItsOwn = 600;

// True while the game is busy by itself and ignores the player.
bool RunningOnItsOwn() {
  bool restingScene = g.scene == Title || g.scene == Play || g.scene == Ranking;
  return !restingScene || g.fade != FadeIdle || g.shuffleAnim != ShuffleIdle || g.rouletteState == RouletteStopped ||
         g.rouletteState == RouletteLeaving || (g.clearFlag && (g.delayTimer > 0 || g.shownScore != g.score));
}

// A patient player's move: the roulette jewels first, else the largest ordinary group that does not
// leave a single jewel of its kind behind (which no move or shuffle could ever take).
bool CarefulGroup(int* x, int* y) {
  bool seen[kBoardCells] = {};
  int count[7] = {};
  for (int i = 0; i < kBoardCells; ++i)
    if (g.cells[i] >= 1 && g.cells[i] <= RouletteJewel) ++count[g.cells[i]];
  int best = 0, bestCell = -1;
  int stack[kBoardCells];
  for (int start = 0; start < kBoardCells; ++start) {
    int kind = g.cells[start];
    if (kind < 1 || kind > RouletteJewel || seen[start]) continue;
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
    if (size < 2 || (kind != RouletteJewel && size == count[kind] - 1)) continue;
    int value = kind == RouletteJewel ? kBoardCells : size;
    if (value > best) {
      best = value;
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
  // For a whole game at a time the player plays in earnest (careful moves, no stray clicks, never
  // back to the title), so that games run through all six stages into the ranking.
  bool earnest = false;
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
      if (earnest) targetY = g.overFlag ? 400 : 450;  // retry; stay
      else targetY = Roll(3) == 0 ? 450 : 400;
    } else if (g.scene == Play && earnest) {
      // Out of shuffles with only a move that strands a jewel left: take it, the game must go on.
      if (!CarefulGroup(&targetX, &targetY) && (g.shuffles > 0 || !LargestGroup(&targetX, &targetY))) {
        targetX = 600;
        targetY = 550;
      }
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
      rec::SetButtons(!earnest && Roll(4) == 0 ? Roll(8) : 0);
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
  int restarts = 0, rankingEntries = 0, onItsOwn = 0;
  const int kFrames = 1000000;

  // A frame that never returns would otherwise only end at the test's time-out, saying nothing.
  std::atomic<int> framesDone{0}, sceneBeforeFrame{0};
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    int lastSeen = -1;
    auto since = std::chrono::steady_clock::now();
    while (!finished) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      int done = framesDone;
      if (done != lastSeen) {
        lastSeen = done;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(60)) {
        std::fprintf(stderr, "soak: frame %d (scene %d) has not returned for 60 s\n", done, sceneBeforeFrame.load());
        std::abort();
      }
    }
  });
  struct JoinAtEnd {
    std::atomic<bool>& finished;
    std::thread& watchdog;
    ~JoinAtEnd() {
      finished = true;
      watchdog.join();
    }
  } joinAtEnd{finished, watchdog};

  for (int frame = 0; frame < kFrames; ++frame) {
    int sceneBefore = g.scene;
    if (sceneBefore == TitleToPlay && g.fade == FadeFinished) player.earnest = player.Roll(2) == 0;
    player.Step();
    sceneBeforeFrame = sceneBefore;
    int goesOn = RunFrame();
    framesDone = frame + 1;
    if (sceneBefore == PlayToRanking && g.scene == Ranking) ++rankingEntries;
    if (goesOn == 0) {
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
    onItsOwn = RunningOnItsOwn() ? onItsOwn + 1 : 0;
    ASSERT_LE(onItsOwn, kLongestStretchOnItsOwn)
        << "frame " << frame << ": the game has ignored the player for " << onItsOwn << " frames; scene " << g.scene
        << " fade " << g.fade << " shuffle " << g.shuffleAnim << " roulette " << g.rouletteState;
  }
  ShutDownGame();
  std::string seen;
  for (int s : scenesSeen) seen += std::to_string(s) + " ";
  RecordProperty("scenes", seen);
  RecordProperty("restarts", restarts);
  RecordProperty("ranking_entries", rankingEntries);
  // Every scene is reached, the final stage's clear into the ranking included.
  for (int scene : {Title, TitleToPlay, Play, PlayToTitle, Retry, NextStage, PlayToRanking, Quit, TitleToRanking, Ranking,
                    RankingToTitle})
    EXPECT_TRUE(scenesSeen.count(scene)) << "scene " << scene << " never reached; seen: " << seen;
  EXPECT_GT(rankingEntries, 0);
}

}  // namespace
