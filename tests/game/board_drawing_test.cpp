// Board drawing: the tile grid, the 400 cells in column order at their drawn positions, the
// single-precision glide, and the board behind the title screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board.h"
#include "board_drawing.h"
#include "game_fixture.h"

namespace {

// Runs the game's drawing code over the recording platform and checks both the recorded blits and
// the positions left in the game state. The direct tests start from a resting empty board and
// disturb only what they measure; the later ones go through start-up and whole frames. Blits carry
// no cell number, so a cell is recognised purely by its place in the drawing order, which holds
// only while each board pass draws all 400 cells. Recorded calls pile up, so a test that draws
// repeatedly clears them before the pass it wants to look at.
class BoardDrawingTest : public GameTest {
 protected:
  // Every cell empty and at rest, the board not slid.
  void RestingEmptyBoard() {
    g.partsImage = 11;
    g.checkImage = 12;
    g.boardSlide = 0;
    for (int i = 0; i < kBoardCells; ++i) {
      g.cells[i] = g.kindCopy[i] = g.shownKind[i] = 0;
      // Cells are stored row by row though they are drawn column by column: index 352 is row 14,
      // column 2, at rest at x 64, y 448.
      g.restX[i] = g.drawX[i] = 32.0f * (i % kBoardColumns);
      g.restY[i] = g.drawY[i] = 32.0f * (i / kBoardColumns);
    }
  }

