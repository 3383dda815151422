// The background tiles and the board's cells, each gliding toward its rest position.
#include "board_drawing.h"

#include "game_state.h"
#include "platform.h"

void DrawBackgroundTiles() {
  for (int x = 32; x < 800; x += 64) {
    for (int y = 64; y < 576; y += 64) BlitImage(x, y, g.checkImage, 1);
  }
}

void DrawBoard() {
  // Column by column from the left, each column from the top: later cells lie over earlier ones.
  for (int c = 0; c < kBoardColumns; ++c) {
    for (int r = 0; r < kBoardRows; ++r) {
      int i = CellIndex(r, c);
      float lowered = g.drawY[i] + 32.0f;
      float y = lowered + static_cast<float>(g.boardSlide);
      BlitImagePartAtFloat(g.drawX[i], y, 32 * g.shownKind[i], 0, 32, 32, g.partsImage);
      // A fifth of the remaining way, in single precision and with no snap, vertical first.
      float stepY = (g.restY[i] - g.drawY[i]) * 0.2f;
      g.drawY[i] = stepY + g.drawY[i];
      float stepX = (g.restX[i] - g.drawX[i]) * 0.2f;
      g.drawX[i] = stepX + g.drawX[i];
    }
  }
}
