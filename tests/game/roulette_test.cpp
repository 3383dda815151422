// The roulette: the panel's fall, bounce and rise to the frame, the swinging marker, the stop
// button that moves with the panel, the selection and its award, and the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "play_board.h"
#include "roulette.h"

namespace {

// Exercises the roulette by putting its state, panel height and speed into g, running it, and
// reading g and the recorded platform calls. Most tests call RunRoulette alone, and those about
// its place among the play rules use Frame() for whole frames. The state goes from
// RouletteSpinning through RouletteStopped, which lasts until delayTimer runs out, to
// RouletteLeaving and RouletteOff. SetPresentKinds must come before the run, since slots, marker
// swing and selection depend on what it writes; Start drops the panel from above, while
// HoldPanelAt and AboutToSelect skip the fall.
const unsigned kHighlight = 0x3FBFFF;
// Colour of the button's label while the pointer is on it; otherwise the label is white.
const unsigned kHover = 0xFFBF3F;
const unsigned kWhite = 0xFFFFFF;
// Kept as UTF-16 so that the tests can measure it and work out where the centred label must be.
const char16_t kStop[] = u"ストップ!!";

class RouletteTest : public GameTest {
 protected:
  void SetUp() override {
    // The base fixture comes first. The title is then brought up and idle play is entered from
    // there, so each test starts on a running board.
    GameTest::SetUp();
    StartUpToIdleTitle();
    play::EnterIdlePlay(4);
  }

  // The slot row a generation lays out for the present kinds.
  static void SetPresentKinds(const std::vector<int>& kinds) {
    // Only the presence flags are cleared. slotX keeps its old values, so an absent kind can carry
    // a stale slot, which one selection case makes use of.
    for (int k = 1; k <= 5; ++k) g.kindPresent[k] = 0;
    int n = static_cast<int>(kinds.size());
    for (int j = 0; j < n; ++j) {
      g.kindPresent[kinds[j]] = 1;
      // Slots are 32 wide and the row is centred on 400: three kinds start at 352, 384 and 416,
      // two at 368 and 400. The order of the list is the order on screen.
      g.slotX[kinds[j]] = static_cast<float>(400 - 16 * n + 32 * j);
    }
    g.presentKindCount = static_cast<float>(n);
    // Half the width of the row, so the marker swings exactly from end to end: 48 for three kinds,
    // from 352 to 448. Phase 0 puts it in the middle.
    g.markerAmplitude = 16.0f * n;
    g.markerPhase = 0.0f;
  }

  // The roulette as a board click leaves it.
  static void Start() {
    g.rouletteState = RouletteSpinning;
    g.rouletteY = -300.0f;
    g.rouletteV = 0.0f;
  }

  // The panel resting at `y`: this frame's 0.8 brings the speed to 0 and moves it nowhere.
  static void HoldPanelAt(float y, int state) {
    g.rouletteState = state;
    g.rouletteY = y;
    // Good for one run only: afterwards the speed is 0 and the next run would let the panel drop,
    // so tests with several runs call this before each. In RouletteLeaving the pull is upward, so
    // there the panel does move, from 192 to 190.4.
    g.rouletteV = -0.8f;
  }

  // About to select: the next run of the section is the 60th after the stop.
  static void AboutToSelect() {
    HoldPanelAt(192.0f, RouletteStopped);
    // The run counts the timer down to 0 and selects in the same call, so one RunRoulette is
    // enough.
    g.delayTimer = 1;
  }

  static int SoundsStarted(int sound) {
    int n = 0;
    for (const rec::Call& c : rec::CallsNamed("StartSound"))
      if (c.iarg(0) == sound) ++n;
    return n;
  }

  static std::vector<rec::Call> Highlights() {
    std::vector<rec::Call> out;
    for (const rec::Call& c : rec::CallsNamed("FillBox"))
      if (c.iarg(0) == 300 && c.iarg(2) == 500 && static_cast<unsigned>(c.iarg(4)) == kHighlight) out.push_back(c);
    return out;
  }

