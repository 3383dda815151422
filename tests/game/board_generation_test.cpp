// Stage generation: the stage table, the order of the fill and of the roulette passes, the kind
// planes and counters, the positions it sets and keeps, and the roulette slot layout.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board.h"
#include "game_fixture.h"

namespace {

// Drives stage generation with a scripted random source and compares the resulting board cell by
// cell with an independent model. A test queues the draws in visiting order, calls GenerateStage,
// then reads the global g and the list of arguments the random function received. Because the fill
// consumes its draws before any roulette pass, the fill has to be queued first. Other tests let a
// seeded or default source run and check only totals and positions. The stage table and the
// visiting-order formula supply the expected values.
class BoardGenerationTest : public GameTest {};

// One stage's expected parameters. Repeated digits in kindOfDraw act as weights: in stage 5, kind
// 2 holds five of the twenty draws and kind 5 holds nine. roulette is the number of ordinary
// jewels that are replaced after the fill.
struct StageRow {
  // maxDraw is inclusive, so kindOfDraw must hold maxDraw + 1 characters.
  int stage, width, height, maxDraw;
  const char* kindOfDraw;  // the kind for each draw 0..maxDraw
  int roulette;
};

// The stage table as the game's design gives it, written out draw by draw.
const StageRow kStageTable[] = {
    {0, 23, 14, 4, "12345", 0},
    {1, 10, 10, 2, "155", 0},
    {2, 10, 10, 9, "2223355555", 0},
    {3, 15, 10, 9, "1111145555", 0},
    {4, 20, 10, 9, "1111222233", 2},
    {5, 20, 10, 19, "22222333344555555555", 4},
    {6, 20, 10, 19, "11112222333445555555", 4},
};

// Position of a cell in the visiting order of the fill and of every roulette pass.
int VisitIndex(int row, int column, int height) { return (column - 1) * height + (row - (15 - height)); }

std::string Where(int row, int column) { return "(" + std::to_string(row) + ", " + std::to_string(column) + ")"; }

// Each expected cell is rebuilt from the queued draw at its visit index, so a change in visiting
// order, kind mapping or block bounds shows up as a wrong cell.
TEST_F(BoardGenerationTest, FillDrawsForEveryColumnInColumnOrderAndKeepsOnlyTheStageBlock) {
  for (const StageRow& row : kStageTable) {
    SCOPED_TRACE("stage " + std::to_string(row.stage));
    // The argument list is compared whole below, so draws recorded for the previous stage must not
    // remain in it.
    rec::Reset();
    std::mt19937 pick(100 + row.stage);
    // The fill draws for all 23 columns whatever the stage width. Stage 1 uses 230 draws but keeps
    // only the first 100, those of columns 1 to 10.
    const int fillDraws = 23 * row.height;
    std::vector<int> fill(fillDraws);
    for (int& d : fill) d = std::uniform_int_distribution<int>(0, row.maxDraw)(pick);
    rec::QueueRandom(fill);
    // One roulette pass whose only zeros fall on the first R cells it visits (column 1, top down).
    std::vector<int> pass;
    if (row.roulette > 0) {
      // Past the leading zeros the values run up to 230, inside the 0 to 1000 range and nonzero,
      // so no other cell is chosen.
      for (int j = 0; j < 230; ++j) pass.push_back(j < row.roulette ? 0 : 1 + j % 1000);
      rec::QueueRandom(pass);
    }

    GenerateStage(row.stage);

    // An empty queue shows that nothing queued was skipped; the argument list then shows that no
    // extra draw was made and that the fill came before the roulette pass.
    EXPECT_EQ(rec::QueuedRandomLeft(), 0u);
    std::vector<int> expectedArguments(fillDraws, row.maxDraw);
    expectedArguments.insert(expectedArguments.end(), pass.size(), 1000);
    EXPECT_EQ(rec::RandomArguments(), expectedArguments);
    EXPECT_EQ(g.stageWidth, row.width);
    EXPECT_EQ(g.stageHeight, row.height);

    int counts[7] = {};
    for (int r = 0; r < kBoardRows; ++r) {
      for (int c = 0; c < kBoardColumns; ++c) {
        int i = CellIndex(r, c);
        int expected = 0;
        // The block rests on row 14 and starts at column 1: height 10 covers rows 5 to 14, height
        // 14 covers rows 1 to 14.
        bool inBlock = c >= 1 && c <= row.width && r >= 15 - row.height && r <= 14;
        if (inBlock) {
          int visit = VisitIndex(r, c, row.height);
          // For example, a draw of 9 in stage 5 picks the tenth character of its string, which
          // gives kind 4.
          expected = row.kindOfDraw[fill[visit]] - '0';
          if (row.roulette > 0 && visit < row.roulette) expected = RouletteJewel;
        }
        ASSERT_EQ(g.cells[i], expected) << Where(r, c);
        ASSERT_EQ(g.kindCopy[i], expected) << Where(r, c);
        ASSERT_EQ(g.shownKind[i], expected) << Where(r, c);
        ++counts[expected];
      }
    }
    // A replaced jewel must leave its old kind's count as well as enter the roulette count,
    // otherwise these totals disagree with the cells.
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(g.kindCount[k], counts[k]) << "kind " << k;
    EXPECT_EQ(g.kindCount[6], row.roulette);
    // The total covers ordinary jewels only; stage 4 gives 20 * 10 - 2 = 198.
    EXPECT_EQ(g.jewelTotal, row.width * row.height - row.roulette);
  }
}

// A pass is not cut short when the quota is met, and a zero on a cell outside the width or already
// converted counts for nothing. Pass 1 places one jewel, so a second pass is needed.
TEST_F(BoardGenerationTest, RoulettePassesRunWholeUntilEnoughArePlacedAndSkipIneligibleZeros) {
  // Stage 4: width 20, rows 5 to 14, two roulette jewels.
  std::vector<int> fill(230, 4);  // all kind 2
  rec::QueueRandom(fill);
  std::vector<int> pass1(230, 500), pass2(230, 777);
  // Index (21 - 1) * 10 + (7 - 5) = 202, past the 200 cells of the 20 columns in use.
  pass1[VisitIndex(7, 21, 10)] = 0;   // beyond the stage width: nothing
  pass1[VisitIndex(5, 3, 10)] = 0;    // first jewel
  pass2[VisitIndex(5, 3, 10)] = 0;    // already a roulette jewel: nothing
  pass2[VisitIndex(10, 12, 10)] = 0;  // second jewel
  pass2[VisitIndex(14, 20, 10)] = 0;  // after the second: nothing more
  pass2[VisitIndex(8, 23, 10)] = 0;
  rec::QueueRandom(pass1);
  rec::QueueRandom(pass2);

  GenerateStage(4);

  // The second pass ran to its end and no third pass began.
  EXPECT_EQ(rec::QueuedRandomLeft(), 0u);
  // One fill and two passes of 230 draws each, 690 in all.
  EXPECT_EQ(rec::RandomArguments().size(), 230u * 3);
  for (int r = 0; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardColumns; ++c) {
      bool roulette = (r == 5 && c == 3) || (r == 10 && c == 12);
      bool inBlock = c >= 1 && c <= 20 && r >= 5 && r <= 14;
      int expected = roulette ? RouletteJewel : inBlock ? 2 : 0;
      ASSERT_EQ(g.cells[CellIndex(r, c)], expected) << Where(r, c);
      ASSERT_EQ(g.shownKind[CellIndex(r, c)], expected) << Where(r, c);
    }
  }
  EXPECT_EQ(g.kindCount[2], 198);
  EXPECT_EQ(g.kindCount[6], 2);
  EXPECT_EQ(g.jewelTotal, 198);
}

