// Group removal, falling and column closing: the planes each one writes, the glide origins it
// sets, and a property run of many random boards played with random clicks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board.h"
#include "game_fixture.h"

namespace {

// Every board plane, to compare a board before and after an operation.
struct Planes {
  CellKind cells[kBoardCells], kindCopy[kBoardCells], scratch[kBoardCells], shown[kBoardCells];
  float restX[kBoardCells], restY[kBoardCells], drawX[kBoardCells], drawY[kBoardCells];
};

Planes Take() {
  Planes p;
  std::memcpy(p.cells, g.cells, sizeof p.cells);
  std::memcpy(p.kindCopy, g.kindCopy, sizeof p.kindCopy);
  std::memcpy(p.scratch, g.shuffleScratch, sizeof p.scratch);
  std::memcpy(p.shown, g.shownKind, sizeof p.shown);
  std::memcpy(p.restX, g.restX, sizeof p.restX);
  std::memcpy(p.restY, g.restY, sizeof p.restY);
  std::memcpy(p.drawX, g.drawX, sizeof p.drawX);
  std::memcpy(p.drawY, g.drawY, sizeof p.drawY);
  return p;
}

std::string Where(int i) {
  return "(" + std::to_string(i / kBoardColumns) + ", " + std::to_string(i % kBoardColumns) + ")";
}

// The cells at which the planes differ, named, at most a few; empty when equal. `ringOnly` limits the
// comparison to the outer ring.
std::string Differences(const Planes& a, const Planes& b, bool ringOnly = false) {
  std::string out;
  int shown = 0;
  for (int i = 0; i < kBoardCells && shown < 8; ++i) {
    int r = i / kBoardColumns, c = i % kBoardColumns;
    if (ringOnly && !(r == 0 || r == 15 || c == 0 || c == 24)) continue;
    std::string d;
    if (a.cells[i] != b.cells[i]) d += " cells";
    if (a.kindCopy[i] != b.kindCopy[i]) d += " kindCopy";
    if (a.scratch[i] != b.scratch[i]) d += " shuffleScratch";
    if (a.shown[i] != b.shown[i]) d += " shownKind";
    if (a.restX[i] != b.restX[i]) d += " restX";
    if (a.restY[i] != b.restY[i]) d += " restY";
    if (a.drawX[i] != b.drawX[i]) d += " drawX";
    if (a.drawY[i] != b.drawY[i]) d += " drawY";
    if (!d.empty()) {
      out += Where(i) + ":" + d + "\n";
      ++shown;
    }
  }
  return out;
}

// A hand-made board: the last line is row 14, the first character column 1; '.' empty, '1' to '5'
// the ordinary kinds, 'R' the roulette jewel. Every cell at rest.
void PlaceBoard(const std::vector<std::string>& picture) {
  g.stageWidth = 23;
  g.stageHeight = 14;
  for (int i = 0; i < kBoardCells; ++i) {
    g.cells[i] = g.kindCopy[i] = g.shownKind[i] = g.shuffleScratch[i] = 0;
    g.restX[i] = g.drawX[i] = 32.0f * (i % kBoardColumns);
    g.restY[i] = g.drawY[i] = 32.0f * (i / kBoardColumns);
  }
  int top = 15 - static_cast<int>(picture.size());
  for (std::size_t line = 0; line < picture.size(); ++line) {
    for (std::size_t at = 0; at < picture[line].size(); ++at) {
      char ch = picture[line][at];
      CellKind kind = ch == 'R' ? RouletteJewel : (ch >= '1' && ch <= '5') ? static_cast<CellKind>(ch - '0') : 0;
      int i = CellIndex(top + static_cast<int>(line), 1 + static_cast<int>(at));
      g.cells[i] = g.kindCopy[i] = g.shownKind[i] = kind;
    }
  }
}

// Marks the outer ring in every plane that may hold anything there (the kinds must stay empty),
// so that any write to it shows.
void MarkRing() {
  for (int i = 0; i < kBoardCells; ++i) {
    int r = i / kBoardColumns, c = i % kBoardColumns;
    if (!(r == 0 || r == 15 || c == 0 || c == 24)) continue;
    g.kindCopy[i] = 4;
    g.restX[i] = -10.5f;
    g.restY[i] = -20.5f;
    g.drawX[i] = -30.5f;
    g.drawY[i] = -40.5f;
  }
}

int Kind(int row, int column) { return g.cells[CellIndex(row, column)]; }
float DrawX(int row, int column) { return g.drawX[CellIndex(row, column)]; }
float DrawY(int row, int column) { return g.drawY[CellIndex(row, column)]; }

class BoardTest : public GameTest {};

// ---- FloodRemove ----

TEST_F(BoardTest, GroupOfTwoIsCountedAndLeavesItsKindInKindCopy) {
  PlaceBoard({"11", "32"});
  MarkRing();
  g.shuffleScratch[CellIndex(13, 1)] = g.shuffleScratch[CellIndex(13, 2)] = 5;
  Planes before = Take();
  g.removedCount = 0;
  FloodRemove(13, 2, 1);
  EXPECT_EQ(g.removedCount, 2);
  for (int c : {1, 2}) {
    int i = CellIndex(13, c);
    EXPECT_EQ(g.cells[i], 0);
    EXPECT_EQ(g.shownKind[i], 0);
    EXPECT_EQ(g.shuffleScratch[i], 0);
    EXPECT_EQ(g.kindCopy[i], 1);
    // Put the group back to compare everything else.
    g.cells[i] = g.shownKind[i] = 1;
    g.shuffleScratch[i] = 5;
  }
  EXPECT_EQ(Differences(before, Take()), "");
}

TEST_F(BoardTest, EnclosingGroupGoesWholeAndTheEnclosedCellStays) {
  PlaceBoard({
      "2222",
      "2R32",
      "2222",
  });
  MarkRing();
  Planes before = Take();
  g.removedCount = 0;
  FloodRemove(14, 4, 2);
  EXPECT_EQ(g.removedCount, 10);
  for (int r = 12; r <= 14; ++r) {
    for (int c = 1; c <= 4; ++c) {
      bool inside = r == 13 && (c == 2 || c == 3);
      EXPECT_EQ(Kind(r, c), inside ? before.cells[CellIndex(r, c)] : 0) << r << ", " << c;
      EXPECT_EQ(g.kindCopy[CellIndex(r, c)], before.kindCopy[CellIndex(r, c)]);
    }
  }
  EXPECT_EQ(Differences(before, Take(), true), "");
}

TEST_F(BoardTest, RouletteJewelsAndAWholeBoardOfOneKindGoLikeAnyGroup) {
  PlaceBoard({"RR1", "1R1"});
  g.removedCount = 0;
  FloodRemove(14, 2, RouletteJewel);
  EXPECT_EQ(g.removedCount, 3);
  EXPECT_EQ(Kind(14, 1), 1);
  EXPECT_EQ(Kind(13, 1), 0);

  std::vector<std::string> full(14, std::string(23, '5'));
  PlaceBoard(full);
  MarkRing();
  Planes before = Take();
  g.removedCount = 0;
  FloodRemove(7, 12, 5);
  EXPECT_EQ(g.removedCount, 322);
  for (int i = 0; i < kBoardCells; ++i) ASSERT_EQ(g.cells[i], 0) << Where(i);
  EXPECT_EQ(Differences(before, Take(), true), "");
}

TEST_F(BoardTest, RemovalOnAnEmptyOrOtherKindCellChangesNothing) {
  PlaceBoard({"1.", "12"});
  Planes before = Take();
  g.removedCount = 0;
  FloodRemove(13, 2, 1);  // empty
  FloodRemove(14, 2, 1);  // holds kind 2
  FloodRemove(14, 1, 2);  // holds kind 1
  EXPECT_EQ(g.removedCount, 0);
  EXPECT_EQ(Differences(before, Take()), "");
}

// ---- ApplyGravity ----

TEST_F(BoardTest, FallingPacksAColumnAndGivesEachMovedJewelItsOldRowAsOrigin) {
  struct Case {
    const char* name;
    std::vector<int> rows;  // occupied rows of column 3, kinds 1, 2, 3, ... from the top
    std::vector<int> expectedRows;
    std::vector<float> expectedDrawY;  // of the destination cells, same order
  };
  const Case cases[] = {
      {"rows 14, 10, 7", {7, 10, 14}, {12, 13, 14}, {224, 320, 459.25f}},
      {"rows 5 to 8 over six empty rows", {5, 6, 7, 8}, {11, 12, 13, 14}, {160, 192, 224, 256}},
      {"a full column", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {}},
      {"a jewel at row 1", {1}, {14}, {32}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    PlaceBoard({});
    MarkRing();
    for (std::size_t j = 0; j < t.rows.size(); ++j) {
      int i = CellIndex(t.rows[j], 3);
      g.cells[i] = g.kindCopy[i] = g.shownKind[i] = static_cast<CellKind>(1 + j % 5);
    }
    // Glides in progress: a jewel that does not fall keeps its own.
    g.drawY[CellIndex(14, 3)] = 459.25f;
    for (int r = 1; r <= 14; ++r) g.drawX[CellIndex(r, 3)] = 70.0f + r;
    Planes before = Take();

    ApplyGravity();

    for (std::size_t j = 0; j < t.rows.size(); ++j) {
      int to = t.expectedRows[j];
      EXPECT_EQ(Kind(to, 3), 1 + static_cast<int>(j % 5)) << "row " << to;
      EXPECT_EQ(g.kindCopy[CellIndex(to, 3)], Kind(to, 3));
      EXPECT_EQ(g.shownKind[CellIndex(to, 3)], Kind(to, 3));
      if (!t.expectedDrawY.empty()) {
        EXPECT_EQ(DrawY(to, 3), t.expectedDrawY[j]) << "row " << to;
      }
    }
    int occupied = 0;
    for (int r = 1; r <= 14; ++r) {
      occupied += Kind(r, 3) != 0;
      EXPECT_EQ(DrawX(r, 3), 70.0f + r) << "drawX of row " << r << " untouched";
      if (Kind(r, 3) == 0) {
        EXPECT_EQ(g.kindCopy[CellIndex(r, 3)], 0);
        EXPECT_EQ(g.shownKind[CellIndex(r, 3)], 0);
        // A vacated cell keeps its drawn position.
        EXPECT_EQ(DrawY(r, 3), before.drawY[CellIndex(r, 3)]);
      }
    }
    EXPECT_EQ(occupied, static_cast<int>(t.rows.size()));
    if (t.expectedDrawY.empty()) {
      EXPECT_EQ(Differences(before, Take()), "") << "a full column does not move";
    }
    EXPECT_EQ(Differences(before, Take(), true), "");
  }
}

TEST_F(BoardTest, FallingOverwritesTheKindARemovalLeftInKindCopy) {
  PlaceBoard({"3", "1", "1"});
  g.removedCount = 0;
  FloodRemove(14, 1, 1);
  ASSERT_EQ(g.kindCopy[CellIndex(14, 1)], 1);
  ApplyGravity();
  EXPECT_EQ(Kind(14, 1), 3);
  EXPECT_EQ(g.kindCopy[CellIndex(14, 1)], 3);
  EXPECT_EQ(g.kindCopy[CellIndex(12, 1)], 0);
  // Row 13 was emptied and never refilled: it still remembers the removed kind.
  EXPECT_EQ(g.kindCopy[CellIndex(13, 1)], 1);
}

// ---- CloseEmptyColumns ----

TEST_F(BoardTest, ClosingShiftsOccupiedColumnsLeftWithTheirOldColumnAsOrigin) {
  PlaceBoard({
      ".1.4",
      ".2.5",
      ".3.R",
  });
  MarkRing();
  g.drawY[CellIndex(13, 1)] = 401.5f;  // a destination's drawY is kept
  Planes before = Take();
  CloseEmptyColumns();

  const char* column1 = "123";
  const char* column2 = "45R";
  for (int r = 12; r <= 14; ++r) {
    EXPECT_EQ(Kind(r, 1), column1[r - 12] - '0');
    EXPECT_EQ(Kind(r, 2), column2[r - 12] == 'R' ? RouletteJewel : column2[r - 12] - '0');
    EXPECT_EQ(g.kindCopy[CellIndex(r, 2)], Kind(r, 2));
    EXPECT_EQ(g.shownKind[CellIndex(r, 2)], Kind(r, 2));
    EXPECT_EQ(DrawX(r, 1), 64.0f);
    EXPECT_EQ(DrawX(r, 2), 128.0f);
    EXPECT_EQ(DrawY(r, 1), before.drawY[CellIndex(r, 1)]);
    EXPECT_EQ(DrawY(r, 2), before.drawY[CellIndex(r, 2)]);
    for (int c : {3, 4}) {
      EXPECT_EQ(Kind(r, c), 0);
      EXPECT_EQ(g.kindCopy[CellIndex(r, c)], 0);
      EXPECT_EQ(g.shownKind[CellIndex(r, c)], 0);
      EXPECT_EQ(DrawX(r, c), before.drawX[CellIndex(r, c)]) << "a source keeps its drawn position";
    }
  }
  EXPECT_EQ(Differences(before, Take(), true), "");
}

TEST_F(BoardTest, ClosingMovesAFullColumnWholeAndFromColumn23) {
  std::vector<std::string> picture(14, std::string(22, '.') + "2");
  picture[0][22] = '4';
  PlaceBoard(picture);
  MarkRing();
  CloseEmptyColumns();
  for (int r = 1; r <= 14; ++r) {
    EXPECT_EQ(Kind(r, 1), r == 1 ? 4 : 2) << "row " << r;
    EXPECT_EQ(DrawX(r, 1), 32.0f * 23);
    EXPECT_EQ(Kind(r, 23), 0);
  }
}

TEST_F(BoardTest, NothingToDoChangesNothing) {
  const std::vector<std::vector<std::string>> boards = {
      {},                                  // an empty board
      {"12", "21", "12"},                  // packed, no empty column
      {"1...", "2..."},                    // empty columns only to the right
  };
  for (const auto& picture : boards) {
    PlaceBoard(picture);
    MarkRing();
    g.drawX[CellIndex(14, 1)] = 50.0f;
    g.drawY[CellIndex(13, 1)] = 300.0f;
    Planes before = Take();
    ApplyGravity();
    CloseEmptyColumns();
    EXPECT_EQ(Differences(before, Take()), "");
  }
}

TEST_F(BoardTest, AJewelThatFallsAndShiftsGlidesOnlySideways) {
  // Column 1 empty; the jewel at (12, 2) falls to row 14 and then moves to column 1.
  PlaceBoard({
      ".2",
      "..",
      "..",
  });
  ApplyGravity();
  EXPECT_EQ(DrawY(14, 2), 384.0f);
  CloseEmptyColumns();
  EXPECT_EQ(Kind(14, 1), 2);
  EXPECT_EQ(DrawX(14, 1), 64.0f);
  EXPECT_EQ(DrawY(14, 1), 448.0f) << "shown in its new row at once";
  EXPECT_EQ(Kind(14, 2), 0);
  EXPECT_EQ(DrawY(14, 2), 384.0f) << "the vacated intermediate cell keeps gravity's origin";
}

// ---- Property run ----

// A jewel of the expected board: its kind and the cell it stood in before the move.
struct Jewel {
  int kind, row, column;
};

// The board expected after a click: occupied columns from the left, each bottom to top.
struct ExpectedBoard {
  Jewel jewels[23][14];
  int height[23];
  int columns;
};

// The group found by a breadth-first walk, then every column packed, then empty columns dropped.
// Fixed arrays throughout: the run makes thousands of moves and must stay quick under the sanitizers.
void ExpectAfterMove(int row, int column, ExpectedBoard* out) {
  int kinds[kBoardRows][kBoardColumns];
  for (int r = 0; r < kBoardRows; ++r)
    for (int c = 0; c < kBoardColumns; ++c) kinds[r][c] = g.cells[CellIndex(r, c)];
  const int kind = kinds[row][column];
  int open[kBoardCells][2];
  int openCount = 0;
  kinds[row][column] = 0;
  open[openCount][0] = row;
  open[openCount++][1] = column;
  while (openCount > 0) {
    --openCount;
    const int r = open[openCount][0], c = open[openCount][1];
    const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
    for (int k = 0; k < 4; ++k) {
      const int nr = r + dr[k], nc = c + dc[k];
      if (nr < 1 || nr > 14 || nc < 1 || nc > 23 || kinds[nr][nc] != kind) continue;
      kinds[nr][nc] = 0;
      open[openCount][0] = nr;
      open[openCount++][1] = nc;
    }
  }
  out->columns = 0;
  for (int c = 1; c <= 23; ++c) {
    int h = 0;
    for (int r = 14; r >= 1; --r)
      if (kinds[r][c] != 0) out->jewels[out->columns][h++] = {kinds[r][c], r, c};
    if (h > 0) out->height[out->columns++] = h;
  }
}

bool HasPartner(int r, int c) {
  int k = Kind(r, c);
  return k != 0 && (Kind(r - 1, c) == k || Kind(r + 1, c) == k || Kind(r, c - 1) == k || Kind(r, c + 1) == k);
}

// What is wrong with the board after a move, or "" when it matches the expectation: the kinds,
// packing toward row 14 and to the left, the kind planes, and the glide origins.
std::string MoveFaults(const ExpectedBoard& want, const Planes& before, const Planes& fallen) {
  for (int c = 1; c <= 23; ++c) {
    const int height = c - 1 < want.columns ? want.height[c - 1] : 0;
    for (int r = 14; r >= 1; --r) {
      const int i = CellIndex(r, c);
      const int j = 14 - r;
      if (j >= height) {
        if (g.cells[i] != 0 || g.shownKind[i] != 0) return Where(i) + ": not packed toward row 14 and to the left";
        continue;
      }
      const Jewel& jewel = want.jewels[c - 1][j];
      if (g.cells[i] != jewel.kind) return Where(i) + ": wrong jewel";
      if (g.kindCopy[i] != g.cells[i] || g.shownKind[i] != g.cells[i]) return Where(i) + ": kind planes differ";
      if (g.shuffleScratch[i] != 0) return Where(i) + ": scratch written";
      // Glide origins on the moving axis alone: a shifted jewel glides from its old column at the
      // height its new cell had; one that only fell glides from its old row.
      if (jewel.column != c) {
        if (g.drawX[i] != 32.0f * jewel.column || g.drawY[i] != fallen.drawY[i]) return Where(i) + ": sideways origin";
      } else if (g.drawX[i] != before.drawX[i] || g.drawY[i] != (jewel.row != r ? 32.0f * jewel.row : before.drawY[i])) {
        return Where(i) + ": falling origin";
      }
    }
  }
  return "";
}

TEST_F(BoardTest, RandomBoardsPlayedWithRandomClicksKeepEveryInvariant) {
  std::mt19937 clicks(2026);
  int moves = 0;
  static ExpectedBoard expected;
  static Planes before, fallen;
  for (int board = 0; board < 140; ++board) {
    int stage = board % 7;
    rec::SeedRandom(1000 + board);
    GenerateStage(stage);
    MarkRing();
    const Planes generated = Take();
    std::uint8_t present[6];
    std::memcpy(present, g.kindPresent, sizeof present);
    for (;;) {
      int choices[kBoardCells];
      int choiceCount = 0;
      for (int r = 1; r <= 14; ++r)
        for (int c = 1; c <= 23; ++c)
          if (HasPartner(r, c)) choices[choiceCount++] = CellIndex(r, c);
      if (choiceCount == 0) break;
      const int at = choices[std::uniform_int_distribution<int>(0, choiceCount - 1)(clicks)];
      const int row = at / kBoardColumns, column = at % kBoardColumns;
      const int kind = g.cells[at];
      auto move = [&] { return "board " + std::to_string(board) + ", move at " + Where(at); };

      ExpectAfterMove(row, column, &expected);
      int countBefore[7] = {};
      for (int i = 0; i < kBoardCells; ++i) ++countBefore[g.cells[i]];
      before = Take();

      g.removedCount = 0;
      FloodRemove(row, column, kind);
      ASSERT_GE(g.removedCount, 2) << move();
      ASSERT_EQ(g.kindCopy[at], kind) << move() << ": the caller reads the group's kind here";
      ApplyGravity();
      fallen = Take();
      CloseEmptyColumns();
      ++moves;

      int countAfter[7] = {};
      for (int i = 0; i < kBoardCells; ++i) ++countAfter[g.cells[i]];
      for (int k = 1; k <= 6; ++k) {
        if (countAfter[k] != countBefore[k] - (k == kind ? g.removedCount : 0))
          FAIL() << move() << ": count of kind " << k << " went from " << countBefore[k] << " to " << countAfter[k]
                 << " with " << g.removedCount << " removed";
      }
      const std::string faults = MoveFaults(expected, before, fallen);
      if (!faults.empty()) FAIL() << move() << ": " << faults;
      if (std::memcmp(present, g.kindPresent, sizeof present) != 0) FAIL() << move() << ": kindPresent changed";
    }
    ASSERT_EQ(Differences(generated, Take(), true), "") << "board " << board << ": outer ring written";
  }
  EXPECT_GT(moves, 3000);
}

}  // namespace