  static bool PanelDrawn() {
    for (const rec::Call& c : rec::CallsNamed("BlitImagePartAtFloat"))
      if (c.iarg(6) == g.rouletteFrameImage) return true;
    return false;
  }

  // The board's faults once the counters have caught up, as the next frame's recount does.
  static std::string RecountedBoardFaults() {
    // Writes into g: a removal leaves the old counts standing, and without this recount they would
    // be reported as faults. The roulette jewel gets a count of its own but is left out of
    // jewelTotal, which adds the five ordinary kinds.
    for (int k = 1; k <= RouletteJewel; ++k) g.kindCount[k] = play::CountOnBoard(k);
    g.jewelTotal = g.kindCount[1] + g.kindCount[2] + g.kindCount[3] + g.kindCount[4] + g.kindCount[5];
    return play::BoardFaults();
  }

  // x of the upper marker drawn since the last ClearCalls.
  static double UpperMarkerX() {
    for (const rec::Call& c : rec::CallsNamed("BlitImageRotatedAtFloat"))
      if (c.arg(3) == 0.0) return c.arg(0);
    return -1;
  }
};

TEST_F(RouletteTest, PanelFallsBouncesAndComesToRestOnTheFrame) {
  SetPresentKinds({1, 2, 3});
  Start();
  for (int frame = 1; frame <= 300; ++frame) {
    // Each run adds 0.8 to the speed first and then the speed to the height, so after n frames of
    // free fall the panel is at -300 + 0.4 * n * (n + 1).
    RunRoulette();
    if (frame == 1) {
      EXPECT_EQ(g.rouletteY, -299.2f);
      EXPECT_EQ(g.rouletteV, 0.8f);
    }
    if (frame < 35) {
      ASSERT_LT(g.rouletteY, 192.0f) << "frame " << frame;
    }
    // Frame 34 ends at 176, and frame 35 would reach 204 with speed 28. The panel is set to 192
    // and the speed turned round and cut to 0.7 of itself, 19.6 upward.
    if (frame == 35) {
      EXPECT_EQ(g.rouletteY, 192.0f);
      EXPECT_NEAR(g.rouletteV, -19.6, 0.001);
    }
    // Still off its resting place one frame before it settles, so together with the next check
    // this pins the last bounce to the exact frame.
    if (frame == 165) {
      EXPECT_NE(g.rouletteY, 192.0f);
    }
    if (frame >= 166) {
      ASSERT_EQ(g.rouletteY, 192.0f) << "frame " << frame;
    }
    ASSERT_EQ(g.rouletteState, RouletteSpinning);
  }

  // Leaving from rest: pulled up, gone in the 42nd frame of the rise, drawn up to the 41st.
  g.rouletteState = RouletteLeaving;
  for (int frame = 1; frame <= 42; ++frame) {
    rec::ClearCalls();
    RunRoulette();
    if (frame < 42) {
      ASSERT_EQ(g.rouletteState, RouletteLeaving) << "frame " << frame;
      ASSERT_TRUE(PanelDrawn()) << "frame " << frame;
    }
  }
  // Height and speed are back at the values a new fall starts from, the same ones that Start
  // writes.
  EXPECT_EQ(g.rouletteState, RouletteOff);
  EXPECT_EQ(g.rouletteY, -300.0f);
  EXPECT_EQ(g.rouletteV, 0.0f);
  EXPECT_TRUE(rec::Calls().empty()) << "nothing of the roulette is drawn in the frame it leaves";
  // A further run with the roulette off must not draw or read anything.
  rec::ClearCalls();
  RunRoulette();
  EXPECT_TRUE(rec::Calls().empty());
}

TEST_F(RouletteTest, StopInTheTwentiethFrameSelectsWhileTheFallingPanelCarriesOnDown) {
  SetPresentKinds({1, 2, 3});
  // Twenty jewels of kind 3 make the award easy to recognise. The pairs of kinds 1 and 2 stay
  // behind, so the removal does not clear the stage.
  play::PlaceBoard(20, 10, {"3333333333", "3333333333", "1122R"});
  g.stage = 4;
  g.score = g.shownScore = 1000;
  g.popupAlpha = 0;
  Start();
  rec::SetPointer(100, 28);  // beside the zone's x range while the panel comes down
  double clickFrameMarker = 0, stoppedMarker = 0;
  float previousV = 0;
  float lowest = -1000;
  for (int frame = 1; frame <= 146; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame == 20) {
      // The zone has come down to y 9..47 by now; enter it and press in the same frame.
      rec::SetPointer(400, 28);
      rec::SetButtons(kMouseLeft);
    }
    // Released one frame later, so what follows cannot come from a held button.
    if (frame == 21) rec::SetButtons(0);
    rec::ClearCalls();
    ASSERT_EQ(Frame(), 1);
    if (frame < 20) {
      ASSERT_EQ(g.rouletteState, RouletteSpinning);
    }
    if (frame == 20) {
      EXPECT_EQ(g.rouletteState, RouletteStopped);
      EXPECT_EQ(g.delayTimer, 60);
      std::vector<int> sounds;
      for (const rec::Call& c : Named("StartSound")) sounds.push_back(c.iarg(0));
      // Hover before click: the pointer enters the zone and presses in one frame, and both sounds
      // start in that order.
      EXPECT_EQ(sounds, (std::vector<int>{g.hoverSound, g.clickSound}));
      clickFrameMarker = UpperMarkerX();
    }
    if (frame == 21) {
      stoppedMarker = UpperMarkerX();
      // The phase advances after the marker is drawn, so the click frame still shows phase 0.95
      // and the next one 1.0, where the marker stays.
      EXPECT_NE(stoppedMarker, clickFrameMarker);
      EXPECT_NEAR(g.markerPhase, 1.0, 1e-5);
    }
    if (frame > 21 && frame <= 80) {
      // Includes frame 80, in which the selection happens: the marker is drawn there at the place
      // it was stopped.
      ASSERT_EQ(UpperMarkerX(), stoppedMarker);
    }
    if (frame > 20 && frame < 80) {
      ASSERT_EQ(g.rouletteState, RouletteStopped);
      // The timer is 60 after frame 20 and loses one per frame: 59 in frame 21, 1 in frame 79, and
      // the selection follows in frame 80.
      ASSERT_EQ(g.delayTimer, 80 - frame);
      // Stopped: the button shows its plain label under the pointer.
      ASSERT_TRUE(Highlights().empty());
      ASSERT_EQ(g.removedCount, 0) << "nothing taken before the 60th frame after the stop";
    }
    if (frame == 80) {
      EXPECT_EQ(g.rouletteState, RouletteLeaving);
      // Forty-five frames after the bounce the speed is -19.6 + 36 = 16.4 and the height 192 - 882
      // + 828 = 138, so the panel is on its second way down when it is told to leave.
      EXPECT_NEAR(g.rouletteY, 138.0, 0.01);
      EXPECT_NEAR(g.rouletteV, 16.4, 0.01);
      // The marker stood at about 440: kind 3, whose 20 jewels give 20 squared times 60.
      EXPECT_EQ(g.removedCount, 20);
      EXPECT_EQ(play::CountOnBoard(3), 0);
      EXPECT_EQ(play::CountOnBoard(RouletteJewel), 1);
      EXPECT_EQ(g.points, 24000);
      // 1000 from the start plus 20 * 20 * 60 = 24000.
      EXPECT_EQ(g.score, 25000);
      EXPECT_EQ(g.popupAlpha, 255);
      // The popup appears where the pointer is, not at the panel or the removed jewels.
      EXPECT_EQ(g.popupX, 400);
      EXPECT_EQ(g.popupY, 28);
      EXPECT_EQ(RecountedBoardFaults(), "");
      EXPECT_TRUE(PanelDrawn()) << "the selection frame still draws the panel";
    }
    if (frame > 80 && frame < 146) {
      ASSERT_EQ(g.rouletteState, RouletteLeaving);
      ASSERT_TRUE(PanelDrawn());
      // No bounce while leaving: the speed only falls, and the panel goes down while it lasts.
      ASSERT_NEAR(g.rouletteV, previousV - 0.8f, 1e-3);
      // y grows downward, so the lowest point is the largest value.
      if (g.rouletteY > lowest) lowest = g.rouletteY;
    }
    if (frame == 146) {
      EXPECT_FALSE(PanelDrawn());
    }
    previousV = g.rouletteV;
  }
  // From 138 the speed 16.4 loses 0.8 per frame and carries the panel about 160 further, to 298.
  // That is well past 192, where a spinning or stopped panel would have bounced.
  EXPECT_NEAR(lowest, 298.0, 0.5);
  EXPECT_EQ(g.rouletteState, RouletteOff);
  EXPECT_EQ(g.clearFlag, 0);
  EXPECT_EQ(g.overFlag, 0);
}

