// The stage-clear overlay: its texts, the delayed double count-up, the button that appears once the
// shown score has arrived, its zone, hover and click, and where each variant leads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.h"
#include "play_board.h"
#include "stage_clear.h"

namespace {

// Stages 1 to 5 are expected to show the first label and stage 6 the second, so a test finds the
// button by the label its stage should carry.
const char16_t kNextLabel[] = u"次のステージへ";
const char16_t kRankingLabel[] = u"ハイスコアランキングへ";

// Packed colours: the shadow under each text, the plain text, the label under the pointer and the
// box behind that label.
const unsigned kShadow = 0x3F3F3F;
const unsigned kWhite = 0xFFFFFF;
const unsigned kHover = 0xFFBF3F;
const unsigned kHighlight = 0x3FBFFF;

// Drives the overlay from two prepared states, one with the count-up still to run and one with it
// finished. The checks read the recorder's calls and the shared state g, either after a whole
// Frame() or after calling RunStageClearOverlay() directly.
class StageClearTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartUpToIdleTitle();
  }

  // The state the play rules leave in the clearing frame, before the overlay's first run: the
  // bonus added, the delay started, the shown score `difference` behind. An empty board keeps the
  // play rules out of the way.
  static void EnterClear(int stage, int difference) {
    play::EnterIdlePlay(stage);
    play::PlaceBoard(10, 10, {});
    g.clearFlag = 1;
    // The two scores differ by exactly the amount asked for: a difference of 100000 gives 1000
    // shown against 101000 reached. A difference of 0 means there is nothing to count.
    g.delayTimer = 60;
    g.shownScore = 1000;
    g.score = 1000 + difference;
  }

  // The state once the count-up has arrived: the button is live.
  static void EnterWaiting(int stage) {
    EnterClear(stage, 0);
    // With both scores at 1000 and no delay left, the next overlay run already draws the button.
    g.delayTimer = 0;
  }

  // Returns the matching calls in drawing order. Each text is printed twice, so element 0 is its
  // shadow and element 1 the text on top. Lines drawn through PrintFormattedText are not found
  // here.
  static std::vector<rec::Call> Prints(const std::u16string& text) {
    std::vector<rec::Call> out;
    for (const rec::Call& c : rec::CallsNamed("PrintText"))
      if (c.text == text) out.push_back(c);
    return out;
  }

  static int SoundsStarted(int sound) {
    int n = 0;
    for (const rec::Call& c : rec::CallsNamed("StartSound"))
      if (c.iarg(0) == sound) ++n;
    return n;
  }

  // Matches the box by its top, bottom and colour alone, because its left and right edges depend
  // on the stage. The recorded colour is signed and is cast back before comparing.
  static bool HighlightDrawn() {
    for (const rec::Call& c : rec::CallsNamed("FillBox"))
      if (c.iarg(1) == 380 && c.iarg(3) == 420 && static_cast<unsigned>(c.iarg(4)) == kHighlight) return true;
    return false;
  }
};

