// Whole games through the real frame loop, played by a scripted mouse player from the title through
// stages 1 to 6 to the ranking, with a retry after a game over, a return to the title on the way, and
// the roulette whenever a pair of roulette jewels comes up; the board and the flow are checked after
// every frame, and a watchdog fails any state that stops moving.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "play_board.h"
#include "startup.h"

namespace {

struct Group {
  int row, column, kind, size;
};

// Every group of two or more (roulette jewels included) in the stage block.
std::vector<Group> Groups() {
  std::vector<Group> groups;
  bool seen[kBoardCells] = {};
  int stack[kBoardCells];
  for (int start = 0; start < kBoardCells; ++start) {
    int kind = g.cells[start];
    if (kind == EmptyCell || seen[start]) continue;
    int top = 0, size = 0;
    stack[top++] = start;
    seen[start] = true;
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
    if (size >= 2) groups.push_back({start / kBoardColumns, start % kBoardColumns, kind, size});
  }
  return groups;
}

bool PlayIdle() {
  return g.scene == Play && g.fade == FadeIdle && g.overFlag == 0 && g.clearFlag == 0 && g.dialogFlag == 0 &&
         g.rouletteState == RouletteOff;
}

bool IsPlayScene(int scene) { return scene >= Play && scene <= PlayToRanking; }

// The board's faults with the counters brought up to date first: the roulette removes after the
// play rules' recount of the frame, so the counters may trail the board by one frame.
std::string BoardFaults() {
  std::int32_t counts[7];
  std::int32_t total = g.jewelTotal;
  std::memcpy(counts, g.kindCount, sizeof counts);
  for (int k = 1; k <= RouletteJewel; ++k) g.kindCount[k] = play::CountOnBoard(k);
  g.jewelTotal = g.kindCount[1] + g.kindCount[2] + g.kindCount[3] + g.kindCount[4] + g.kindCount[5];
  std::string faults = play::BoardFaults();
  std::memcpy(g.kindCount, counts, sizeof counts);
  g.jewelTotal = total;
  return faults;
}

// What every frame must leave behind: a scene that either waits for a fade or for the player, one
// thing at most waiting for an answer, and numbers within their ranges.
std::string FlowFaults() {
  if (g.fade < FadeIdle || g.fade > FadeFinished) return "fade state " + std::to_string(g.fade);
  if (g.fade == FadeIdle && g.scene != Title && g.scene != Play && g.scene != Ranking)
    return "transition scene " + std::to_string(g.scene) + " with no fade running";
  if (g.fade == FadeIdle && g.fadeAlpha != 0) return "idle fade at alpha " + std::to_string(g.fadeAlpha);
  if (g.rouletteState < RouletteOff || g.rouletteState > RouletteLeaving) return "roulette state";
  if (IsPlayScene(g.scene)) {
    if (g.clearFlag + g.overFlag + g.dialogFlag > 1) return "more than one overlay asked for";
    if ((g.overFlag || g.dialogFlag) && g.rouletteState != RouletteOff) return "dialog while the roulette runs";
    if (g.clearFlag && (g.rouletteState == RouletteSpinning || g.rouletteState == RouletteStopped))
      return "stage clear while the roulette spins";
    if (g.shownScore > g.score) return "shown score above the score";
    if (g.stage < 1 || g.stage > 6) return "stage " + std::to_string(g.stage);
  }
  if (g.score < 0 || g.score > 99999999) return "score " + std::to_string(g.score);
  if (g.shuffles < 0) return "shuffles " + std::to_string(g.shuffles);
  if (g.popupAlpha < -5 || g.popupAlpha > 255) return "popup alpha";
  if (g.boardSlide < -820 || g.boardSlide > 0 || g.boardSlide % 20 != 0) return "board slide";
  return "";
}

// The first present kind whose slot holds the marker, as the player sees the panel.
int KindUnderMarker() {
  for (int k = 1; k <= 5; ++k)
    if (g.kindPresent[k] && g.slotX[k] <= g.markerX && g.markerX <= g.slotX[k] + 32.0f) return k;
  return 0;
}

// True when idle play has nothing the player could do and no rule has ended the stage.
bool IdleWithoutAMove() {
  if (!PlayIdle() || g.shuffleAnim != ShuffleIdle) return false;
  if (!Groups().empty()) return false;
  if (g.shuffles == 0) return true;
  for (int k = 1; k <= RouletteJewel; ++k)
    if (play::CountOnBoard(k) >= 2) return false;
  return true;
}

// The player's plan for one run: play the first game badly until it is over and retry it, then leave
// it for the title (through the back-to-title dialog, or by declining the next game over's retry),
// then play a second game well to the end.
enum Plan { LeaveByDialog, LeaveByGameOver };

struct Tally {
  int stagesCleared[7] = {};
  int games = 0, retries = 0, titleReturns = 0, dialogsDeclined = 0, roulettes = 0, shuffles = 0;
  int rankings = 0;
  int selections = 0;
};

class Player {
 public:
  Player(unsigned seed, Plan plan) : random_(seed), plan_(plan) {}

