// The play rules: the three pointer zones, scoring, the shuffle and its slide, the game-over rules
// and the stage clear, each run through UpdatePlay on a hand-made board.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "play_board.h"
#include "play_rules.h"

namespace {

using play::Cell;
using play::PlaceBoard;
using play::PointerX;
using play::PointerY;

// Each test starts from idle play of stage 1 and, except for the stage start test, which goes
// through Frame, calls UpdatePlay directly, so one call is exactly one rule step. Tests lay out
// their own board, because the setup does not place one.
class PlayRulesTest : public GameTest {
 protected:
  // Order matters: the start-up reaches the title screen, EnterIdlePlay then overrides the scene
  // and flags, and ClearCalls comes last so that sounds started on the way do not count in a test.
  void SetUp() override {
    GameTest::SetUp();
    StartUpToIdleTitle();
    play::EnterIdlePlay();
    rec::ClearCalls();
  }

  // One rule step with the pointer at (x, y) and the given buttons held.
  static void StepAt(int x, int y, int buttons) {
    // The pointer and buttons stay set after the step, so a later bare UpdatePlay still sees the
    // button held. Tests rely on the latch to keep that from being a second click.
    rec::SetPointer(x, y);
    rec::SetButtons(buttons);
    UpdatePlay();
  }

  // Collects the first argument of each StartSound since the last ClearCalls, in call order.
  // Comparing the result with a one-element vector therefore checks both which sound was started
  // and that no other was.
  static std::vector<int> StartedSounds() {
    std::vector<int> sounds;
    for (const rec::Call& c : rec::CallsNamed("StartSound")) sounds.push_back(c.iarg(0));
    return sounds;
  }
};

// A full 23 x 14 board without a pair, except kind 3 at (1, 1)-(1, 2) and kind 4 at (14, 22)-(14, 23).
void PlaceCheckerBoardWithTwoPairs() {
  // An even row + column gives '1' and an odd one '2', so cells that share a side always differ:
  // (1, 1) has the sum 2 and gets '1', (1, 2) has the sum 3 and gets '2'.
  std::vector<std::string> rows;
  for (int row = 1; row <= 14; ++row) {
    std::string line;
    for (int column = 1; column <= 23; ++column) line += static_cast<char>('1' + (row + column) % 2);
    rows.push_back(line);
  }
  // String indexes start at 0, so rows[0][0] is cell (1, 1) and rows[13][21] is cell (14, 22). The
  // kinds 3 and 4 occur nowhere else, which lets tests detect a removal by counting kind 3, and
  // the pairs lie in opposite corners, where the zone's edges can be probed.
  rows[0][0] = rows[0][1] = '3';
  rows[13][21] = rows[13][22] = '4';
  PlaceBoard(23, 14, rows);
}

// The zone spans x 32 to 767 (23 columns of 32) and y 64 to 511 (14 rows of 32). Four of the
// misses lie a single pixel outside one edge. A pair scores its factor times (2 - 1) squared,
// hence 60 for kind 3 and 200 for kind 4.
TEST_F(PlayRulesTest, BoardZoneTakesTheInnerAreaInclusiveAndNothingAround) {
  struct Case {
    int x, y;
    int points;  // 0: outside the zone
  } cases[] = {
      {32, 64, 60},    // cell (1, 1): the kind-3 pair
      {767, 511, 200}, // cell (14, 23): the kind-4 pair
      {31, 64, 0},   {32, 63, 0},   {768, 511, 0}, {767, 512, 0},
      {-1, -1, 0},   {100, -20, 0}, {800, 300, 0}, {300, 600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pointer " << c.x << ", " << c.y);
    PlaceCheckerBoardWithTwoPairs();
    g.score = 0;
    // The latch must be cleared by hand: a hit leaves it at 1, and a pointer outside the zones
    // does not refresh it, so the next case would otherwise look like a button still held.
    g.mouseLatch = 0;
    g.cursorKind = CursorArrow;
    rec::ClearCalls();
    StepAt(c.x, c.y, kMouseLeft);
    if (c.points > 0) {
      EXPECT_EQ(g.cursorKind, CursorHand);
      EXPECT_EQ(g.mouseLatch, 1);
      EXPECT_EQ(g.removedCount, 2);
      EXPECT_EQ(g.score, c.points);
      EXPECT_EQ(StartedSounds(), std::vector<int>{g.getSound});
    } else {
      EXPECT_EQ(g.cursorKind, CursorArrow);
      EXPECT_EQ(g.mouseLatch, 0) << "an inactive zone leaves the latch alone";
      EXPECT_EQ(g.score, 0);
      EXPECT_EQ(play::CountOnBoard(3), 2);
      EXPECT_TRUE(StartedSounds().empty());
    }
  }
}

// Both zones take y 528 to 572 inclusive; Back takes x 32 to 383 and Shuffle x 416 to 767. The gap
// between them, 384 to 415, belongs to neither.
TEST_F(PlayRulesTest, ButtonZonesReachRow572WhileTheirXRangesMatchTheBoxes) {
  enum { None, Back, Shuffle };
  struct Case {
    int x, y, zone;
  } cases[] = {
      {32, 528, Back},     {383, 572, Back},     {31, 540, None},  {384, 540, None},
      {200, 527, None},    {200, 573, None},     {416, 528, Shuffle}, {767, 572, Shuffle},
      {415, 540, None},    {768, 540, None},     {600, 527, None}, {600, 573, None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pointer " << c.x << ", " << c.y);
    PlaceCheckerBoardWithTwoPairs();
    // Needed in every round, because a Back click leaves the dialog open and a Shuffle click
    // leaves the board sliding with one shuffle fewer; either would change what the next click
    // does.
    play::EnterIdlePlay();
    rec::ClearCalls();
    StepAt(c.x, c.y, kMouseLeft);
    EXPECT_EQ(g.cursorKind, c.zone == None ? CursorArrow : CursorHand);
    EXPECT_EQ(g.mouseLatch, c.zone == None ? 0 : 1);
    EXPECT_EQ(g.dialogFlag, c.zone == Back ? 1 : 0);
    EXPECT_EQ(g.shuffleAnim, c.zone == Shuffle ? ShuffleSlideOut : ShuffleIdle);
    EXPECT_EQ(g.shuffles, c.zone == Shuffle ? 4 : 5);
    EXPECT_EQ(g.boardSlide, c.zone == Shuffle ? -20 : 0) << "the first slide step comes in the click's call";
    if (c.zone == None) {
      EXPECT_TRUE(StartedSounds().empty());
    } else {
      EXPECT_EQ(StartedSounds(), std::vector<int>{g.clickSound});
    }
  }
}

// The latch stores the whole set of held buttons: left alone gives 1, left with right gives 3. A
// click needs the left button alone, yet the zone still shows the hand and records the press. One
// pointer is tried in each zone.
TEST_F(PlayRulesTest, LeftButtonWithAnotherButtonIsNoClickButStillSetsTheLatch) {
  const int pointers[][2] = {{PointerX(1), PointerY(1)}, {100, 550}, {600, 550}};
  for (const auto& p : pointers) {
    SCOPED_TRACE(testing::Message() << "pointer " << p[0] << ", " << p[1]);
    PlaceCheckerBoardWithTwoPairs();
    play::EnterIdlePlay();
    rec::ClearCalls();
    StepAt(p[0], p[1], kMouseLeft | kMouseRight);
    EXPECT_EQ(g.cursorKind, CursorHand);
    EXPECT_EQ(g.mouseLatch, 3);
    EXPECT_EQ(play::CountOnBoard(3), 2);
    EXPECT_EQ(g.dialogFlag, 0);
    EXPECT_EQ(g.shuffleAnim, ShuffleIdle);
    EXPECT_TRUE(StartedSounds().empty());
  }
}

// Removing column 1 closes the board to the left, so kind 2 moves to column 1 and the second
// kind-1 pair from column 3 to column 2. That pair goes only after a step with the button up
// inside a zone has reset the latch to 0.
TEST_F(PlayRulesTest, HeldButtonClicksOnceAndAPressCarriedOntoTheBoardClicks) {
  // Two pairs of kind 1 in columns 1 and 3, kept apart by kind 2.
  PlaceBoard(10, 10, {"121", "121"});
  StepAt(PointerX(1), PointerY(14), kMouseLeft);
  EXPECT_EQ(play::CountOnBoard(1), 2);
  // Still held, moved onto the other pair (now in column 2 after the closing): nothing.
  ASSERT_EQ(Cell(14, 2), 1);
  StepAt(PointerX(2), PointerY(14), kMouseLeft);
  EXPECT_EQ(play::CountOnBoard(1), 2);
  // Released over the board, pressed again: it goes.
  StepAt(PointerX(2), PointerY(14), 0);
  EXPECT_EQ(g.mouseLatch, 0);
  StepAt(PointerX(2), PointerY(14), kMouseLeft);
  EXPECT_EQ(play::CountOnBoard(1), 0);

  // Pressed over empty space (no zone refreshes the latch), then carried onto a pair.
  PlaceBoard(10, 10, {"33"});
  // The previous click left the latch at 1, and (5, 5) lies in no zone and could not reset it.
  // This step with the button up over the board brings it to 0 first, so the carried press counts
  // as new.
  StepAt(PointerX(1), PointerY(14), 0);
  StepAt(5, 5, kMouseLeft);
  EXPECT_EQ(g.mouseLatch, 0);
  StepAt(PointerX(1), PointerY(14), kMouseLeft);
  EXPECT_EQ(play::CountOnBoard(3), 0);
}

// Points are factor * (size - 1) squared, with the factors 40, 40, 60, 200 and 10 for kinds 1 to
// 5. Five jewels of kind 4 give 200 * 4 * 4 = 3200; ten of kind 3 give 60 * 9 * 9 = 4860.
TEST_F(PlayRulesTest, GroupsScoreTheirKindsFactorTimesSizeLessOneSquared) {
  struct Case {
    int kind, size, points;
  } cases[] = {
      {5, 2, 10},   {1, 3, 160},   {4, 5, 3200},  {2, 2, 40},
      {3, 10, 4860}, {1, 10, 3240}, {4, 10, 16200}, {5, 10, 810},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " x " << c.size);
    // The group on row 14, followed by a pair of another kind so that the stage goes on.
    char other = static_cast<char>('0' + c.kind % 5 + 1);
    // The other kind is kind % 5 + 1, so kind 1 is followed by 2 and kind 5 wraps round to 1. It
    // never equals the clicked kind and so cannot join the group and change its size.
    PlaceBoard(23, 14, {std::string(c.size, static_cast<char>('0' + c.kind)) + other + other});
    play::EnterIdlePlay();
    g.score = 1000;
    rec::ClearCalls();
    // The offset stays inside the same cell, whose middle is 16 pixels from its edges, and shows
    // that the popup takes the raw pointer position and not the middle of the cell.
    StepAt(PointerX(1) + 5, PointerY(14) - 3, kMouseLeft);
    EXPECT_EQ(g.removedCount, c.size);
    EXPECT_EQ(g.points, c.points);
    EXPECT_EQ(g.score, 1000 + c.points);
    EXPECT_EQ(g.popupAlpha, 255);
    EXPECT_EQ(g.popupX, PointerX(1) + 5);
    EXPECT_EQ(g.popupY, PointerY(14) - 3);
    EXPECT_EQ(g.clearFlag, 0);
    EXPECT_EQ(g.overFlag, 0);
    EXPECT_EQ(StartedSounds(), std::vector<int>{g.getSound});
    EXPECT_EQ(Cell(14, 1), other - '0') << "the remaining pair closed up to column 1";
    EXPECT_EQ(play::BoardFaults(), "");
  }
}

TEST_F(PlayRulesTest, NoMoveClicksDoNothingAndPlayNothing) {
  // (14, 1) has its partner only diagonally; (14, 2) is empty; (14, 12) lies right of the stage.
  PlaceBoard(10, 10, {"21", "12"});
  // Cell (13, 3) is empty, and (14, 12) lies beyond the stage width of 10 but still inside the
  // fixed board zone, so the hand shows for all three. Both kinds have two jewels and shuffles are
  // left, so the game is not over between the clicks.
  const int cells[][2] = {{14, 1}, {13, 3}, {14, 12}};
  for (const auto& cell : cells) {
    SCOPED_TRACE(testing::Message() << "cell " << cell[0] << ", " << cell[1]);
    g.mouseLatch = 0;
    rec::ClearCalls();
    StepAt(PointerX(cell[1]), PointerY(cell[0]), kMouseLeft);
    EXPECT_EQ(g.cursorKind, CursorHand);
    EXPECT_EQ(play::CountOnBoard(1) + play::CountOnBoard(2), 4);
    EXPECT_EQ(g.score, 0);
    EXPECT_TRUE(StartedSounds().empty());
  }
}

TEST_F(PlayRulesTest, RouletteGroupStartsTheRouletteWithoutPointsAndStillFallsAndCloses) {
  PlaceBoard(20, 10, {"3..", "R..", "R11"});
  play::EnterIdlePlay(4);
  g.score = 500;
  // The values 77 and 100 are arbitrary marks: finding them unchanged proves that a roulette group
  // leaves the points and the popup's alpha alone, while the popup's position does move to the
  // click.
  g.points = 77;
  g.popupAlpha = 100;
  g.popupX = 5;
  g.popupY = 6;
  rec::ClearCalls();
  StepAt(PointerX(1), PointerY(14), kMouseLeft);
  EXPECT_EQ(g.rouletteState, RouletteSpinning);
  EXPECT_EQ(g.removedCount, 2);
  EXPECT_EQ(g.score, 500);
  EXPECT_EQ(g.points, 77);
  EXPECT_EQ(g.popupAlpha, 100);
  EXPECT_EQ(g.popupX, PointerX(1));
  EXPECT_EQ(g.popupY, PointerY(14));
  EXPECT_EQ(StartedSounds(), std::vector<int>{g.getSound});
  EXPECT_EQ(Cell(14, 1), 3) << "the jewel above fell two rows";
  // The jewel now belongs to row 14 but keeps its drawn position of row 12, 32 * 12 = 384, from
  // which the fall is shown. Logic and drawing are apart until the glide ends.
  EXPECT_EQ(g.drawY[CellIndex(14, 1)], 32.0f * 12);
  EXPECT_EQ(g.kindCount[RouletteJewel], 0);
  EXPECT_EQ(play::BoardFaults(), "");
}

// A refused click must not disturb a slide under way: the board still moves its usual 20 in that
// call, from -100 to -120 going out or to -80 coming in. With no shuffles and the board at rest it
// stays at 0.
TEST_F(PlayRulesTest, ShuffleButtonIsRefusedWithoutShufflesAndDuringASlide) {
  struct Case {
    int shuffles, anim, slideBefore, slideAfter;
  } cases[] = {{0, ShuffleIdle, 0, 0}, {5, ShuffleSlideOut, -100, -120}, {5, ShuffleSlideIn, -100, -80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shuffles " << c.shuffles << ", anim " << c.anim);
    PlaceCheckerBoardWithTwoPairs();
    play::EnterIdlePlay();
    g.shuffles = c.shuffles;
    g.shuffleAnim = c.anim;
    g.boardSlide = c.slideBefore;
    rec::ClearCalls();
    StepAt(600, 550, kMouseLeft);
    EXPECT_EQ(g.cursorKind, CursorHand) << "the zone is active even when it refuses";
    EXPECT_EQ(g.mouseLatch, 1);
    EXPECT_EQ(g.shuffles, c.shuffles);
    EXPECT_EQ(g.shuffleAnim, c.anim);
    EXPECT_EQ(g.boardSlide, c.slideAfter);
    EXPECT_TRUE(StartedSounds().empty());
  }
}

// `ordinary` jewels of kinds 1 to 5 in turn, then `roulette` roulette jewels, filling a 20 x 10
// block column by column from the bottom.
void PlaceJewels(int ordinary, int roulette) {
  // rows[9] is the bottom line, board row 14. With 37 jewels the last has placed = 36, so it goes
  // to rows[3][3], which is cell (8, 4). Filling from the bottom and the left leaves no gaps, as
  // the board invariants demand.
  std::vector<std::string> rows(10, std::string(20, '.'));
  int placed = 0;
  for (int i = 0; i < ordinary + roulette; ++i, ++placed) {
    char kind = i < ordinary ? static_cast<char>('1' + i % 5) : 'R';
    rows[9 - placed % 10][placed / 10] = kind;
  }
  PlaceBoard(20, 10, rows);
}

// The limit counts only kinds 1 to 5: 36 ordinary and 4 roulette jewels still use six columns
// (argument 5), while 37 ordinary ones use the full width of 20 (argument 19). The row argument is
// the stage height less one in both cases.
TEST_F(PlayRulesTest, ThirtySixJewelsOrFewerShuffleIntoSixColumnsRouletteJewelsAside) {
  struct Case {
    int ordinary, roulette, columnArgument;
  } cases[] = {{36, 4, 5}, {37, 0, 19}, {36, 0, 5}, {37, 4, 19}, {5, 2, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ordinary << " jewels, " << c.roulette << " roulette");
    PlaceJewels(c.ordinary, c.roulette);
    play::EnterIdlePlay(5);
    int before[7];
    for (int k = 1; k <= 6; ++k) before[k] = play::CountOnBoard(k);
    // Anim ShuffleOut with the slide at -820 is the state that a running shuffle reaches after 41
    // calls, so the next UpdatePlay redistributes at once.
    g.shuffleAnim = ShuffleOut;
    g.boardSlide = -820;
    std::size_t drawsBefore = rec::RandomArguments().size();
    UpdatePlay();
    std::vector<int> draws(rec::RandomArguments().begin() + drawsBefore, rec::RandomArguments().end());
    // Each jewel takes at least one column draw and one row draw. A jewel that lands on an
    // occupied cell draws both again, so the total may be higher but stays even.
    ASSERT_GE(draws.size(), 2u * (c.ordinary + c.roulette));
    ASSERT_EQ(draws.size() % 2, 0u);
    for (std::size_t i = 0; i < draws.size(); i += 2) {
      EXPECT_EQ(draws[i], c.columnArgument) << "column draw " << i;
      EXPECT_EQ(draws[i + 1], 9) << "row draw " << i + 1;
    }
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(play::CountOnBoard(k), before[k]) << "kind " << k;
    if (c.columnArgument == 5) {
      // Jewels fall down and columns close to the left, so nothing may end up right of column 6.
      // Looking at row 14 is enough, because BoardFaults reports a jewel above an empty cell.
      for (int column = 7; column <= 23; ++column) EXPECT_EQ(Cell(14, column), 0) << "column " << column;
    }
    EXPECT_EQ(g.shuffleAnim, ShuffleSlideIn);
    EXPECT_EQ(g.boardSlide, -800);
    EXPECT_EQ(play::BoardFaults(), "");
  }
}

// A column draw d means column 1 + d and, in a stage 10 high, a row draw d means row 5 + d: {0, 8}
// is cell (13, 1) and {5, 0} is cell (5, 6). Jewels are placed in order of kind, not of their old
// places, so both jewels of kind 1 come before kind 2.
TEST_F(PlayRulesTest, RedistributionDrawsColumnThenRowByKindAndDrawsAgainOnAnOccupiedCell) {
  PlaceBoard(10, 10, {"12R1"});
  g.drawX[CellIndex(14, 1)] = 40.0f;  // a glide still under way where the first jewel lands
  g.shuffleAnim = ShuffleOut;
  g.boardSlide = -820;
  rec::SetRandomStrict(true);
  // Kind 1 to (14, 1); kind 1 to (14, 1) again, then (14, 2); kind 2 to (13, 1); roulette to (5, 6).
  rec::QueueRandom({0, 9, 0, 9, 1, 9, 0, 8, 5, 0});
  std::size_t drawsBefore = rec::RandomArguments().size();
  UpdatePlay();
  std::vector<int> draws(rec::RandomArguments().begin() + drawsBefore, rec::RandomArguments().end());
  EXPECT_EQ(draws, (std::vector<int>{5, 9, 5, 9, 5, 9, 5, 9, 5, 9}));
  EXPECT_EQ(rec::QueuedRandomLeft(), 0u);
  EXPECT_EQ(Cell(14, 1), 1);
  EXPECT_EQ(Cell(13, 1), 2);
  EXPECT_EQ(Cell(14, 2), 1);
  EXPECT_EQ(Cell(14, 3), RouletteJewel) << "fell from row 5 and closed up from column 6";
  // 192 is 32 * 6, the drawn position of column 6 where the roulette jewel was placed. It glides
  // from there to column 3 after the columns have closed up.
  EXPECT_EQ(g.drawX[CellIndex(14, 3)], 192.0f);
  EXPECT_EQ(g.drawX[CellIndex(14, 1)], 40.0f) << "a jewel placed in a cell takes over its drawn position";
  EXPECT_EQ(play::BoardFaults(), "");
}

// The 20 x 10 block is completely full, so 200 jewels must find 200 cells and the last one has to
// keep drawing until it hits the only free cell. This strains the repeated draws far more than a
// sparse board would.
TEST_F(PlayRulesTest, RedistributionKeepsEveryCountAndPacksTheBoard) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::vector<std::string> rows(10, std::string(20, '.'));
    for (auto& row : rows)
      for (char& c : row) c = static_cast<char>('1' + random() % 5);
    // The same cell may be picked twice, so there can be fewer than four roulette jewels. That is
    // why the counts to compare are read from the board and not assumed.
    for (int i = 0; i < 4; ++i) rows[random() % 10][random() % 20] = 'R';
    PlaceBoard(20, 10, rows);
    play::EnterIdlePlay(6);
    rec::SeedRandom(seed);
    int before[7];
    for (int k = 1; k <= 6; ++k) before[k] = play::CountOnBoard(k);
    g.shuffleAnim = ShuffleOut;
    g.boardSlide = -820;
    UpdatePlay();
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(play::CountOnBoard(k), before[k]) << "kind " << k;
    EXPECT_EQ(play::BoardFaults(), "");
  }
}

TEST_F(PlayRulesTest, ShuffleTakesEightyTwoCallsWithTheRedistributionInTheFortySecond) {
  PlaceCheckerBoardWithTwoPairs();
  for (int call = 1; call <= 82; ++call) {
    SCOPED_TRACE(testing::Message() << "call " << call);
    std::size_t drawsBefore = rec::RandomArguments().size();
    if (call == 1) StepAt(600, 550, kMouseLeft);
    else StepAt(-10, -10, 0);
    bool drew = rec::RandomArguments().size() > drawsBefore;
    EXPECT_EQ(drew, call == 42);
    // Calls 1 to 41 move out from -20 to -820. Call 42 redistributes and stands at -800, and calls
    // 43 to 82 move in by 20 each: call 81 gives -800 + 20 * 39 = -20, call 82 gives 0 and turns
    // the anim idle.
    int slide = call <= 41 ? -20 * call : -800 + 20 * (call - 42);
    EXPECT_EQ(g.boardSlide, slide);
    int anim = call <= 40 ? ShuffleSlideOut : call == 41 ? ShuffleOut : call <= 81 ? ShuffleSlideIn : ShuffleIdle;
    EXPECT_EQ(g.shuffleAnim, anim);
  }
  EXPECT_EQ(g.shuffles, 4);
  EXPECT_EQ(play::BoardFaults(), "");
}

// Covers the three fade values other than FadeIdle in both directions of the slide. Without this
// hold the board would already have moved before the fade ended.
TEST_F(PlayRulesTest, BoardSlideStandsStillWhileAFadeRuns) {
  PlaceCheckerBoardWithTwoPairs();
  for (int anim : {ShuffleSlideOut, ShuffleSlideIn}) {
    for (int fade : {FadeIn, FadeOut, FadeFinished}) {
      g.shuffleAnim = anim;
      g.boardSlide = -400;
      g.fade = fade;
      UpdatePlay();
      EXPECT_EQ(g.boardSlide, -400) << "anim " << anim << ", fade " << fade;
      EXPECT_EQ(g.shuffleAnim, anim);
    }
  }
}

TEST_F(PlayRulesTest, StageStartSlidesInOverTheFortyCallsAfterTheFade) {
  g.scene = TitleToPlay;  // what the title's start button sets
  g.fade = FadeOut;
  g.fadeAlpha = 0;
  int idleCalls = 0;
  for (int frame = 1; frame <= 260 && idleCalls < 41; ++frame) {
    // Sampled before Frame, because the frame itself may change the scene or the fade. Only frames
    // that begin in idle play count as slide steps: none gives -800, the first -780, the fortieth
    // 0, and the forty-first checks that the board stays there.
    bool playIdleCall = g.scene == Play && g.fade == FadeIdle;
    ASSERT_EQ(Frame(), 1);
    if (g.scene != Play) continue;
    if (playIdleCall) ++idleCalls;
    SCOPED_TRACE(testing::Message() << "frame " << frame << ", call " << idleCalls << " with fade 0");
    int expected = idleCalls <= 40 ? -800 + 20 * idleCalls : 0;
    ASSERT_EQ(g.boardSlide, expected);
    ASSERT_EQ(g.shuffleAnim, idleCalls >= 40 ? ShuffleIdle : ShuffleSlideIn);
  }
  EXPECT_EQ(idleCalls, 41);
}

// Each state is applied on top of a fresh idle play and tried against all three zones. Only a
// sliding board leaves a zone active, the shuffle one, and there the click sets the latch but is
// refused.
TEST_F(PlayRulesTest, ZonesIgnoreEveryClickWhilePlayIsNotIdle) {
  struct Case {
    const char* what;
    void (*apply)();
    bool shuffleZoneActive;
  } cases[] = {
      {"fading in", [] { g.fade = FadeIn; }, false},
      {"fade finished", [] { g.fade = FadeFinished; }, false},
      {"game over", [] { g.overFlag = 1; }, false},
      {"stage cleared", [] { g.clearFlag = 1; }, false},
      {"dialog open", [] { g.dialogFlag = 1; }, false},
      {"roulette stopped", [] { g.rouletteState = RouletteStopped; }, false},
      {"fading to the title", [] { g.scene = PlayToTitle; }, false},
      {"board sliding in", [] { g.shuffleAnim = ShuffleSlideIn; g.boardSlide = -400; }, true},
  };
  const int pointers[][2] = {{PointerX(1), PointerY(1)}, {100, 550}, {600, 550}};
  for (const Case& c : cases) {
    for (int zone = 0; zone < 3; ++zone) {
      SCOPED_TRACE(testing::Message() << c.what << ", zone " << zone);
      PlaceCheckerBoardWithTwoPairs();
      play::EnterIdlePlay();
      c.apply();
      int slide = g.boardSlide;
      rec::ClearCalls();
      StepAt(pointers[zone][0], pointers[zone][1], kMouseLeft);
      bool active = zone == 2 && c.shuffleZoneActive;
      EXPECT_EQ(g.cursorKind, active ? CursorHand : CursorArrow);
      EXPECT_EQ(g.mouseLatch, active ? 1 : 0);
      EXPECT_EQ(play::CountOnBoard(3), 2);
      EXPECT_EQ(g.shuffles, 5);
      EXPECT_TRUE(StartedSounds().empty());
      // The dialog flag is checked only for this case, because the "dialog open" case sets it
      // itself. The slide must go on from -400 to -380 whatever was clicked.
      if (c.shuffleZoneActive) {
        EXPECT_EQ(g.boardSlide, slide + 20);
        EXPECT_EQ(g.dialogFlag, 0) << "the back-to-title button waits for the board to rest";
      }
    }
  }
}

// Two rules end the game. If no kind has two jewels, as with one 2 and one 4, no shuffle could
// make a pair, so it is over even with 5 shuffles. If a kind has several but none touch, as in
// 12131, it is over only without shuffles. Both wait for the board to rest and the roulette to be
// off.
TEST_F(PlayRulesTest, GameOverRules) {
  struct Case {
    const char* what;
    std::vector<std::string> board;
    int shuffles, anim, roulette;
    bool over;
  } cases[] = {
      {"no pair, single jewels of two kinds, shuffles left", {"2", "4"}, 5, ShuffleIdle, RouletteOff, true},
      {"no shuffle, three kind-1 jewels apart", {"12131"}, 0, ShuffleIdle, RouletteOff, true},
      {"the same with a shuffle left", {"12131"}, 1, ShuffleIdle, RouletteOff, false},
      {"two touching roulette jewels are a move", {"RR12"}, 0, ShuffleIdle, RouletteOff, false},
      {"waits for the roulette", {"24"}, 0, ShuffleIdle, RouletteLeaving, false},
      {"waits for the board to rest", {"24"}, 0, ShuffleSlideIn, RouletteOff, false},
      {"a pair left", {"1", "1", "2"}, 0, ShuffleIdle, RouletteOff, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceBoard(10, 10, c.board);
    play::EnterIdlePlay();
    g.shuffles = c.shuffles;
    g.shuffleAnim = c.anim;
    // The slide has to match the anim: from -400 one step gives -380, so the slide cannot end
    // within the tested call and let the rule fire.
    g.boardSlide = c.anim == ShuffleIdle ? 0 : -400;
    g.rouletteState = c.roulette;
    rec::ClearCalls();
    UpdatePlay();
    EXPECT_EQ(g.overFlag, c.over ? 1 : 0);
    auto halts = Named("HaltSound");
    if (c.over) {
      ASSERT_EQ(halts.size(), 1u);
      EXPECT_EQ(halts[0].iarg(0), g.playMusic);
    } else {
      EXPECT_TRUE(halts.empty());
    }
    EXPECT_EQ(g.clearFlag, 0);
  }
}

TEST_F(PlayRulesTest, NoPairRuleRepeatsEveryCallWhileTheNoShuffleRuleFiresOnce) {
  PlaceBoard(10, 10, {"24"});
  for (int i = 0; i < 3; ++i) UpdatePlay();
  EXPECT_EQ(rec::CountOf("HaltSound"), 3);

  PlaceBoard(10, 10, {"12131"});
  // Clears the overFlag that the first half has set; with it still set, the rule that fires once
  // would stay silent and the count would be 0.
  play::EnterIdlePlay();
  g.shuffles = 0;
  rec::ClearCalls();
  for (int i = 0; i < 3; ++i) UpdatePlay();
  EXPECT_EQ(g.overFlag, 1);
  EXPECT_EQ(rec::CountOf("HaltSound"), 1);
}

// The click leaves one 1 and one 2, so the adjacency is 0 at once, but the verdict waits while the
// roulette is spinning or leaving. The roulette states are set by hand here to skip its run.
TEST_F(PlayRulesTest, RouletteRemovalLeavingNoMoveEndsTheGameOnceTheRouletteIsOff) {
  PlaceBoard(20, 10, {"R", "R12"});
  play::EnterIdlePlay(4);
  StepAt(PointerX(1), PointerY(14), kMouseLeft);
  EXPECT_EQ(g.rouletteState, RouletteSpinning);
  EXPECT_EQ(g.adjacency, 0);
  EXPECT_EQ(g.overFlag, 0);
  g.rouletteState = RouletteLeaving;
  UpdatePlay();
  EXPECT_EQ(g.overFlag, 0);
  g.rouletteState = RouletteOff;
  UpdatePlay();
  EXPECT_EQ(g.overFlag, 1);
}

TEST_F(PlayRulesTest, ShuffleLeavingNoMoveEndsTheGameInTheCallThatEndsTheSlideIn) {
  PlaceBoard(10, 10, {"112"});
  // The click spends this only shuffle in call 1, while the pair still exists. From call 42 the
  // row reads 1 2 1, which is dead without a shuffle although kind 1 has two jewels, but the rule
  // waits until the board rests in call 82.
  g.shuffles = 1;
  rec::SetRandomStrict(true);
  // Kind 1 to (14, 1) and (14, 3), kind 2 between them: no pair left.
  rec::QueueRandom({0, 9, 2, 9, 1, 9});
  for (int call = 1; call <= 82; ++call) {
    if (call == 1) StepAt(600, 550, kMouseLeft);
    else StepAt(-10, -10, 0);
    ASSERT_EQ(g.overFlag, call == 82 ? 1 : 0) << "call " << call;
  }
  EXPECT_EQ(g.shuffles, 0);
  EXPECT_EQ(Cell(14, 1), 1);
  EXPECT_EQ(Cell(14, 2), 2);
  EXPECT_EQ(Cell(14, 3), 1);
}

// A pair of kind 1 gives 40, and clearing stage 3 adds 3 * 100000. The remaining roulette jewel
// does not prevent the clear, because the total that must reach 0 covers only kinds 1 to 5.
TEST_F(PlayRulesTest, LastClickScoresAndClearsInTheSameCallWithRouletteJewelsLeft) {
  PlaceBoard(15, 10, {"11R"});
  play::EnterIdlePlay(3);
  g.score = 1000;
  rec::ClearCalls();
  StepAt(PointerX(1), PointerY(14), kMouseLeft);
  EXPECT_EQ(g.clearFlag, 1);
  EXPECT_EQ(g.overFlag, 0);
  EXPECT_EQ(g.delayTimer, 60);
  EXPECT_EQ(g.points, 40);
  EXPECT_EQ(g.score, 1000 + 40 + 300000);
  // Only the get sound and the halt of the music are collected, so other calls between them do not
  // matter. The first "get" belongs to the removal, the second to the clear that follows in the
  // same call.
  std::vector<std::string> order;
  for (const rec::Call& c : rec::Calls()) {
    std::string op = c.op;
    if (op == "StartSound" && c.iarg(0) == g.getSound) order.push_back("get");
    if (op == "HaltSound" && c.iarg(0) == g.playMusic) order.push_back("halt music");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"get", "halt music", "get"}));
  // The test fires once only.
  UpdatePlay();
  EXPECT_EQ(g.score, 1000 + 40 + 300000);
}