  // The positions at which a cell was drawn since the last ClearCalls, in order: a cell's draw
  // is the (column * 16 + row)-th of every run of 400.
  static std::vector<rec::Call> DrawsOfCell(int row, int column) {
    // Row 14 of column 2 is draw 2 * 16 + 14 = 46, and 446 if the board was drawn a second time.
    // The result is empty if the board was not drawn.
    std::vector<rec::Call> all = Named("BlitImagePartAtFloat"), out;
    for (std::size_t n = static_cast<std::size_t>(column * kBoardRows + row); n < all.size(); n += kBoardCells)
      out.push_back(all[n]);
    return out;
  }
};

TEST_F(BoardDrawingTest, TilesCoverTheBoardWindowColumnByColumn) {
  g.checkImage = 12;
  DrawBackgroundTiles();
  auto tiles = Named("BlitImage");
  // Twelve columns of eight tiles; the equal total below shows that nothing else was called.
  ASSERT_EQ(tiles.size(), 96u);
  ASSERT_EQ(rec::Calls().size(), 96u);
  int n = 0;
  for (int x = 32; x <= 736; x += 64) {
    for (int y = 64; y <= 512; y += 64, ++n) {
      EXPECT_EQ(tiles[n].iarg(0), x) << "tile " << n;
      EXPECT_EQ(tiles[n].iarg(1), y) << "tile " << n;
      EXPECT_EQ(tiles[n].iarg(2), 12);
      EXPECT_EQ(tiles[n].iarg(3), 1);
    }
  }
}

TEST_F(BoardDrawingTest, EveryCellIsDrawnColumnByColumnFromTheTopWithItsSprite) {
  for (int slide : {0, -800, -140}) {
    SCOPED_TRACE("boardSlide " + std::to_string(slide));
    RestingEmptyBoard();
    g.boardSlide = slide;
    // Only rows 1 to 14 of columns 1 to 23 get a kind, the border stays 0. Neighbours differ by 1
    // along a row and by 3 down a column, so a swapped order shows: row 2, column 5 gives 11 % 7 =
    // 4, cut from x 128 of the picture.
    for (int c = 1; c <= 23; ++c)
      for (int r = 1; r <= 14; ++r) g.shownKind[CellIndex(r, c)] = static_cast<CellKind>((r * 3 + c) % 7);
    rec::ClearCalls();
    DrawBoard();
    auto draws = Named("BlitImagePartAtFloat");
    ASSERT_EQ(draws.size(), 400u);
    ASSERT_EQ(rec::Calls().size(), 400u) << "no blend mode or other call";
    int n = 0;
    for (int c = 0; c < kBoardColumns; ++c) {
      for (int r = 0; r < kBoardRows; ++r, ++n) {
        const rec::Call& d = draws[n];
        EXPECT_EQ(d.arg(0), 32.0 * c) << r << ", " << c;
        // The slide and a fixed 32 pixels shift only y: row 14 at slide -140 is drawn at 448 + 32
        // - 140 = 340.
        EXPECT_EQ(d.arg(1), 32.0 * r + 32 + slide) << r << ", " << c;
        EXPECT_EQ(d.iarg(2), 32 * g.shownKind[CellIndex(r, c)]) << r << ", " << c;
        EXPECT_EQ(d.iarg(3), 0);
        EXPECT_EQ(d.iarg(4), 32);
        EXPECT_EQ(d.iarg(5), 32);
        EXPECT_EQ(d.iarg(6), 11);
      }
    }
    // At rest the glide adds nothing.
    for (int i = 0; i < kBoardCells; ++i) {
      ASSERT_EQ(g.drawX[i], g.restX[i]);
      ASSERT_EQ(g.drawY[i], g.restY[i]);
    }
  }
}

TEST_F(BoardDrawingTest, AFallOfOneRowIsDrawnInPlaceThenGlidesAFifthAtATime) {
  RestingEmptyBoard();
  g.shownKind[CellIndex(14, 2)] = 3;
  g.drawY[CellIndex(14, 2)] = 416.0f;  // fell from row 13
  std::vector<double> drawnY;
  for (int step = 0; step < 4; ++step) {
    // Without this, the first draw found for the cell would stay that of step 0.
    rec::ClearCalls();
    DrawBoard();
    drawnY.push_back(DrawsOfCell(14, 2).at(0).arg(1));
  }
  // Each pass draws first and moves afterwards, so the first shows the old place, 416 + 32. Then a
  // fifth of what remains is added: 6.4 of 32, 5.12 of 25.6, 4.096 of 20.48.
  EXPECT_EQ(drawnY[0], 448.0);
  EXPECT_NEAR(drawnY[1] - 448.0, 6.4, 1e-4);
  EXPECT_NEAR(drawnY[2] - 448.0, 11.52, 1e-4);
  EXPECT_NEAR(drawnY[3] - 448.0, 15.616, 1e-4);
  EXPECT_EQ(DrawsOfCell(14, 2).at(0).arg(0), 64.0) << "no sideways move";
}

TEST_F(BoardDrawingTest, GlideStepsAreSinglePrecisionAndNeverSnap) {
  struct Case {
    const char* name;
    bool vertical;
    float start;
    float rest;
    int stepsToHalfPixel;
  };
  // All three cases use row 14, column 1, whose rest position is x 32, y 448. The distance shrinks
  // by 0.8 a step: 32 pixels are still about 0.58 after 18 steps and 0.46 after 19.
  const Case cases[] = {
      {"one row down", true, 416.0f, 448.0f, 19},
      {"thirteen columns left", false, 32.0f * 14, 32.0f * 1, 31},
      {"thirteen rows down", true, 32.0f * 1, 32.0f * 14, 31},  // here double precision would differ
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    RestingEmptyBoard();
    int i = CellIndex(14, 1);
    (t.vertical ? g.drawY : g.drawX)[i] = t.start;
    float expected = t.start;
    int steps = 0;
    // The limit ends the loop if the glide never gets within half a pixel; the step count below
    // then fails.
    while (steps < 60) {
      DrawBoard();
      ++steps;
      // Each intermediate is stored as a float, so it is rounded to single precision before the
      // next operation. The comparison is exact, so a change in the order or precision of the
      // glide's arithmetic can fail here.
      float remaining = t.rest - expected;
      float step = remaining * 0.2f;
      expected = step + expected;
      ASSERT_EQ((t.vertical ? g.drawY : g.drawX)[i], expected) << "step " << steps;
      // Checked on both sides, as the leftward case comes to rest from above and the others from
      // below.
      float left = expected - t.rest;
      if (left < 0.5f && left > -0.5f) break;
    }
    EXPECT_EQ(steps, t.stepsToHalfPixel);
    EXPECT_NE((t.vertical ? g.drawY : g.drawX)[i], t.rest) << "no snap to rest";
    EXPECT_EQ((t.vertical ? g.drawX : g.drawY)[i], (t.vertical ? g.restX : g.restY)[i]) << "the other axis stays";
  }
}

TEST_F(BoardDrawingTest, ColumnTwentyFourAndEmptyCellsAreDrawnToo) {
  StartUp();
  // The title board leaves column 24 without positions.
  Frame();
  auto column24 = DrawsOfCell(7, 24);
  ASSERT_EQ(column24.size(), 1u);
  // Position 0, 0 plus the fixed 32 in y, where a placed cell of row 7, column 24 would be at 768,
  // 256.
  EXPECT_EQ(column24[0].arg(0), 0.0);
  EXPECT_EQ(column24[0].arg(1), 32.0);
  EXPECT_EQ(column24[0].iarg(2), 0);

  // A board without jewels still draws all 400 cells with sprite 0.
  for (int i = 0; i < kBoardCells; ++i) g.cells[i] = g.kindCopy[i] = g.shownKind[i] = 0;
  rec::ClearCalls();
  DrawBoard();
  auto draws = Named("BlitImagePartAtFloat");
  ASSERT_EQ(draws.size(), 400u);
  for (const rec::Call& d : draws) ASSERT_EQ(d.iarg(2), 0);
}

TEST_F(BoardDrawingTest, TitleFrameDrawsTilesThenTheTitleBoardThenTheScreenOverIt) {
  StartUp();
  Frame();
  const auto& calls = rec::Calls();
  int tiles = 0, cells = 0;
  std::size_t firstCell = 0, lastCell = 0, lastTile = 0, titlePicture = 0;
  for (std::size_t n = 0; n < calls.size(); ++n) {
    std::string op = calls[n].op;
    if (op == "BlitImage" && calls[n].iarg(2) == g.checkImage) {
      ++tiles;
      lastTile = n;
    }
    if (op == "BlitImagePartAtFloat") {
      if (cells++ == 0) firstCell = n;
      lastCell = n;
      // The counter has already moved on, hence the minus one: the 47th draw is number 46, row 14
      // of column 2.
      int i = CellIndex(static_cast<int>(cells - 1) % kBoardRows, static_cast<int>(cells - 1) / kBoardRows);
      EXPECT_EQ(calls[n].iarg(2), 32 * g.shownKind[i]);
      EXPECT_EQ(calls[n].iarg(6), g.partsImage);
    }
    // Keeps the last such blit; if there is none it stays 0 and the order check below fails.
    if (op == "BlitImage" && calls[n].iarg(2) == g.titleImage) titlePicture = n;
  }
  EXPECT_EQ(tiles, 96);
  EXPECT_EQ(cells, 400);
  EXPECT_LT(lastTile, firstCell);
  EXPECT_LT(lastCell, titlePicture);
  // The title board's jewels are what is shown.
  int jewels = 0;
  for (int i = 0; i < kBoardCells; ++i) jewels += g.shownKind[i] >= 1 && g.shownKind[i] <= 5;
  // Equal to 23 columns of 14 rows.
  EXPECT_EQ(jewels, 322);
}

TEST_F(BoardDrawingTest, AFrameThatRunsTheBoardStepsTwiceGlidesTwice) {
  StartUpToIdleTitle();
  int i = CellIndex(14, 1);
  g.drawY[i] = 416.0f;
  // A click on "ゲームスタート" switches to a scene tested later in the same frame.
  rec::SetPointer(400, 270);
  rec::SetButtons(kMouseLeft);
  ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(g.scene, TitleToPlay);
  // Two full passes of 400 cells in one frame, and likewise twice 96 tiles.
  EXPECT_EQ(Named("BlitImagePartAtFloat").size(), 800u);
  int tiles = 0;
  for (const rec::Call& c : Named("BlitImage")) tiles += c.iarg(2) == g.checkImage;
  EXPECT_EQ(tiles, 192);
  auto drawn = DrawsOfCell(14, 1);
  ASSERT_EQ(drawn.size(), 2u);
  // The second pass already shows the first one's step, 448 + 6.4. The stored position is ahead of
  // the last draw, as it has taken both steps: 6.4 + 5.12 = 11.52.
  EXPECT_EQ(drawn[0].arg(1), 448.0);
  EXPECT_NEAR(drawn[1].arg(1), 454.4, 1e-4);
  EXPECT_NEAR(g.drawY[i], 416.0 + 11.52, 1e-4);
}

}  // namespace
