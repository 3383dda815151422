// Whole stages played frame by frame through the real frame loop by a scripted player, until the
// stage is cleared or the game is over, with the board's invariants checked after every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "game_fixture.h"
#include "play_board.h"

namespace {

// Size of the group of `kind` around (row, column), counted on a copy of the board.
int GroupSize(int row, int column, int kind) {
  bool seen[kBoardCells] = {};
  int stack[kBoardCells];
  int top = 0, size = 0;
  stack[top++] = CellIndex(row, column);
  seen[CellIndex(row, column)] = true;
  while (top > 0) {
    int i = stack[--top];
    ++size;
    const int neighbours[4] = {i - kBoardColumns, i + kBoardColumns, i - 1, i + 1};
    for (int n : neighbours) {
      if (n < 0 || n >= kBoardCells || seen[n] || g.cells[n] != kind) continue;
      seen[n] = true;
      stack[top++] = n;
    }
  }
  return size;
}

bool PlayIdle() {
  return g.scene == Play && g.fade == FadeIdle && g.overFlag == 0 && g.clearFlag == 0 && g.dialogFlag == 0 &&
         g.rouletteState == RouletteOff;
}

// How the player picks among the cells that are a move: any of them, or one of the smallest groups,
// which keeps the stage going longer and runs into dead boards and shuffles.
enum Strategy { AnyGroup, SmallestGroup };

class PlaySessionTest : public GameTest, public ::testing::WithParamInterface<std::tuple<int, unsigned, Strategy>> {
 protected:
  // One frame with the frame loop's calls forgotten afterwards, so that long runs stay small.
  void Step() {
    ASSERT_EQ(Frame(), 1);
    rec::ClearCalls();
  }