TEST_F(RouletteTest, SelectionChoosesTheFirstPresentSlotHoldingTheMarker) {
  struct Case {
    const char* name;
    std::vector<int> present;
    float phase;
    float staleSlot1;  // slotX of kind 1 left over from an earlier board (used when absent)
    int chosen;
  } cases[] = {
      {"boundary of kinds 2 and 4 chooses the lower", {2, 4}, 0.0f, 0.0f, 2},
      {"middle of kind 2", {1, 2, 3}, 0.0f, 0.0f, 2},
      {"left end of the row", {1, 2, 3}, -1.57079637f, 0.0f, 1},
      {"right end of the row", {1, 2, 3}, 1.57079637f, 0.0f, 3},
      {"absent kind's stale slot is passed over", {2, 4}, 0.0f, 390.0f, 2},
      {"single kind", {5}, 0.7f, 0.0f, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each ordinary kind lies on the board twice, so whichever is chosen, two jewels go and
    // exactly one count falls to 0.
    play::PlaceBoard(10, 10, {"11223", "34455R"});
    SetPresentKinds(c.present);
    // Written only when kind 1 is absent. The stale slot 390 to 422 would hold the marker at 400
    // and come first, so this case fails if the presence flag is not checked.
    g.slotX[1] = g.kindPresent[1] ? g.slotX[1] : c.staleSlot1;
    g.markerPhase = c.phase;
    AboutToSelect();
    RunRoulette();
    EXPECT_EQ(g.rouletteState, RouletteLeaving);
    // Checks both directions: the chosen kind is gone, and none of the other four has lost its
    // last jewel.
    for (int kind = 1; kind <= 5; ++kind)
      EXPECT_EQ(play::CountOnBoard(kind) == 0, kind == c.chosen) << "kind " << kind;
    EXPECT_EQ(play::CountOnBoard(RouletteJewel), 1);
    EXPECT_EQ(g.removedCount, 2);
  }
}

TEST_F(RouletteTest, AwardIsTheCountSquaredTimesTheKindsFactor) {
  struct Case {
    int kind, count, award;
  } cases[] = {{1, 3, 360}, {2, 2, 160}, {3, 10, 6000}, {4, 5, 5000}, {5, 7, 490}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    std::string line(static_cast<std::size_t>(c.count), static_cast<char>('0' + c.kind));
    // One ordinary jewel of another kind and the roulette jewel stay on the board, so there is
    // something left that has to fall and close up.
    play::PlaceBoard(20, 10, {"R" + std::string(c.kind == 1 ? "2" : "1"), line});
    // With a single kind the row is one slot from 384 to 416, and the marker at phase 0 is certain
    // to be on it.
    SetPresentKinds({c.kind});
    g.score = 500;
    // A leftover value, to show that the award replaces points while it is added to score.
    g.points = 1;
    rec::SetPointer(123, 456);
    AboutToSelect();
    rec::ClearCalls();
    RunRoulette();
    EXPECT_EQ(g.removedCount, c.count);
    EXPECT_EQ(g.points, c.award);
    EXPECT_EQ(g.score, 500 + c.award);
    EXPECT_EQ(g.popupAlpha, 255);
    EXPECT_EQ(g.popupX, 123);
    EXPECT_EQ(g.popupY, 456);
    EXPECT_EQ(play::CountOnBoard(c.kind), 0);
    EXPECT_EQ(RecountedBoardFaults(), "") << "the rest fell and closed up";
    // The selection plays no sound.
    EXPECT_EQ(rec::CountOf("StartSound"), 0);
  }
}

TEST_F(RouletteTest, ClearedKindStillHasItsSlotButTheStopTakesNothing) {
  play::PlaceBoard(10, 10, {"11", "33R"});
  // The presence flags come from board generation and not from the current count. Slot 2 spans 384
  // to 416, so the marker at 400 stops on a kind with no jewels left.
  SetPresentKinds({1, 2, 3});  // kind 2 was there at the start and has gone since
  g.score = 700;
  g.points = 40;
  // Values a selection would overwrite with 255 and the pointer position; they must survive,
  // because without a removal there is no award and no popup.
  g.popupAlpha = 35;
  g.popupX = g.popupY = 9;
  rec::SetPointer(300, 300);
  AboutToSelect();
  rec::ClearCalls();
  RunRoulette();
  // The slot is still drawn, the marker on it, and the panel leaves with nothing taken.
  int slots = 0;
  for (const rec::Call& c : Named("BlitImagePartAtFloat"))
    if (c.iarg(6) == g.partsImage) ++slots;
  EXPECT_EQ(slots, 3);
  EXPECT_EQ(g.rouletteState, RouletteLeaving);
  EXPECT_EQ(g.removedCount, 0);
  EXPECT_EQ(g.score, 700);
  EXPECT_EQ(g.points, 40);
  EXPECT_EQ(g.popupAlpha, 35);
  EXPECT_EQ(g.popupX, 9);
  EXPECT_EQ(play::CountOnBoard(1) + play::CountOnBoard(3) + play::CountOnBoard(RouletteJewel), 5);
}

TEST_F(RouletteTest, RemovalOfTheLastOrdinaryJewelsClearsTheStageNextFrameUnderThePanel) {
  g.stage = 5;
  play::PlaceBoard(20, 10, {"3", "33R"});
  SetPresentKinds({3});
  g.score = g.shownScore = 0;
  AboutToSelect();
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.rouletteState, RouletteLeaving);
  // Three jewels of kind 3: 3 * 3 * 60 = 540.
  EXPECT_EQ(g.score, 9 * 60);
  EXPECT_EQ(g.clearFlag, 0) << "the play rules ran before the selection in this frame";

  rec::ClearCalls();
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.clearFlag, 1);
  EXPECT_EQ(g.score, 9 * 60 + 500000);
  // The overlay first, the rising panel over it.
  const std::vector<rec::Call>& calls = rec::Calls();
  // calls.size() stands for "not found". The headline keeps its first match, the panel its last.
  std::size_t headline = calls.size(), panel = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (headline == calls.size() && std::string(calls[i].op) == "PrintText" && calls[i].text == u"ステージクリアー!!") headline = i;
    if (std::string(calls[i].op) == "BlitImagePartAtFloat" && calls[i].iarg(6) == g.rouletteFrameImage) panel = i;
  }
  // Both must have been found; otherwise the comparison of the two positions would say nothing.
  ASSERT_LT(headline, calls.size());
  ASSERT_LT(panel, calls.size());
  EXPECT_LT(headline, panel);
  EXPECT_EQ(g.rouletteState, RouletteLeaving);
}

