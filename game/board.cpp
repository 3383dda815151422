// Stage generation, group removal, falling and column closing.
#include "board.h"

#include "game_state.h"
#include "platform.h"

namespace {

// One row of the stage table: block size, the fill's RandomUpTo argument, the draw-to-kind map
// (kinds for draws 0..M) and the number of roulette jewels.
struct StageRule {
  int width, height;
  int maxDraw;
  CellKind kindOfDraw[20];
  int rouletteJewels;
};

const StageRule kStages[7] = {
    {23, 14, 4, {1, 2, 3, 4, 5}, 0},
    {10, 10, 2, {1, 5, 5}, 0},
    {10, 10, 9, {2, 2, 2, 3, 3, 5, 5, 5, 5, 5}, 0},
    {15, 10, 9, {1, 1, 1, 1, 1, 4, 5, 5, 5, 5}, 0},
    {20, 10, 9, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3}, 2},
    {20, 10, 19, {2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 4},
    {20, 10, 19, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 5, 5, 5, 5}, 4},
};

// Moves cells, kindCopy and shownKind from one cell to another, each plane on its own; the scratch
// plane is empty outside the shuffle and stays 0 at both cells.
void MoveCell(int from, int to) {
  g.cells[to] = g.cells[from];
  g.kindCopy[to] = g.kindCopy[from];
  g.shownKind[to] = g.shownKind[from];
  g.cells[from] = 0;
  g.kindCopy[from] = 0;
  g.shownKind[from] = 0;
  g.shuffleScratch[to] = 0;
  g.shuffleScratch[from] = 0;
}

}  // namespace

void GenerateStage(int stage) {
  const StageRule& rule = kStages[stage];
  for (int i = 0; i < kBoardCells; ++i) {
    g.shownKind[i] = 0;
    g.cells[i] = 0;
    g.kindCopy[i] = 0;
    g.shuffleScratch[i] = 0;
  }
  g.stageWidth = rule.width;
  g.stageHeight = rule.height;
  const int topRow = 15 - g.stageHeight;

  // Every column draws, those beyond the stage's width included, so the draw order is fixed.
  for (int c = 1; c <= 23; ++c) {
    for (int r = topRow; r <= 14; ++r) {
      int d = RandomUpTo(rule.maxDraw);
      if (c <= g.stageWidth) g.cells[CellIndex(r, c)] = rule.kindOfDraw[d];
    }
  }

  // Roulette jewels replace ordinary ones. A pass always runs to its end (230 draws), placed or
  // not, so a given sequence of random numbers always yields the same board.
  if (rule.rouletteJewels > 0) {
    int placed = 0;
    while (placed < rule.rouletteJewels) {
      for (int c = 1; c <= 23; ++c) {
        for (int r = topRow; r <= 14; ++r) {
          int d = RandomUpTo(1000);
          int i = CellIndex(r, c);
          if (c <= g.stageWidth && d == 0 && g.cells[i] != RouletteJewel && placed < rule.rouletteJewels) {
            g.cells[i] = RouletteJewel;
            ++placed;
          }
        }
      }
    }
  }

  for (int k = 1; k <= 6; ++k) g.kindCount[k] = 0;
  for (int k = 1; k <= 5; ++k) g.kindPresent[k] = 0;
  // Columns beyond the width are empty already; their positions keep what they had.
  for (int c = 0; c <= g.stageWidth; ++c) {
    for (int r = 0; r <= 15; ++r) {
      int i = CellIndex(r, c);
      CellKind k = g.cells[i];
      g.kindCopy[i] = k;
      g.shownKind[i] = k;
      if (k >= 1 && k <= 6) g.kindCount[k] += 1;
      if (k >= 1 && k <= 5) g.kindPresent[k] = 1;
      g.restX[i] = g.drawX[i] = static_cast<float>(32 * c);
      g.restY[i] = g.drawY[i] = static_cast<float>(32 * r);
    }
  }

  int n = 0;
  for (int k = 1; k <= 5; ++k)
    if (g.kindPresent[k] == 1) ++n;
  g.presentKindCount = static_cast<float>(n);
  int j = 0;
  for (int k = 1; k <= 5; ++k) {
    if (g.kindPresent[k] != 1) continue;
    g.slotX[k] = static_cast<float>(400 - 16 * n + 32 * j);
    ++j;
  }
  g.markerAmplitude = g.presentKindCount * 32.0f * 0.5f;
  g.markerPhase = 0.0f;

  g.jewelTotal = g.kindCount[1] + g.kindCount[2] + g.kindCount[3] + g.kindCount[4] + g.kindCount[5];
}

void FloodRemove(int row, int col, int kind) {
  if (row < 0 || row > 15 || col < 0 || col > 24) return;
  int i = CellIndex(row, col);
  if (g.cells[i] == 0 || g.cells[i] != kind) return;
  // Cleared before the neighbours are visited, so the walk ends and counts each cell once.
  g.cells[i] = 0;
  g.shuffleScratch[i] = 0;
  g.shownKind[i] = 0;
  FloodRemove(row - 1, col, kind);
  FloodRemove(row + 1, col, kind);
  FloodRemove(row, col - 1, kind);
  FloodRemove(row, col + 1, kind);
  g.removedCount += 1;
}

void ApplyGravity() {
  for (int c = 1; c <= 23; ++c) {
    for (int r = 14; r >= 1; --r) {
      if (g.cells[CellIndex(r, c)] != 0) continue;
      int s = r - 1;
      while (s >= 1 && g.cells[CellIndex(s, c)] == 0) --s;
      if (s < 1) continue;
      MoveCell(CellIndex(s, c), CellIndex(r, c));
      g.drawY[CellIndex(r, c)] = static_cast<float>(32 * s);
    }
  }
}

void CloseEmptyColumns() {
  for (int d = 1; d <= 22; ++d) {
    if (g.cells[CellIndex(14, d)] != 0) continue;
    int s = d + 1;
    while (s <= 23 && g.cells[CellIndex(14, s)] == 0) ++s;
    if (s > 23) continue;
    for (int r = 14; r >= 1 && g.cells[CellIndex(r, s)] != 0; --r) {
      MoveCell(CellIndex(r, s), CellIndex(r, d));
      g.drawX[CellIndex(r, d)] = static_cast<float>(32 * s);
    }
  }
}