  // Sets the pointer and buttons that the coming frame reads.
  void Act() {
    if (pressLeft_ > 0) {
      Follow();
      --pressLeft_;
      rec::SetButtons(pressLeft_ == 0 ? 0 : kMouseLeft);
      return;
    }
    if (hoverLeft_ > 0) {
      Follow();
      --hoverLeft_;
      rec::SetButtons(0);
      if (hoverLeft_ == 0) pressLeft_ = 2;  // one frame held, then released where it was
      return;
    }
    rec::SetButtons(0);
    int x = 0, y = 0;
    if (!Choose(&x, &y)) {
      rec::SetPointer(10 + Roll(20), 10 + Roll(20));  // off every zone
      return;
    }
    target_x_ = x;
    target_y_ = y;
    Follow();
    hoverLeft_ = 1 + Roll(3);
  }

  // Called once the first game has been left for the title.
  void SecondGame() { firstGame_ = false; }
  // The first game is played badly up to its game over (the second one too when declining it).
  bool InBadPhase() const { return firstGame_ && (gameOvers_ == 0 || (plan_ == LeaveByGameOver && gameOvers_ < 2)); }
  void GameOverSeen() { ++gameOvers_; }

 private:
  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // The stop button moves with the panel: aim where this frame's fall will have taken it.
  void Follow() {
    if (aimingAtStop_) {
      float v = g.rouletteV + 0.8f;
      float y = g.rouletteY + v;
      if (y > 192.0f) y = 192.0f;
      rec::SetPointer(target_x_, static_cast<int>(y) + 160);
    } else {
      rec::SetPointer(target_x_, target_y_);
    }
  }

  // Where to press next, or false to wait.
  bool Choose(int* x, int* y) {
    aimingAtStop_ = false;
    if (g.fade != FadeIdle) return false;
    if (g.scene == Title) {
      *x = 400;
      *y = 270;
      return true;
    }
    if (g.scene == Ranking) {
      *x = 200;
      *y = 550;
      return true;
    }
    if (g.scene != Play) return false;
    if (g.rouletteState == RouletteSpinning) {
      if (Roll(4) != 0) return false;  // let the marker swing a while
      aimingAtStop_ = true;
      *x = 300 + Roll(200);
      *y = 0;
      return true;
    }
    if (g.rouletteState != RouletteOff) return false;
    if (g.clearFlag) {
      if (g.shownScore != g.score) return false;
      *x = 260 + Roll(280);
      *y = 385 + Roll(30);
      return true;
    }
    if (g.overFlag) {
      bool retry = !(firstGame_ && plan_ == LeaveByGameOver && gameOvers_ >= 2);
      *x = 310 + Roll(180);
      *y = retry ? 385 + Roll(30) : 435 + Roll(30);
      return true;
    }
    if (g.dialogFlag) {
      // In the first game after its retry: decline once, then accept.
      bool leave = dialogsOpened_ >= 2;
      *x = 310 + Roll(180);
      *y = leave ? 385 + Roll(30) : 435 + Roll(30);
      return true;
    }
    if (!PlayIdle() || g.shuffleAnim != ShuffleIdle) return false;
    if (firstGame_ && plan_ == LeaveByDialog && gameOvers_ >= 1 && dialogsOpened_ < 2) {
      ++dialogsOpened_;
      *x = 40 + Roll(340);
      *y = 530 + Roll(40);
      return true;
    }
    return InBadPhase() ? ChooseBadly(x, y) : ChooseWell(x, y);
  }

  void AtGroup(const Group& group, int* x, int* y) {
    *x = play::PointerX(group.column) - 14 + Roll(29);
    *y = play::PointerY(group.row) - 14 + Roll(29);
  }

  bool Shuffle(int* x, int* y) {
    *x = 420 + Roll(340);
    *y = 530 + Roll(40);
    return true;
  }