TEST_F(StageClearTest, ButtonAppearsInTheRunInWhichTheCountUpArrives) {
  // Bonus n x 100000 counted from the clearing frame; a pointer resting on the button meanwhile.
  struct Case {
    int stage;
    // The number of the run that first shows the button. Stage 1 needs 59 runs after the 60 of the
    // delay and stage 6 needs 76, although its difference is six times as large, so the count-up
    // does not move by a fixed amount per run.
    int firstRun;
  } cases[] = {{1, 119}, {2, 125}, {3, 129}, {4, 132}, {5, 134}, {6, 136}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    EnterClear(c.stage, c.stage * 100000);
    // A case ends with the hover sound played, so the latch is put back to let the sound start
    // again in the next one.
    g.hoverSoundLatch = 0;
    // This point lies inside both the narrow and the wide button, so one position serves all six
    // stages.
    rec::SetPointer(400, 400);
    const char16_t* label = c.stage <= 5 ? kNextLabel : kRankingLabel;
    for (int run = 1; run <= c.firstRun; ++run) {
      // Emptied before each run so that the prints and sounds checked below belong to that run
      // alone.
      rec::ClearCalls();
      ASSERT_EQ(Frame(), 1);
      bool shown = !Prints(label).empty();
      // Until the count-up arrives the resting pointer must leave no trace. The latch has to stay
      // 0 in particular, or the hover sound expected in the arrival run would be held back.
      if (run < c.firstRun) {
        ASSERT_FALSE(shown) << "run " << run;
        ASSERT_LT(g.shownScore, g.score) << "run " << run;
        ASSERT_EQ(SoundsStarted(g.hoverSound), 0) << "run " << run;
        ASSERT_EQ(g.hoverSoundLatch, 0) << "run " << run;
        ASSERT_EQ(g.cursorKind, CursorArrow) << "run " << run;
      } else {
        EXPECT_TRUE(shown);
        EXPECT_EQ(g.shownScore, g.score);
        // The resting pointer is answered at once: hover sound, highlight, hovered label.
        EXPECT_EQ(SoundsStarted(g.hoverSound), 1);
        EXPECT_TRUE(HighlightDrawn());
        // Element 1 is the label over its shadow. The checked at() throws if the second print is
        // absent instead of reading past the end.
        EXPECT_EQ(static_cast<unsigned>(Prints(label).at(1).iarg(2)), kHover);
        EXPECT_EQ(g.cursorKind, CursorHand);
      }
      // The delay runs out in the 60th run and stays out.
      ASSERT_EQ(g.delayTimer, run < 60 ? 60 - run : 0) << "run " << run;
    }
    // Hovering alone does not leave the scene, since no button was pressed.
    EXPECT_EQ(g.scene, Play);
  }
}

TEST_F(StageClearTest, TextsAreCentredWithAlphaShadowsAndTheButtonDrawsLast) {
  EnterWaiting(1);
  // Away from the button, so neither the highlight box nor a hover sound gets into the call list
  // compared below.
  rec::SetPointer(100, 100);
  rec::ClearCalls();
  RunStageClearOverlay();

  std::vector<std::string> ops;
  for (const rec::Call& c : rec::Calls()) ops.push_back(c.op);
  // Each text is a group of three calls, shadow first and text second. The pointer is read after
  // the headline and bonus line and before the button, which is therefore drawn last.
  const std::vector<std::string> expected = {
      "SelectBlend", "MeasureText", "PrintText", "SelectBlend", "MeasureText", "PrintText",
      "SelectBlend", "MeasureFormattedText", "PrintFormattedText", "SelectBlend", "MeasureFormattedText", "PrintFormattedText",
      "ReadPointerPosition",
      "SelectBlend", "MeasureText", "PrintText", "SelectBlend", "MeasureText", "PrintText"};
  EXPECT_EQ(ops, expected);

  const std::u16string headline = u"ステージクリアー!!";
  const std::u16string bonus = u"ステージクリアーボーナス × 100000";
  // Widths come from the recorder's own measure, so the positions below check the centring and not
  // the metrics of a real font.
  int headlineWidth = rec::TextWidth(headline, 60);
  int bonusWidth = rec::TextWidth(bonus, 36);
  int labelWidth = rec::TextWidth(kNextLabel, 36);
  std::vector<rec::Call> headlines = Prints(headline);
  ASSERT_EQ(headlines.size(), 2u);
  // The shadow is centred on 404 and the headline on 400, and it sits 4 lower as well. The smaller
  // lines use an offset of 2 in both directions, as in 402 and 272 against 400 and 270.
  EXPECT_EQ(headlines[0].iarg(0), 404 - headlineWidth / 2);
  EXPECT_EQ(headlines[0].iarg(1), 204);
  EXPECT_EQ(static_cast<unsigned>(headlines[0].iarg(2)), kShadow);
  EXPECT_EQ(headlines[0].iarg(3), g.font60);
  EXPECT_EQ(headlines[1].iarg(0), 400 - headlineWidth / 2);
  EXPECT_EQ(headlines[1].iarg(1), 200);
  EXPECT_EQ(static_cast<unsigned>(headlines[1].iarg(2)), kWhite);

  std::vector<rec::Call> lines = Named("PrintFormattedText");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, bonus);
  EXPECT_EQ(lines[0].iarg(0), 402 - bonusWidth / 2);
  EXPECT_EQ(lines[0].iarg(1), 272);
  EXPECT_EQ(lines[1].iarg(0), 400 - bonusWidth / 2);
  EXPECT_EQ(lines[1].iarg(1), 270);
  EXPECT_EQ(lines[1].iarg(3), g.font36);

  std::vector<rec::Call> labels = Prints(kNextLabel);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].iarg(0), 402 - labelWidth / 2);
  EXPECT_EQ(labels[0].iarg(1), 382);
  EXPECT_EQ(labels[1].iarg(0), 400 - labelWidth / 2);
  EXPECT_EQ(labels[1].iarg(1), 380);
  EXPECT_EQ(static_cast<unsigned>(labels[1].iarg(2)), kWhite);

  // Every shadow under alpha 192, every text without blending.
  std::vector<rec::Call> blends = Named("SelectBlend");
  ASSERT_EQ(blends.size(), 6u);
  // Three texts with two prints each give six blend calls, the even ones for shadows and the odd
  // ones for the texts.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(blends[i].iarg(0), i % 2 == 0 ? kBlendAlpha : kBlendNone);
    EXPECT_EQ(blends[i].iarg(1), i % 2 == 0 ? 192 : 0);
  }
}