// Uses seeded draws instead of a script, so the number of passes varies while the final counts may
// not.
TEST_F(BoardGenerationTest, RouletteStagesAlwaysEndWithTheirNumberOfRouletteJewelsInsideTheBlock) {
  // Indexed by stage; the loop reads only entries 4 to 6.
  const int kRoulette[7] = {0, 0, 0, 0, 2, 4, 4};
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    for (int stage = 4; stage <= 6; ++stage) {
      rec::SeedRandom(seed * 31 + stage);
      GenerateStage(stage);
      int inBlock = 0;
      for (int r = 5; r <= 14; ++r)
        for (int c = 1; c <= 20; ++c) inBlock += g.cells[CellIndex(r, c)] == RouletteJewel;
      EXPECT_EQ(inBlock, kRoulette[stage]) << "stage " << stage << " seed " << seed;
      EXPECT_EQ(g.kindCount[6], kRoulette[stage]);
      EXPECT_EQ(g.jewelTotal, 200 - kRoulette[stage]);
    }
  }
}

// Every field starts with a value generation would not produce here, so both a missed reset and a
// stray write are visible.
TEST_F(BoardGenerationTest, ResetsKindPlanesAndCountersButTouchesNothingOutsideTheBoard) {
  for (int i = 0; i < kBoardCells; ++i) {
    g.cells[i] = g.kindCopy[i] = g.shownKind[i] = g.shuffleScratch[i] = 3;
  }
  for (int k = 0; k < 7; ++k) g.kindCount[k] = 99;
  for (int k = 0; k < 6; ++k) g.kindPresent[k] = 1;
  // Differs from the stage passed below: generation must go by its argument and leave g.stage as
  // it is.
  g.stage = 4;
  g.boardSlide = -800;
  g.shuffleAnim = ShuffleSlideIn;
  g.rouletteState = RouletteStopped;
  g.rouletteY = 12.5f;
  g.markerX = 401.0f;
  g.score = 1234;
  g.removedCount = 7;
  g.markerPhase = 2.5f;

  rec::QueueRandom(std::vector<int>(230, 0));  // stage 1: every jewel kind 1
  GenerateStage(1);

  for (int i = 0; i < kBoardCells; ++i) {
    int r = i / kBoardColumns, c = i % kBoardColumns;
    int expected = (c >= 1 && c <= 10 && r >= 5 && r <= 14) ? 1 : 0;
    ASSERT_EQ(g.cells[i], expected) << Where(r, c);
    ASSERT_EQ(g.kindCopy[i], expected) << Where(r, c);
    ASSERT_EQ(g.shownKind[i], expected) << Where(r, c);
    // The scratch plane must be cleared even inside the block, unlike the three kind planes, which
    // receive the new kinds.
    ASSERT_EQ(g.shuffleScratch[i], 0) << Where(r, c);
  }
  EXPECT_EQ(g.kindCount[1], 100);
  for (int k = 2; k <= 6; ++k) EXPECT_EQ(g.kindCount[k], 0) << "kind " << k;
  EXPECT_EQ(g.kindPresent[1], 1);
  for (int k = 2; k <= 5; ++k) EXPECT_EQ(g.kindPresent[k], 0) << "kind " << k;
  EXPECT_EQ(g.jewelTotal, 100);
  EXPECT_EQ(g.markerPhase, 0.0f);

  EXPECT_EQ(g.stage, 4);
  EXPECT_EQ(g.boardSlide, -800);
  EXPECT_EQ(g.shuffleAnim, ShuffleSlideIn);
  EXPECT_EQ(g.rouletteState, RouletteStopped);
  EXPECT_EQ(g.rouletteY, 12.5f);
  EXPECT_EQ(g.markerX, 401.0f);
  EXPECT_EQ(g.score, 1234);
  EXPECT_EQ(g.removedCount, 7);
}