  // Spends the shuffles at once and then clicks any group: runs into a game over soon.
  bool ChooseBadly(int* x, int* y) {
    if (g.shuffles > 0) return Shuffle(x, y);
    std::vector<Group> groups = Groups();
    if (groups.empty()) return false;
    AtGroup(groups[static_cast<std::size_t>(Roll(static_cast<int>(groups.size())))], x, y);
    return true;
  }

  // Roulette pairs first; never leaves a kind with a single jewel while another move is left; keeps
  // the most common kind for later, so that it gathers into big groups; shuffles when stuck.
  bool ChooseWell(int* x, int* y) {
    std::vector<Group> groups = Groups();
    int counts[7] = {};
    for (int k = 1; k <= RouletteJewel; ++k) counts[k] = play::CountOnBoard(k);
    int common = 1;
    for (int k = 2; k <= 5; ++k)
      if (counts[k] > counts[common]) common = k;
    const Group* best = nullptr;
    int bestScore = -1;
    for (const Group& group : groups) {
      int score;
      if (group.kind == RouletteJewel) {
        score = 100000;
      } else if (counts[group.kind] - group.size == 1) {
        continue;
      } else {
        score = group.size + (group.kind == common ? 0 : 1000) + (counts[group.kind] == group.size ? 2000 : 0);
      }
      if (score > bestScore) {
        bestScore = score;
        best = &group;
      }
    }
    if (best) {
      AtGroup(*best, x, y);
      return true;
    }
    if (g.shuffles > 0) return Shuffle(x, y);
    if (groups.empty()) return false;
    AtGroup(groups[0], x, y);
    return true;
  }