TEST_F(StageClearTest, HoveredButtonDrawsAdditiveBoxThenShadowThenHoveredLabel) {
  EnterWaiting(6);
  rec::SetPointer(400, 400);
  // With the latch already set no hover sound starts, which keeps StartSound out of the calls
  // compared below.
  g.hoverSoundLatch = 1;
  RunStageClearOverlay();  // the headline and bonus line first
  rec::ClearCalls();
  RunStageClearOverlay();
  std::vector<std::string> tail;
  const std::vector<rec::Call>& calls = rec::Calls();
  // The last nine calls are the hovered button: three for the box, three for the shadow and three
  // for the label.
  for (std::size_t i = calls.size() - 9; i < calls.size(); ++i) tail.push_back(calls[i].op);
  const std::vector<std::string> expected = {"SelectBlend", "FillBox", "SelectBlend", "SelectBlend", "MeasureText",
                                             "PrintText", "SelectBlend", "MeasureText", "PrintText"};
  EXPECT_EQ(tail, expected);
  std::vector<rec::Call> boxes = Named("FillBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].iarg(0), 200);
  EXPECT_EQ(boxes[0].iarg(1), 380);
  EXPECT_EQ(boxes[0].iarg(2), 600);
  EXPECT_EQ(boxes[0].iarg(3), 420);
  std::vector<rec::Call> blends = Named("SelectBlend");
  // The button makes the last four blend calls: one before the box, one after it, then one each
  // for the shadow and the label. Counting back four from the end therefore gives the box's own
  // blend.
  EXPECT_EQ(blends[blends.size() - 4].iarg(0), kBlendAdd);
  EXPECT_EQ(blends[blends.size() - 4].iarg(1), 100);
  std::vector<rec::Call> labels = Prints(kRankingLabel);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(static_cast<unsigned>(labels[0].iarg(2)), kShadow);
  EXPECT_EQ(static_cast<unsigned>(labels[1].iarg(2)), kHover);
  EXPECT_EQ(g.hoverIndex, 0);
}

TEST_F(StageClearTest, ZoneLiesStrictlyInsideTheBoxCorners) {
  // The edges themselves are outside. Stage 5 accepts x from 251 to 549 and stage 6 from 201 to
  // 599, both with y from 381 to 419. The stage 5 case at x 201 would be a hit on the wider button
  // and must miss here.
  struct Case {
    int stage, x, y;
    bool on;
  } cases[] = {
      {5, 250, 400, false}, {5, 400, 380, false}, {5, 251, 381, true},  {5, 549, 419, true},
      {5, 550, 400, false}, {5, 400, 420, false}, {5, 201, 400, false}, {6, 200, 400, false},
      {6, 201, 381, true},  {6, 599, 419, true},  {6, 600, 400, false}, {6, 400, 420, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
    // A case may have clicked, which changes the scene and the mouse latch. The expectations below
    // rely on this call bringing back Play and a latch of 0.
    EnterWaiting(c.stage);
    g.hoverSoundLatch = 0;
    // Set by hand because the overlay is called without the rest of the frame; off the zone the
    // arrow must still be there afterwards.
    g.cursorKind = CursorArrow;
    rec::SetPointer(c.x, c.y);
    rec::SetButtons(kMouseLeft);
    rec::ClearCalls();
    RunStageClearOverlay();
    EXPECT_EQ(g.hoverIndex, c.on ? 0 : -1);
    EXPECT_EQ(g.cursorKind, c.on ? CursorHand : CursorArrow);
    EXPECT_EQ(SoundsStarted(g.hoverSound), c.on ? 1 : 0);
    EXPECT_EQ(HighlightDrawn(), c.on);
    // The button is already down when the pointer first meets the zone, so hover and click are
    // both answered in this single run.
    EXPECT_EQ(g.scene, c.on ? (c.stage <= 5 ? NextStage : PlayToRanking) : Play);
    // Off the zone the latch is left alone; on it, it follows the buttons.
    EXPECT_EQ(g.mouseLatch, c.on ? kMouseLeft : 0);
  }
}

TEST_F(StageClearTest, WhileCountingUpTheZoneIsInertButTheLatchFollowsTheButtons) {
  // Both start values are tried because the latch must be neither set nor cleared; one value alone
  // would miss one of the two changes.
  for (int soundLatch : {0, 1}) {
    SCOPED_TRACE("hover sound latch " + std::to_string(soundLatch));
    EnterClear(3, 50000);
    g.hoverSoundLatch = soundLatch;
    rec::SetPointer(400, 400);
    rec::SetButtons(kMouseLeft);
    rec::ClearCalls();
    RunStageClearOverlay();
    EXPECT_EQ(g.hoverIndex, -1);
    EXPECT_EQ(g.cursorKind, CursorArrow);
    EXPECT_EQ(g.hoverSoundLatch, soundLatch);
    EXPECT_EQ(rec::CountOf("StartSound"), 0);
    EXPECT_EQ(g.scene, Play);
    EXPECT_EQ(g.fade, FadeIdle);
    EXPECT_TRUE(Prints(kNextLabel).empty());
    EXPECT_EQ(g.mouseLatch, kMouseLeft);
    // Releasing during the count-up brings the latch down, so a fresh press after the button
    // appears can count as a click.
    rec::SetButtons(0);
    RunStageClearOverlay();
    EXPECT_EQ(g.mouseLatch, 0);
  }
}

TEST_F(StageClearTest, ClickNeedsTheLeftButtonAloneAndAFade) {
  // Left with right held too: no click, but the latch records the mask.
  EnterWaiting(2);
  rec::SetPointer(400, 400);
  rec::SetButtons(kMouseLeft | kMouseRight);
  RunStageClearOverlay();
  EXPECT_EQ(g.scene, Play);
  // Left and right together make mask 3. The latch keeps the whole mask, not just a flag for the
  // left button.
  EXPECT_EQ(g.mouseLatch, 3);

  // While a fade runs the button is drawn plain and takes nothing.
  EnterWaiting(2);
  g.fade = FadeIn;
  g.fadeAlpha = 100;
  g.hoverSoundLatch = 0;
  rec::SetPointer(400, 400);
  rec::SetButtons(kMouseLeft);
  rec::ClearCalls();
  RunStageClearOverlay();
  EXPECT_EQ(g.scene, Play);
  EXPECT_EQ(g.hoverIndex, -1);
  EXPECT_EQ(rec::CountOf("StartSound"), 0);
  EXPECT_EQ(static_cast<unsigned>(Prints(kNextLabel).at(1).iarg(2)), kWhite);
  // The latch follows the buttons during a fade as well, although the press itself is ignored.
  EXPECT_EQ(g.mouseLatch, kMouseLeft);
}

TEST_F(StageClearTest, ButtonStillHeldFromTheClearingClickDoesNotClick) {
  play::EnterIdlePlay(1);
  // One pair of equal cells is the whole board, so a single click on it clears the stage.
  play::PlaceBoard(10, 10, {"11"});
  g.hoverSoundLatch = 0;
  rec::SetPointer(play::PointerX(1), play::PointerY(14));
  rec::SetButtons(kMouseLeft);
  ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(g.clearFlag, 1) << "the board click should have cleared the stage";
  // 40 points for the pair plus the bonus of 1 x 100000.
  EXPECT_EQ(g.score, 40 + 100000);

  // Carried onto the button and held through the count-up and well beyond.
  rec::SetPointer(400, 400);
  // A difference of 100000 arrives in run 119, so 200 frames leave a long stretch in which the
  // held press rests on the live button.
  for (int frame = 0; frame < 200; ++frame) {
    ASSERT_EQ(Frame(), 1);
    ASSERT_EQ(g.scene, Play) << "frame " << frame;
  }
  ASSERT_EQ(g.shownScore, g.score);
  // The button is live and hovered, so the latch is what holds the click back, not a missed zone.
  EXPECT_EQ(g.hoverIndex, 0);

  // One frame with the button up lowers the latch. The press that follows is then a new one and
  // clicks.
  rec::SetButtons(0);
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Play);
  rec::SetButtons(kMouseLeft);
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, NextStage);
}