// Two roulette jewels apart and no shuffles would also satisfy the game-over rule, so this fixes
// that the clear takes precedence. No click is needed: the clear is found by the first call, with
// a bonus of 6 * 100000.
TEST_F(PlayRulesTest, BoardOfRouletteJewelsAloneIsClearAndNeverOver) {
  PlaceBoard(20, 10, {"R.R"});
  play::EnterIdlePlay(6);
  g.shuffles = 0;
  UpdatePlay();
  EXPECT_EQ(g.clearFlag, 1);
  EXPECT_EQ(g.overFlag, 0);
  EXPECT_EQ(g.score, 600000);
}

TEST_F(PlayRulesTest, BackToTitleClickInTheCallThatFindsTheGameOverLeavesOnlyTheGameOver) {
  // The frame after a roulette has left the board without a move: the button is live again, and
  // the game-over rules find the dead board in the same call.
  PlaceBoard(20, 10, {"24"});
  // The 2 and the 4 are single, so the game is over in spite of the 5 shuffles set here. The click
  // lands in the Back zone, which would otherwise open the dialog; the two flags must not end up
  // set together.
  play::EnterIdlePlay(4);
  rec::ClearCalls();
  StepAt(100, 550, kMouseLeft);
  EXPECT_EQ(g.overFlag, 1);
  EXPECT_EQ(g.dialogFlag, 0);
}

}  // namespace