TEST_F(RouletteTest, DrawsPanelPresentSlotsAndBothMarkersWithoutBlending) {
  SetPresentKinds({1, 3, 5});
  Start();
  // Far from the button, so no highlight box appears in the list and both label prints are plain.
  rec::SetPointer(0, 0);
  rec::ClearCalls();
  RunRoulette();
  std::vector<std::string> ops;
  for (const rec::Call& c : rec::Calls()) ops.push_back(c.op);
  // The panel, its three slots and the two markers come before the first SelectBlend. The pointer
  // is read only after them, so the button is worked out and drawn last.
  const std::vector<std::string> expected = {
      "BlitImagePartAtFloat", "BlitImagePartAtFloat", "BlitImagePartAtFloat", "BlitImagePartAtFloat",
      "BlitImageRotatedAtFloat", "BlitImageRotatedAtFloat", "ReadPointerPosition",
      "SelectBlend", "MeasureText", "PrintText", "SelectBlend", "MeasureText", "PrintText"};
  EXPECT_EQ(ops, expected);

  std::vector<rec::Call> parts = Named("BlitImagePartAtFloat");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].arg(0), 240.0);
  EXPECT_FLOAT_EQ(parts[0].arg(1), -299.2f);
  EXPECT_EQ(parts[0].iarg(4), 320);
  EXPECT_EQ(parts[0].iarg(5), 240);
  EXPECT_EQ(parts[0].iarg(6), g.rouletteFrameImage);
  const int kinds[] = {1, 3, 5};
  const double slots[] = {352, 384, 416};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(parts[j + 1].arg(0), slots[j]);
    // The slots hang 64 below the top of the panel: -299.2 + 64 = -235.2. The markers follow in
    // the same way at 40 and 120.
    EXPECT_FLOAT_EQ(parts[j + 1].arg(1), -235.2f);
    // The source column in the parts image is 32 * kind, so kind 5 is cut from x = 160.
    EXPECT_EQ(parts[j + 1].iarg(2), 32 * kinds[j]);
    EXPECT_EQ(parts[j + 1].iarg(3), 0);
    EXPECT_EQ(parts[j + 1].iarg(6), g.partsImage);
  }
  std::vector<rec::Call> markers = Named("BlitImageRotatedAtFloat");
  ASSERT_EQ(markers.size(), 2u);
  // Phase 0 in the first frame: the marker stands in the middle.
  EXPECT_EQ(markers[0].arg(0), 400.0);
  EXPECT_FLOAT_EQ(markers[0].arg(1), -259.2f);
  EXPECT_EQ(markers[0].arg(2), 1.0);
  EXPECT_EQ(markers[0].arg(3), 0.0);
  EXPECT_FLOAT_EQ(markers[1].arg(1), -179.2f);
  // The half turn is a float widened to double, and the exact comparison holds the game to that
  // value; the double constant differs in the later digits.
  EXPECT_EQ(markers[1].arg(3), static_cast<double>(3.14159265358979f));
  EXPECT_NE(markers[1].arg(3), 3.14159265358979);
  EXPECT_EQ(markers[1].iarg(4), g.markerImage);

  // Then it swings to the right, advancing only while spinning.
  rec::ClearCalls();
  RunRoulette();
  EXPECT_GT(UpperMarkerX(), 400.0);
  // Two runs at 0.05 each. The first drew at phase 0 and advanced afterwards, so the second is the
  // first one off the middle.
  EXPECT_FLOAT_EQ(g.markerPhase, 0.1f);
  g.rouletteState = RouletteStopped;
  g.delayTimer = 30;
  RunRoulette();
  EXPECT_FLOAT_EQ(g.markerPhase, 0.1f);
  g.rouletteState = RouletteLeaving;
  RunRoulette();
  EXPECT_FLOAT_EQ(g.markerPhase, 0.1f);
}