  std::mt19937 random_;
  Plan plan_;
  bool firstGame_ = true;
  int gameOvers_ = 0;
  int dialogsOpened_ = 0;
  int hoverLeft_ = 0, pressLeft_ = 0;
  int target_x_ = 0, target_y_ = 0;
  bool aimingAtStop_ = false;
};

struct GameRun {
  unsigned seed;
  Plan plan;
};

class WholeGameTest : public GameTest, public ::testing::WithParamInterface<GameRun> {};

TEST_P(WholeGameTest, ScriptedPlayerGoesThroughEveryScreenToTheRanking) {
  const GameRun run = GetParam();
  rec::SetRecording(false);
  rec::SeedRandom(run.seed);
  StartUp();
  Player player(run.seed * 7 + 1, run.plan);
  Tally tally;

  const int kFrameLimit = 400000;
  const int kStillLimit = 1200;  // frames without any change the player or a rule could make
  int stillFrames = 0;
  int idleWithoutMove = 0;
  int fadeFrames = 0;
  std::string lastSignature;
  int previousScene = g.scene;
  int previousRoulette = g.rouletteState;
  int previousShuffleAnim = g.shuffleAnim;
  int previousOver = 0;
  int previousDialog = 0;
  int frame = 0;
  for (; frame < kFrameLimit; ++frame) {
    player.Act();
    int countsBefore[7] = {};
    for (int k = 1; k <= RouletteJewel; ++k) countsBefore[k] = play::CountOnBoard(k);
    int scoreBefore = g.score;
    ASSERT_EQ(Frame(), 1) << "frame " << frame;

    // The stop's selection takes every jewel of the kind under the marker, for n squared times F.
    if (previousRoulette == RouletteStopped && g.rouletteState == RouletteLeaving) {
      int kind = KindUnderMarker();
      ASSERT_NE(kind, 0) << "frame " << frame << ": the marker stopped outside every slot";
      EXPECT_EQ(play::CountOnBoard(kind), 0) << "frame " << frame << ": kind " << kind << " left on the board";
      const int factor[6] = {0, 40, 40, 60, 200, 10};
      EXPECT_EQ(g.score - scoreBefore, countsBefore[kind] * countsBefore[kind] * factor[kind]) << "frame " << frame;
      for (int k = 1; k <= RouletteJewel; ++k) {
        if (k != kind) {
          EXPECT_EQ(play::CountOnBoard(k), countsBefore[k]) << "frame " << frame << ": kind " << k;
        }
      }
      ++tally.selections;
    }

    std::string fault = BoardFaults();
    ASSERT_EQ(fault, "") << "frame " << frame << ", scene " << g.scene << ", stage " << g.stage;
    fault = FlowFaults();
    ASSERT_EQ(fault, "") << "frame " << frame << ", scene " << g.scene << ", stage " << g.stage;

    // Fades finish: a fade-out and a fade-in take 51 frames each, the completion frame between.
    fadeFrames = g.fade == FadeIdle ? 0 : fadeFrames + 1;
    ASSERT_LE(fadeFrames, 103) << "frame " << frame << ": the fade does not finish";
    // Idle play without a move is declared over (or cleared) by the rules within a frame.
    idleWithoutMove = IdleWithoutAMove() ? idleWithoutMove + 1 : 0;
    ASSERT_LE(idleWithoutMove, 1) << "frame " << frame << ": idle play with nothing to do";

    // Events, counted on their edges.
    if (g.scene != previousScene) {
      if (g.scene == TitleToPlay) ++tally.games;
      if (g.scene == Retry) ++tally.retries;
      if (g.scene == PlayToTitle) {
        ++tally.titleReturns;
        player.SecondGame();
      }
      if (g.scene == NextStage || g.scene == PlayToRanking) ++tally.stagesCleared[g.stage];
      if (g.scene == Ranking && previousScene == PlayToRanking) {
        ++tally.rankings;
        bool entered = false;
        for (int place = 0; place < kRankingPlaces; ++place) entered = entered || g.rankScores[place] == g.score;
        EXPECT_TRUE(entered) << "final score " << g.score << " not in the ranking";
      }
    }
    if (previousDialog == 1 && g.dialogFlag == 0 && g.scene == Play && g.fade == FadeIdle) ++tally.dialogsDeclined;
    if (g.rouletteState == RouletteSpinning && previousRoulette == RouletteOff) ++tally.roulettes;
    if (g.shuffleAnim == ShuffleSlideOut && previousShuffleAnim == ShuffleIdle) ++tally.shuffles;
    if (g.overFlag == 1 && previousOver == 0) player.GameOverSeen();
    previousScene = g.scene;
    previousRoulette = g.rouletteState;
    previousShuffleAnim = g.shuffleAnim;
    previousOver = g.overFlag;
    previousDialog = g.dialogFlag;

    // Watchdog: something visible to the rules must change now and then.
    std::string signature = std::to_string(g.scene) + "/" + std::to_string(g.fade) + "/" + std::to_string(g.score) + "/" +
                            std::to_string(g.shownScore) + "/" + std::to_string(g.shuffles) + "/" +
                            std::to_string(g.shuffleAnim) + "/" + std::to_string(g.boardSlide) + "/" +
                            std::to_string(g.rouletteState) + "/" + std::to_string(g.clearFlag) +
                            std::to_string(g.overFlag) + std::to_string(g.dialogFlag) + "/" +
                            std::to_string(g.jewelTotal) + "/" + std::to_string(g.kindCount[RouletteJewel]);
    stillFrames = signature == lastSignature ? stillFrames + 1 : 0;
    lastSignature = signature;
    ASSERT_LT(stillFrames, kStillLimit) << "frame " << frame << ": stuck at " << signature;

    if (tally.rankings >= 1 && g.scene == Title && g.fade == FadeIdle) break;
  }
  ASSERT_LT(frame, kFrameLimit) << "no whole game finished; games " << tally.games << ", retries " << tally.retries
                                << ", stage 6 cleared " << tally.stagesCleared[6];
  RecordProperty("frames", frame);
  RecordProperty("games", tally.games);
  RecordProperty("retries", tally.retries);
  RecordProperty("roulettes", tally.roulettes);
  RecordProperty("shuffles", tally.shuffles);
  RecordProperty("selections", tally.selections);
  EXPECT_EQ(tally.games, 2);
  EXPECT_GE(tally.retries, 1);
  EXPECT_EQ(tally.titleReturns, 1);
  if (run.plan == LeaveByDialog) {
    EXPECT_EQ(tally.dialogsDeclined, 1);
  }
  for (int stage = 1; stage <= 6; ++stage) {
    EXPECT_GE(tally.stagesCleared[stage], 1) << "stage " << stage;
  }
  EXPECT_GE(tally.roulettes, 1);
  EXPECT_EQ(tally.selections, tally.roulettes);
  EXPECT_EQ(tally.rankings, 1);
  ShutDownGame();
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeGameTest,
                         ::testing::Values(GameRun{11, LeaveByDialog}, GameRun{23, LeaveByGameOver}, GameRun{37, LeaveByDialog},
                                           GameRun{41, LeaveByGameOver}, GameRun{53, LeaveByDialog},
                                           GameRun{67, LeaveByGameOver}),
                         [](const ::testing::TestParamInfo<GameRun>& info) {
                           return "Seed" + std::to_string(info.param.seed) +
                                  (info.param.plan == LeaveByDialog ? "LeavesByDialog" : "LeavesByGameOver");
                         });

}  // namespace