TEST_F(StageClearTest, StageFiveLeadsToTheNextStageWithHoverAndClickInOneFrame) {
  EnterWaiting(5);
  // Starting from 4, the 6 expected after the stage change is a gain of two.
  g.shuffles = 4;
  g.hoverSoundLatch = 0;
  rec::SetPointer(251, 381);
  rec::SetButtons(kMouseLeft);
  rec::ClearCalls();
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, NextStage);
  EXPECT_EQ(FadeOverlayAlphas(), std::vector<int>{0});
  std::vector<int> sounds;
  for (const rec::Call& c : Named("StartSound")) sounds.push_back(c.iarg(0));
  // Order matters here: the hover is answered before the click.
  EXPECT_EQ(sounds, (std::vector<int>{g.hoverSound, g.clickSound}));

  // The frame loop ran the new scene's steps in the same frame: the second pass draws the button
  // plain and inert over the hovered one.
  std::vector<rec::Call> labels = Prints(kNextLabel);
  // Two passes with a shadow and a label each make four prints, so the labels are elements 1 and
  // 3.
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(static_cast<unsigned>(labels[1].iarg(2)), kHover);
  EXPECT_EQ(static_cast<unsigned>(labels[3].iarg(2)), kWhite);
  EXPECT_EQ(g.hoverIndex, -1);

  FramesUntilFadeIdle();
  EXPECT_EQ(g.scene, Play);
  EXPECT_EQ(g.stage, 6);
  EXPECT_EQ(g.clearFlag, 0);
  EXPECT_EQ(g.shuffles, 6);
}