TEST_F(RouletteTest, StopZoneMovesWithThePanelStrictlyBetweenItsEdges) {
  struct Case {
    float y;
    int px, py;
    // The zone is y + 140 to y + 180 with both edges excluded and the fraction kept. At 100.5 it
    // runs from 240.5 to 280.5, so the pointer rows 241 to 280 count; at -100.5 they are 40 to 79.
    bool on;
  } cases[] = {
      {192.0f, 250, 350, false}, {192.0f, 251, 350, true},  {192.0f, 549, 350, true},  {192.0f, 550, 350, false},
      {192.0f, 400, 332, false}, {192.0f, 400, 333, true},  {192.0f, 400, 371, true},  {192.0f, 400, 372, false},
      {100.5f, 400, 240, false}, {100.5f, 400, 241, true},  {100.5f, 400, 280, true},  {100.5f, 400, 281, false},
      {-100.5f, 400, 39, false}, {-100.5f, 400, 40, true},  {-100.5f, 400, 79, true},  {-100.5f, 400, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("panel at " + std::to_string(c.y) + ", pointer (" + std::to_string(c.px) + ", " + std::to_string(c.py) + ")");
    SetPresentKinds({1, 2, 3});
    HoldPanelAt(c.y, RouletteSpinning);
    // With the latch clear, entering the zone has to start the hover sound; left set from the
    // previous case, it would keep the sound away.
    g.hoverSoundLatch = 0;
    g.cursorKind = CursorArrow;
    rec::SetPointer(c.px, c.py);
    rec::ClearCalls();
    RunRoulette();
    // The zone and the drawing below are calculated from this height, so the panel must not have
    // moved.
    ASSERT_EQ(g.rouletteY, c.y);
    EXPECT_EQ(g.hoverIndex, c.on ? 0 : -1);
    EXPECT_EQ(g.cursorKind, c.on ? CursorHand : CursorArrow);
    EXPECT_EQ(SoundsStarted(g.hoverSound), c.on ? 1 : 0);
    // Box and label from the truncated panel position (toward zero for a panel above the picture).
    int yi = static_cast<int>(c.y);
    std::vector<rec::Call> boxes = Highlights();
    ASSERT_EQ(boxes.size(), c.on ? 1u : 0u);
    if (c.on) {
      EXPECT_EQ(boxes[0].iarg(0), 300);
      // Drawing uses the truncated height while the zone uses the exact one: -100.5 becomes -100
      // and the box runs from 40 to 80.
      EXPECT_EQ(boxes[0].iarg(1), yi + 140);
      EXPECT_EQ(boxes[0].iarg(2), 500);
      EXPECT_EQ(boxes[0].iarg(3), yi + 180);
    }
    std::vector<rec::Call> labels = Named("PrintText");
    ASSERT_EQ(labels.size(), 2u);
    // The label is centred on 400 by its measured width, and the shadow sits two pixels right and
    // down.
    int half = rec::TextWidth(kStop, 36) / 2;
    EXPECT_EQ(labels[0].iarg(0), 402 - half);
    EXPECT_EQ(labels[0].iarg(1), yi + 142);
    EXPECT_EQ(labels[1].iarg(0), 400 - half);
    EXPECT_EQ(labels[1].iarg(1), yi + 140);
    EXPECT_EQ(static_cast<unsigned>(labels[1].iarg(2)), c.on ? kHover : kWhite);
  }
}

TEST_F(RouletteTest, StoppedLeavingOrFadingButtonIsDeafButTheLatchFollows) {
  struct Case {
    const char* name;
    int state, fade;
  } cases[] = {{"stopped", RouletteStopped, FadeIdle}, {"leaving", RouletteLeaving, FadeIdle}, {"fading", RouletteSpinning, FadeOut}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPresentKinds({1, 2, 3});
    HoldPanelAt(192.0f, c.state);
    // Far enough from 0 that the stopped case does not reach its selection in this run.
    g.delayTimer = 30;
    g.fade = c.fade;
    g.hoverSoundLatch = 0;
    g.mouseLatch = 0;
    g.cursorKind = CursorArrow;
    // On the button in each case: the leaving panel moves up to 190.4, and its zone of 330.4 to
    // 370.4 still holds 350.
    rec::SetPointer(400, 350);
    rec::SetButtons(kMouseLeft);
    rec::ClearCalls();
    RunRoulette();
    EXPECT_EQ(g.rouletteState, c.state);
    EXPECT_EQ(g.hoverIndex, -1);
    EXPECT_EQ(g.cursorKind, CursorArrow);
    EXPECT_EQ(g.hoverSoundLatch, 0);
    EXPECT_EQ(rec::CountOf("StartSound"), 0);
    EXPECT_TRUE(Highlights().empty());
    // The latch takes the button even though nothing reacts, so a press begun while the button is
    // deaf is not taken for a new click later.
    EXPECT_EQ(g.mouseLatch, kMouseLeft);
  }
}

TEST_F(RouletteTest, StopClickNeedsTheLeftButtonAloneAfterARelease) {
  SetPresentKinds({1, 2, 3});
  HoldPanelAt(192.0f, RouletteSpinning);
  g.mouseLatch = 1;  // still held from the board click that started the roulette
  rec::SetPointer(400, 350);
  rec::SetButtons(kMouseLeft);
  for (int i = 0; i < 3; ++i) {
    // Each run leaves the speed at 0, so the panel is set again to keep it, and the zone, in
    // place.
    HoldPanelAt(192.0f, RouletteSpinning);
    RunRoulette();
  }
  EXPECT_EQ(g.rouletteState, RouletteSpinning);
  // Adding the right button to the held left one does not make a click either.
  rec::SetButtons(kMouseLeft | kMouseRight);
  HoldPanelAt(192.0f, RouletteSpinning);
  RunRoulette();
  EXPECT_EQ(g.rouletteState, RouletteSpinning);
  rec::SetButtons(0);
  HoldPanelAt(192.0f, RouletteSpinning);
  // This run with no button held clears the latch; without it the next press would still count as
  // held.
  RunRoulette();
  rec::SetButtons(kMouseLeft);
  // Leaves only the last run in the log, so the click sound is counted for the press that stops
  // the roulette.
  rec::ClearCalls();
  HoldPanelAt(192.0f, RouletteSpinning);
  RunRoulette();
  EXPECT_EQ(g.rouletteState, RouletteStopped);
  EXPECT_EQ(g.delayTimer, 60);
  EXPECT_EQ(SoundsStarted(g.clickSound), 1);
}

TEST_F(RouletteTest, RestingPointerHearsTheHoverSoundEachTimeTheBouncingZoneArrives) {
  SetPresentKinds({1, 2, 3});
  Start();
  g.hoverSoundLatch = 0;
  // Above the zone of the resting panel, 332 to 372, so the pointer is inside only while the panel
  // passes between 120 and 160, on its way down or back up.
  rec::SetPointer(400, 300);
  bool wasOn = false;
  int sounds = 0;
  for (int frame = 1; frame <= 170; ++frame) {
    rec::ClearCalls();
    RunRoulette();
    float pointer = 300.0f;
    // Evaluated after the run, with the height that the run itself used, since the panel moves
    // before the pointer is tested.
    bool on = pointer > g.rouletteY + 140.0f && pointer < g.rouletteY + 140.0f + 40.0f;
    int played = SoundsStarted(g.hoverSound);
    // One sound in the frame the zone arrives and none while it stays, so the latch has to be
    // released as soon as the zone has moved on.
    ASSERT_EQ(played, on && !wasOn ? 1 : 0) << "frame " << frame;
    sounds += played;
    wasOn = on;
  }
  // A lower bound shows that the sound repeats, without tying the test to the exact number of
  // passes.
  EXPECT_GE(sounds, 3);
}

}  // namespace