  // Starts a scene change as the buttons do and runs frames until it has faded in.
  void ChangeScene(int scene) {
    g.scene = scene;
    g.fade = FadeOut;
    g.fadeAlpha = 0;
    for (int i = 0; i < 200 && (g.scene == scene || g.fade != FadeIdle); ++i) Step();
    ASSERT_EQ(g.fade, FadeIdle);
  }
};

TEST_P(PlaySessionTest, ScriptedPlayerPlaysAStageToItsEndKeepingTheBoardSound) {
  const int stage = std::get<0>(GetParam());
  const unsigned seed = std::get<1>(GetParam());
  const Strategy strategy = std::get<2>(GetParam());
  rec::SeedRandom(seed);
  StartUpToIdleTitle();
  ChangeScene(TitleToPlay);
  for (int s = 2; s <= stage; ++s) ChangeScene(NextStage);
  ASSERT_EQ(g.stage, stage);
  ASSERT_EQ(g.scene, Play);
  ASSERT_GT(g.jewelTotal, 0) << "the stage starts with jewels";
  ASSERT_EQ(play::BoardFaults(), "");

  std::mt19937 player(seed * 7919u + static_cast<unsigned>(stage));
  rec::SetPointer(400, 300);
  bool pressed = false;
  int moves = 0, shufflesUsed = 0;
  int frame = 0;
  for (; frame < 20000 && g.clearFlag == 0 && g.overFlag == 0; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame << " after " << moves << " moves");
    int expectedRemoved = 0, expectedPoints = 0;
    int shufflesBefore = g.shuffles;
    bool shuffleClick = false;
    if (pressed) {
      rec::SetButtons(0);
      pressed = false;
    } else if (PlayIdle() && g.shuffleAnim == ShuffleIdle) {
      std::vector<int> candidates;
      for (int column = 1; column <= 23; ++column) {
        for (int row = 1; row <= 14; ++row) {
          int kind = g.cells[CellIndex(row, column)];
          if (kind == 0) continue;
          if (g.cells[CellIndex(row - 1, column)] == kind || g.cells[CellIndex(row + 1, column)] == kind ||
              g.cells[CellIndex(row, column - 1)] == kind || g.cells[CellIndex(row, column + 1)] == kind)
            candidates.push_back(CellIndex(row, column));
        }
      }
      if (strategy == SmallestGroup && !candidates.empty()) {
        int smallest = kBoardCells;
        for (int i : candidates) smallest = std::min(smallest, GroupSize(i / kBoardColumns, i % kBoardColumns, g.cells[i]));
        std::vector<int> small;
        for (int i : candidates)
          if (GroupSize(i / kBoardColumns, i % kBoardColumns, g.cells[i]) == smallest) small.push_back(i);
        candidates = small;
      }
      if (!candidates.empty()) {
        int i = candidates[player() % candidates.size()];
        int row = i / kBoardColumns, column = i % kBoardColumns;
        int kind = g.cells[i];
        ASSERT_NE(kind, RouletteJewel) << "these stages hold no roulette jewels";
        const int factor[6] = {0, 40, 40, 60, 200, 10};
        expectedRemoved = GroupSize(row, column, kind);
        expectedPoints = factor[kind] * (expectedRemoved - 1) * (expectedRemoved - 1);
        // Anywhere inside the cell's 32 x 32 click area.
        rec::SetPointer(32 * column + static_cast<int>(player() % 32), 32 * (row + 1) + static_cast<int>(player() % 32));
        ++moves;
      } else {
        ASSERT_GT(g.shuffles, 0) << "a board without a move and without a shuffle must be over";
        rec::SetPointer(416 + static_cast<int>(player() % 352), 528 + static_cast<int>(player() % 45));
        shuffleClick = true;
        ++shufflesUsed;
      }
      rec::SetButtons(kMouseLeft);
      pressed = true;
    }
    int jewelsBefore = 0;
    for (int k = 1; k <= 6; ++k) jewelsBefore += play::CountOnBoard(k);
    int scoreBefore = g.score;

    Step();

    ASSERT_EQ(play::BoardFaults(), "");
    ASSERT_EQ(g.boardSlide % 20, 0);
    ASSERT_GE(g.boardSlide, -820);
    ASSERT_LE(g.boardSlide, 0);
    int jewelsAfter = 0;
    for (int k = 1; k <= 6; ++k) jewelsAfter += play::CountOnBoard(k);
    int bonus = g.clearFlag == 1 ? stage * 100000 : 0;
    ASSERT_EQ(jewelsAfter, jewelsBefore - expectedRemoved);
    ASSERT_EQ(g.score, scoreBefore + expectedPoints + bonus);
    if (shuffleClick) {
      ASSERT_EQ(g.shuffles, shufflesBefore - 1);
      ASSERT_EQ(g.shuffleAnim, ShuffleSlideOut);
    }
  }
  ASSERT_TRUE(g.clearFlag == 1 || g.overFlag == 1) << "no end after " << frame << " frames";
  EXPECT_FALSE(g.clearFlag == 1 && g.overFlag == 1);
  if (g.clearFlag == 1) {
    EXPECT_EQ(g.jewelTotal, 0);
  } else {
    EXPECT_EQ(g.adjacency, 0);
    bool anyKindPaired = false;
    for (int k = 1; k <= 6; ++k)
      if (g.kindCount[k] > 1) anyKindPaired = true;
    EXPECT_TRUE(g.shuffles == 0 || !anyKindPaired);
  }
  RecordProperty("moves", moves);
  RecordProperty("shuffles", shufflesUsed);
  RecordProperty("outcome", g.clearFlag == 1 ? "clear" : "over");

  // The end stands: further frames without input change nothing on the board.
  rec::SetButtons(0);
  int scoreAtEnd = g.score;
  for (int i = 0; i < 60; ++i) {
    Step();
    ASSERT_EQ(play::BoardFaults(), "") << "frame " << i << " after the end";
  }
  EXPECT_EQ(g.score, scoreAtEnd);
}

INSTANTIATE_TEST_SUITE_P(Stages, PlaySessionTest,
                         ::testing::Combine(::testing::Values(1, 2, 3), ::testing::Values(11u, 22u, 33u),
                                            ::testing::Values(AnyGroup, SmallestGroup)));

}  // namespace