TEST_F(StageClearTest, StageSixLeadsToTheRankingThroughItsWiderZone) {
  EnterWaiting(6);
  // Both scores are set together so that the count-up stays finished, and the odd value can be
  // recognised after the scene change.
  g.score = g.shownScore = 2345678;
  rec::SetPointer(220, 400);  // outside the narrower button of the earlier stages
  // This frame hovers with the button up, so the press in the next frame meets a lowered latch.
  rec::SetButtons(0);
  rec::ClearCalls();
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(Prints(kNextLabel).size(), 0u);
  ASSERT_EQ(Prints(kRankingLabel).size(), 2u);
  std::vector<rec::Call> lines = Named("PrintFormattedText");
  bool bonusSeen = false;
  // The bonus is 6 x 100000. Any formatted line may match, because a whole frame was run and not
  // the overlay alone.
  for (const rec::Call& c : lines) bonusSeen = bonusSeen || c.text == u"ステージクリアーボーナス × 600000";
  EXPECT_TRUE(bonusSeen);

  rec::SetButtons(kMouseLeft);
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, PlayToRanking);
  EXPECT_EQ(g.fade, FadeOut);
  FramesUntilFadeIdle();
  EXPECT_EQ(g.scene, Ranking);
  EXPECT_EQ(g.stage, 0);
  // The stage number is reset on the way to the ranking, but the score must survive.
  EXPECT_EQ(g.score, 2345678);
}

}  // namespace
