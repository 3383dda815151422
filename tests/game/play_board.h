// Helpers for the play tests: idle play on a hand-made board drawn as rows of characters, pointer
// positions over cells, and the board invariants that every move must keep.
#pragma once

#include <string>
#include <vector>

#include "game_state.h"
#include "recording_platform.h"

namespace play {

// Puts the game into idle play of stage `stage` with the board at rest and no button held.
inline void EnterIdlePlay(int stage = 1) {
  g.scene = Play;
  g.fade = FadeIdle;
  g.fadeAlpha = 0;
  g.stage = stage;
  g.score = 0;
  g.shownScore = 0;
  g.shuffles = 5;
  g.shuffleAnim = ShuffleIdle;
  g.boardSlide = 0;
  g.clearFlag = 0;
  g.overFlag = 0;
  g.dialogFlag = 0;
  g.rouletteState = RouletteOff;
  g.mouseLatch = 0;
  g.cursorKind = CursorArrow;
  rec::SetButtons(0);
  rec::SetPointer(-50, -50);
}

// Replaces the board by a picture whose last line is row 14 and whose first character is column 1:
// '.' empty, '1' to '5' the ordinary kinds, 'R' the roulette jewel. Every cell rests in place and the
// counters match the picture, as a generation leaves them.
inline void PlaceBoard(int width, int height, const std::vector<std::string>& picture) {
  g.stageWidth = width;
  g.stageHeight = height;
  for (int i = 0; i < kBoardCells; ++i) {
    g.cells[i] = g.kindCopy[i] = g.shownKind[i] = g.shuffleScratch[i] = 0;
  }
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      int i = CellIndex(row, column);
      g.restX[i] = g.drawX[i] = 32.0f * column;
      g.restY[i] = g.drawY[i] = 32.0f * row;
    }
  }
  int top = 15 - static_cast<int>(picture.size());
  for (std::size_t line = 0; line < picture.size(); ++line) {
    for (std::size_t at = 0; at < picture[line].size(); ++at) {
      char c = picture[line][at];
      CellKind kind = EmptyCell;
      if (c == 'R') kind = RouletteJewel;
      if (c >= '1' && c <= '5') kind = static_cast<CellKind>(c - '0');
      int i = CellIndex(top + static_cast<int>(line), 1 + static_cast<int>(at));
      g.cells[i] = g.kindCopy[i] = g.shownKind[i] = kind;
    }
  }
  for (int k = 0; k < 7; ++k) g.kindCount[k] = 0;
  for (int i = 0; i < kBoardCells; ++i)
    if (g.cells[i] != 0) ++g.kindCount[g.cells[i]];
  g.jewelTotal = g.kindCount[1] + g.kindCount[2] + g.kindCount[3] + g.kindCount[4] + g.kindCount[5];
}

inline int Cell(int row, int column) { return g.cells[CellIndex(row, column)]; }

// The middle of a cell's click area with the board at rest.
inline int PointerX(int column) { return 32 * column + 16; }
inline int PointerY(int row) { return 32 * (row + 1) + 16; }

inline int CountOnBoard(int kind) {
  int n = 0;
  for (int i = 0; i < kBoardCells; ++i)
    if (g.cells[i] == kind) ++n;
  return n;
}

// Every broken invariant of the board, one line each; empty when the board is sound.
inline std::string BoardFaults() {
  std::string faults;
  auto fault = [&](const std::string& what, int row, int column) {
    faults += what + " at (" + std::to_string(row) + ", " + std::to_string(column) + ")\n";
  };
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      int i = CellIndex(row, column);
      bool ring = row == 0 || row == 15 || column == 0 || column == 24;
      if (ring && (g.cells[i] != 0 || g.shownKind[i] != 0)) fault("jewel in the outer ring", row, column);
      if (g.shuffleScratch[i] != 0) fault("shuffle scratch not empty", row, column);
      if (g.cells[i] > RouletteJewel) fault("not a kind", row, column);
      if (g.cells[i] != 0 && (g.kindCopy[i] != g.cells[i] || g.shownKind[i] != g.cells[i]))
        fault("kind planes differ", row, column);
      if (g.cells[i] == 0 && g.shownKind[i] != 0) fault("shown kind on an empty cell", row, column);
      if (g.cells[i] != 0 && !ring && (column > g.stageWidth || row < 15 - g.stageHeight))
        fault("jewel outside the stage block", row, column);
    }
  }
  bool emptyColumnSeen = false;
  for (int column = 1; column <= 23; ++column) {
    bool bottom = g.cells[CellIndex(14, column)] != 0;
    if (bottom && emptyColumnSeen) fault("occupied column right of an empty one", 14, column);
    if (!bottom) emptyColumnSeen = true;
    for (int row = 14; row > 1; --row) {
      if (g.cells[CellIndex(row, column)] == 0 && g.cells[CellIndex(row - 1, column)] != 0)
        fault("jewel above an empty cell", row - 1, column);
    }
  }
  int total = 0;
  for (int kind = 1; kind <= RouletteJewel; ++kind) {
    if (g.kindCount[kind] != CountOnBoard(kind)) faults += "kindCount[" + std::to_string(kind) + "] is off\n";
    if (kind <= 5) total += g.kindCount[kind];
  }
  if (g.jewelTotal != total) faults += "jewelTotal is off\n";
  return faults;
}

}  // namespace play