// Column 0 gets positions too, although it holds no jewels. Columns beyond the width must keep all
// four old values.
TEST_F(BoardGenerationTest, PutsColumnsUpToTheWidthAtRestAndLeavesWiderColumnsPositions) {
  for (const StageRow& row : kStageTable) {
    SCOPED_TRACE("stage " + std::to_string(row.stage));
    // Positions an earlier, wider board (or a glide) might have left behind.
    for (int i = 0; i < kBoardCells; ++i) {
      // The markers are negative, so they cannot equal a rest position, and they differ between
      // the four planes of a cell, so a swapped copy is caught. All values are exactly
      // representable, which allows exact float comparison.
      g.restX[i] = -1.0f - i;
      g.restY[i] = -2.0f - i;
      g.drawX[i] = -3.0f - i;
      g.drawY[i] = -4.0f - i;
    }
    GenerateStage(row.stage);
    for (int r = 0; r < kBoardRows; ++r) {
      for (int c = 0; c < kBoardColumns; ++c) {
        int i = CellIndex(r, c);
        if (c <= row.width) {
          ASSERT_EQ(g.restX[i], 32.0f * c) << Where(r, c);
          ASSERT_EQ(g.drawX[i], 32.0f * c) << Where(r, c);
          ASSERT_EQ(g.restY[i], 32.0f * r) << Where(r, c);
          ASSERT_EQ(g.drawY[i], 32.0f * r) << Where(r, c);
        } else {
          ASSERT_EQ(g.restX[i], -1.0f - i) << Where(r, c);
          ASSERT_EQ(g.restY[i], -2.0f - i) << Where(r, c);
          ASSERT_EQ(g.drawX[i], -3.0f - i) << Where(r, c);
          ASSERT_EQ(g.drawY[i], -4.0f - i) << Where(r, c);
        }
      }
    }
  }
}

// Slots are 32 apart and centred on 384, so n kinds start at 384 - 16 * (n - 1): four kinds start
// at 336 and end at 432. Absent kinds leave no gap.
TEST_F(BoardGenerationTest, SlotRowIsCentredOnThePresentKindsOnly) {
  struct Case {
    int stage;
    std::vector<int> draws;  // repeated through the fill
    std::vector<int> present;
    std::vector<float> slots;  // of the present kinds, in kind order
  };
  const Case cases[] = {
      {0, {2}, {3}, {384}},
      {0, {1, 3}, {2, 4}, {368, 400}},
      {0, {0, 2, 4}, {1, 3, 5}, {352, 384, 416}},
      {0, {4, 3, 1, 0}, {1, 2, 4, 5}, {336, 368, 400, 432}},
      {0, {0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}, {320, 352, 384, 416, 448}},
      {3, {0, 9}, {1, 5}, {368, 400}},  // stage 3 without its kind 4
      {4, {0, 4, 8}, {1, 2, 3}, {352, 384, 416}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE("stage " + std::to_string(t.stage) + " with " + std::to_string(t.present.size()) + " kinds");
    rec::Reset();
    // A value no slot can take, to show that the entry of an absent kind is not written.
    for (int k = 0; k < 6; ++k) g.slotX[k] = -7.0f;
    g.markerPhase = 1.25f;
    const int height = t.stage == 0 ? 14 : 10;
    std::vector<int> fill;
    // Cycling the draws puts each listed kind on the board many times, so converting two cells to
    // roulette jewels cannot remove a kind.
    for (int j = 0; j < 23 * height; ++j) fill.push_back(t.draws[j % t.draws.size()]);
    rec::QueueRandom(fill);
    if (t.stage >= 4) {
      // Place the two roulette jewels at once; they take no slot.
      std::vector<int> pass(230, 1);
      pass[0] = pass[1] = 0;
      rec::QueueRandom(pass);
    }

    GenerateStage(t.stage);

    const float n = static_cast<float>(t.present.size());
    EXPECT_EQ(g.presentKindCount, n);
    // Half the width of the slot row: three kinds span 96, giving an amplitude of 48.
    EXPECT_EQ(g.markerAmplitude, 16.0f * n);
    EXPECT_EQ(g.markerPhase, 0.0f);
    // Walks present and slots in step, which works only while both are listed in ascending kind
    // order.
    std::size_t next = 0;
    for (int k = 1; k <= 5; ++k) {
      bool present = next < t.present.size() && t.present[next] == k;
      EXPECT_EQ(g.kindPresent[k], present ? 1 : 0) << "kind " << k;
      EXPECT_EQ(g.slotX[k], present ? t.slots[next] : -7.0f) << "kind " << k;
      if (present) ++next;
    }
  }
}

// Start-up must produce the stage 0 board of 23 by 14, and the final check also rules out any
// other random draw during start-up.
TEST_F(BoardGenerationTest, StartUpBuildsAFullTitleBoardWithNoRouletteJewel) {
  StartUp();
  EXPECT_EQ(g.stageWidth, 23);
  EXPECT_EQ(g.stageHeight, 14);
  for (int r = 0; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardColumns; ++c) {
      int kind = g.cells[CellIndex(r, c)];
      bool inner = r >= 1 && r <= 14 && c >= 1 && c <= 23;
      if (inner) {
        ASSERT_TRUE(kind >= 1 && kind <= 5) << Where(r, c);
      } else {
        ASSERT_EQ(kind, 0) << Where(r, c);
      }
      // Column 24 lies past the width, so it gets no rest position; a positioned cell there would
      // have restX 768.
      if (c == 24) {
        ASSERT_EQ(g.restX[CellIndex(r, c)], 0.0f);
        ASSERT_EQ(g.drawY[CellIndex(r, c)], 0.0f);
      }
    }
  }
  EXPECT_EQ(g.kindCount[6], 0);
  EXPECT_EQ(g.jewelTotal, 322);
  // The fill alone: 322 draws of 0 to 4.
  EXPECT_EQ(rec::RandomArguments(), std::vector<int>(322, 4));
}

}  // namespace
