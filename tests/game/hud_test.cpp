// The play HUD: the section order of DrawHudAndOverlays, the score clamp and count-up, the two
// bottom buttons with their highlight and labels, and the points popup.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "hud.h"
#include "play_board.h"
#include "play_rules.h"

namespace {

class HudTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartUpToIdleTitle();
    play::EnterIdlePlay();
    rec::ClearCalls();
  }
};

unsigned Grey() { return PackRgb(63, 63, 63); }
unsigned White() { return PackRgb(255, 255, 255); }
unsigned HighlightColour() { return PackRgb(191, 191, 31); }

// One recorded call in a comparable form: name, whole-number arguments, text.
std::string Describe(const rec::Call& c) {
  // Expected and recorded calls are compared as strings, so the overload below has to keep the
  // same format: commas between arguments, and the text after a space only if there is one.
  std::string s = c.op;
  s += "(";
  for (int i = 0; i < c.argCount; ++i) s += (i ? "," : "") + std::to_string(c.iarg(i));
  s += ")";
  if (!c.text.empty()) s += " " + U8(c.text);
  return s;
}

std::string Describe(const char* op, std::vector<long long> args, const std::u16string& text = u"") {
  std::string s = op;
  s += "(";
  for (std::size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + std::to_string(args[i]);
  s += ")";
  if (!text.empty()) s += " " + U8(text);
  return s;
}

// The calls of the HUD section alone: from the start of the recording up to the blend reset that
// ends the popup, so that the overlay and roulette sections that may follow are left out.
std::vector<rec::Call> HudCalls() {
  const std::vector<rec::Call>& calls = rec::Calls();
  std::vector<rec::Call> out;
  // Button highlights end in the same blend reset as the popup. Waiting for the white shuffle
  // label, the last text before the popup, keeps the search from stopping at one of those earlier
  // resets.
  bool labelSeen = false;
  for (const rec::Call& c : calls) {
    // Stored before the end test, so the closing blend reset is part of the result; the popup test
    // reads it through back().
    out.push_back(c);
    std::string op = c.op;
    if (op == "PrintFormattedText" && c.text.rfind(u"シャッフル", 0) == 0 && c.iarg(2) == static_cast<int>(White()))
      labelSeen = true;
    if (labelSeen && op == "SelectBlend" && c.iarg(0) == kBlendNone) break;
  }
  return out;
}

// Which bottom buttons the last HUD run lit: bit 0 left, bit 1 right.
int LitButtons() {
  std::vector<rec::Call> calls = HudCalls();
  int lit = 0;
  // Looks at three neighbouring calls at a time. Writing the bound as i + 2 < size() keeps it
  // correct for an empty or very short list, where an unsigned size() - 2 would wrap around.
  for (std::size_t i = 0; i + 2 < calls.size(); ++i) {
    const rec::Call& blend = calls[i];
    const rec::Call& box = calls[i + 1];
    // A highlight is recognised by its additive blend of 100. The box must follow directly and the
    // blend reset directly after that, otherwise the expectations below fail.
    if (std::string(blend.op) != "SelectBlend" || blend.iarg(0) != kBlendAdd || blend.iarg(1) != 100) continue;
    EXPECT_EQ(std::string(box.op), "FillBox");
    EXPECT_EQ(box.iarg(4), static_cast<int>(HighlightColour()));
    EXPECT_EQ(Describe(calls[i + 2]), "SelectBlend(0,0)");
    // The box must match a button exactly to set its bit: 1 for left, 2 for right, 3 for both. A
    // highlight drawn elsewhere sets neither.
    if (box.iarg(0) == 32 && box.iarg(1) == 528 && box.iarg(2) == 384 && box.iarg(3) == 572) lit |= 1;
    if (box.iarg(0) == 416 && box.iarg(1) == 528 && box.iarg(2) == 768 && box.iarg(3) == 572) lit |= 2;
  }
  return lit;
}

// Returns the first match, which is the shadow print; the white print after it has the same text.
// Without a score in the recording the result is empty.
std::u16string ScoreText() {
  for (const rec::Call& c : HudCalls())
    if (std::string(c.op) == "PrintFormattedText" && c.text.rfind(u"スコア", 0) == 0) return c.text;
  return u"";
}

// The popup's draw in the last HUD run, if any: its text, position and the alpha in force.
struct PopupDraw {
  bool drawn = false;
  std::u16string text;
  int x = 0, y = 0, alpha = 0;
};

PopupDraw LastPopup() {
  PopupDraw popup;
  int alpha = -1;
  for (const rec::Call& c : HudCalls()) {
    std::string op = c.op;
    // Follows the blend in force as the calls go by, so the popup gets the alpha that applied when
    // it was printed. A value of -1 means that alpha blending was off.
    if (op == "SelectBlend") alpha = c.iarg(0) == kBlendAlpha ? c.iarg(1) : -1;
    if (op == "PrintFormattedText" && c.text.rfind(u"＋", 0) == 0) {
      popup.drawn = true;
      popup.text = c.text;
      popup.x = c.iarg(0);
      popup.y = c.iarg(1);
      popup.alpha = alpha;
    }
  }
  return popup;
}

void RunHud() {
  // Clearing first means that the helpers above see this run only, starting with its frame
  // picture.
  rec::ClearCalls();
  DrawHudAndOverlays();
}

TEST_F(HudTest, PlaySceneDrawsFrameTextsButtonsAndPopupInThisOrder) {
  g.stage = 3;
  g.score = 1234;
  g.shownScore = 1234;
  g.shuffles = 5;
  g.points = 40;
  g.popupAlpha = 255;
  g.popupX = 300;
  g.popupY = 200;
  // The pointer is on the left button, so its highlight appears in the list, after the box and
  // before the label. The right button has none.
  rec::SetPointer(100, 550);
  RunHud();
  const long long grey = Grey(), white = White(), f = g.font36;
  std::vector<std::string> expected = {
      Describe("BlitImage", {0, 0, g.frameImage, 1}),
      Describe("PrintFormattedText", {34, 16, grey, f}, u"ステージ 3"),
      Describe("PrintFormattedText", {32, 14, white, f}, u"ステージ 3"),
      Describe("PrintFormattedText", {476, 16, grey, f}, u"スコア 00001234"),
      Describe("PrintFormattedText", {474, 14, white, f}, u"スコア 00001234"),
      Describe("ReadPointerPosition", {100, 550}),
      Describe("FillBox", {32, 528, 384, 572, PackRgb(0, 127, 191)}),
      Describe("FillBox", {34, 530, 382, 570, PackRgb(63, 191, 255)}),
      Describe("FillBox", {35, 531, 381, 569, PackRgb(127, 223, 255)}),
      Describe("OutlineBox", {32, 528, 384, 572, PackRgb(0, 0, 0)}),
      Describe("SelectBlend", {2, 100}),
      Describe("FillBox", {32, 528, 384, 572, HighlightColour()}),
      Describe("SelectBlend", {0, 0}),
      Describe("PrintText", {36, 532, grey, f}, u"タイトル画面へ戻る"),
      Describe("PrintText", {34, 530, white, f}, u"タイトル画面へ戻る"),
      Describe("FillBox", {416, 528, 768, 572, PackRgb(0, 127, 191)}),
      Describe("FillBox", {418, 530, 766, 570, PackRgb(63, 191, 255)}),
      Describe("FillBox", {419, 531, 765, 569, PackRgb(127, 223, 255)}),
      Describe("OutlineBox", {416, 528, 768, 572, PackRgb(0, 0, 0)}),
      Describe("PrintFormattedText", {420, 532, grey, f}, u"シャッフル × 05"),
      Describe("PrintFormattedText", {418, 530, white, f}, u"シャッフル × 05"),
      Describe("SelectBlend", {1, 255}),
      Describe("PrintFormattedText", {320, 200, white, f}, u"＋40"),
      Describe("SelectBlend", {0, 0}),
  };
  std::vector<std::string> actual;
  for (const rec::Call& c : rec::Calls()) actual.push_back(Describe(c));
  // All recorded calls are compared, not just those from HudCalls, so this also shows that nothing
  // is drawn after the popup in idle play.
  EXPECT_EQ(actual, expected);
  // The popup was printed at 255 and faded by 5 afterwards.
  EXPECT_EQ(g.popupAlpha, 250);
}

TEST_F(HudTest, FramePictureInEverySceneAndTheHudInThePlayScenesOnly) {
  const int scenes[] = {Title, TitleToPlay, Play, PlayToTitle, Retry, NextStage, PlayToRanking,
                        Quit, TitleToRanking, Ranking, RankingToTitle};
  for (int scene : scenes) {
    SCOPED_TRACE(testing::Message() << "scene " << scene);
    // Relies on the order of the scene values: the play scenes must stay contiguous from Play to
    // PlayToRanking.
    bool play = scene >= Play && scene <= PlayToRanking;
    g.scene = scene;
    // The gap of 400 makes a twentieth of 20, so a run that includes the HUD moves the shown score
    // from 100 to 120 and the popup alpha from 100 to 95. Elsewhere both must stay put.
    g.score = 500;
    g.shownScore = 100;
    g.popupAlpha = 100;
    RunHud();
    ASSERT_FALSE(rec::Calls().empty());
    EXPECT_EQ(Describe(rec::Calls()[0]), Describe("BlitImage", {0, 0, g.frameImage, 1}));
    bool hudDrawn = false;
    for (const rec::Call& c : rec::Calls())
      if (c.text.rfind(u"ステージ", 0) == 0) hudDrawn = true;
    EXPECT_EQ(hudDrawn, play);
    EXPECT_EQ(g.shownScore, play ? 120 : 100);
    EXPECT_EQ(g.popupAlpha, play ? 95 : 100);
    // For these scenes the frame picture has to be the only call.
    if (scene == Title || scene == TitleToPlay || scene == Quit || scene == TitleToRanking) {
      EXPECT_EQ(rec::Calls().size(), 1u);
    }
  }
}

TEST_F(HudTest, ScoreIsClampedInPlaceToEightDigits) {
  struct Case {
    int score, stored;
  } cases[] = {{100000000, 99999999}, {INT_MAX, 99999999}, {99999999, 99999999},
               {-1, 0},               {INT_MIN, 0},         {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "score " << c.score);
    g.score = c.score;
    // The shown score already equals the clamped value, so the count-up has nothing to add and
    // only the clamp is tested.
    g.shownScore = c.stored;
    RunHud();
    EXPECT_EQ(g.score, c.stored);
    EXPECT_EQ(g.shownScore, c.stored);
  }
  g.score = 123456789;
  g.shownScore = 99999999;
  RunHud();
  EXPECT_EQ(U8(ScoreText()), "スコア 99999999");
}

// The values shownScore takes from `from` until it reaches `to`.
std::vector<int> CountUp(int from, int to) {
  g.shownScore = from;
  g.score = to;
  std::vector<int> values;
  // The limit of 1000 steps turns a count-up that stalls into a wrong size instead of an endless
  // loop. The longest one tested takes 312 steps.
  for (int step = 0; step < 1000 && g.shownScore != to; ++step) {
    AdvanceShownScore();
    values.push_back(g.shownScore);
  }
  return values;
}

// From 0 to 40 the first step is 40 / 20 = 2. Gaps between 20 and 40 also round up to 2, so ten
// steps reach 20; from there the gap is at most 20 and twenty single steps follow, 30 in all.
// Rounding up is what keeps a small gap from giving a step of 0.
TEST_F(HudTest, CountUpStepsByATwentiethOfTheGapRoundedUp) {
  std::vector<int> forty = CountUp(0, 40);
  std::vector<int> expected;
  for (int v = 2; v <= 20; v += 2) expected.push_back(v);
  for (int v = 21; v <= 40; ++v) expected.push_back(v);
  EXPECT_EQ(forty, expected);
  EXPECT_EQ(forty.size(), 30u);

  EXPECT_EQ(CountUp(0, 100000).size(), 178u);
  EXPECT_EQ(CountUp(500, 501), std::vector<int>{501});
  // A gap of 21 gives 1.05, rounded up to 2. The remaining 19 points take one step each, so there
  // are 20 steps.
  std::vector<int> twentyOne = CountUp(0, 21);
  ASSERT_EQ(twentyOne.size(), 20u);
  EXPECT_EQ(twentyOne[0], 2);
  EXPECT_EQ(twentyOne[1], 3);
  EXPECT_EQ(CountUp(0, 99999999).size(), 312u) << "the longest count-up still arrives";
}

// The expected steps depend on float arithmetic. Exactly, 20000001 / 20 is 1000000.05 and would
// round up to 1000001, and 4194305.2 would round up to 4194306. In single precision the fraction
// is lost before the rounding up, so the steps are one smaller. The third gap gives 838861 either
// way.
TEST_F(HudTest, CountUpWorksInSinglePrecisionBeyondTwoToTheTwentyFour) {
  struct Case {
    int gap, step;
  } cases[] = {
      {20000001, 1000000},  // the gap as a float is 20000000
      {83886104, 4194305},  // the quotient 4194305.2 rounds to 4194305 in single precision
      {16777217, 838861},
  };
  for (const Case& c : cases) {
    g.shownScore = 0;
    g.score = c.gap;
    AdvanceShownScore();
    EXPECT_EQ(g.shownScore, c.step) << "gap " << c.gap;
  }
}

// There is no counting down: a shown score that is too high drops to the score in a single step.
// Once they are equal, further calls change nothing.
TEST_F(HudTest, ShownScoreAboveOrAtTheScoreTakesTheScoreAtOnce) {
  g.shownScore = 5000;
  g.score = 2500;
  AdvanceShownScore();
  EXPECT_EQ(g.shownScore, 2500);
  AdvanceShownScore();
  EXPECT_EQ(g.shownScore, 2500);
}

TEST_F(HudTest, ScoreTextShowsTheValueBeforeEachRunsStep) {
  g.score = 1000;
  g.shownScore = 1000;
  RunHud();
  g.score = g.score + 40;  // an award of 40
  // Each run prints first and steps afterwards, so run 0 still shows 1000. A gap of 40 needs 30
  // steps, so run 29 shows 1039 and run 30 is the first to show 1040.
  for (int run = 0; run <= 30; ++run) {
    RunHud();
    std::string shown = U8(ScoreText());
    if (run == 0) {
      EXPECT_EQ(shown, "スコア 00001000");
    }
    if (run == 29) {
      EXPECT_EQ(shown, "スコア 00001039");
    }
    if (run == 30) {
      EXPECT_EQ(shown, "スコア 00001040");
    }
  }
}

// The left and top edges belong to a button while the right and bottom coordinates of its box do
// not: columns 32 to 383 or 416 to 767, rows 528 to 571. The dialog buttons differ in leaving out
// their left and top edges too.
TEST_F(HudTest, HighlightCoversEachButtonsBoxEndingAtRow571) {
  struct Case {
    int x, y, lit;
  } cases[] = {
      {383, 571, 1}, {384, 571, 0}, {32, 528, 1},  {31, 540, 0},  {100, 527, 0}, {100, 572, 0},
      {416, 528, 2}, {767, 571, 2}, {768, 571, 0}, {415, 540, 0}, {600, 572, 0}, {-5, 550, 0},
  };
  for (const Case& c : cases) {
    rec::SetPointer(c.x, c.y);
    RunHud();
    EXPECT_EQ(LitButtons(), c.lit) << "pointer " << c.x << ", " << c.y;
  }
}

TEST_F(HudTest, HighlightWaitsForFadeDialogsClearGameOverAndRouletteButNotSceneOrShuffle) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing and change only the
    // global state.
    void (*apply)();
    bool lit;
  } cases[] = {
      {"idle", [] {}, true},
      {"fading in", [] { g.fade = FadeIn; }, false},
      {"fading out", [] { g.fade = FadeOut; }, false},
      {"back-to-title dialog", [] { g.dialogFlag = 1; }, false},
      {"stage cleared", [] { g.clearFlag = 1; }, false},
      {"game over", [] { g.overFlag = 1; }, false},
      {"roulette", [] { g.rouletteState = RouletteSpinning; }, false},
      {"another play scene", [] { g.scene = PlayToTitle; }, true},
      {"board sliding", [] { g.shuffleAnim = ShuffleSlideOut; g.boardSlide = -200; }, true},
      {"no shuffle left", [] { g.shuffles = 0; }, true},
  };
  for (const Case& c : cases) {
    // Returns to idle play before each case, so the condition set by the previous one does not
    // carry over.
    play::EnterIdlePlay();
    c.apply();
    rec::SetPointer(600, 550);
    RunHud();
    // The pointer is on the right button, hence 2. It lights even with no shuffle left, so the
    // highlight does not tell whether a click would have an effect.
    EXPECT_EQ(LitButtons(), c.lit ? 2 : 0) << c.what;
  }
}

TEST_F(HudTest, ShuffleLabelShowsTwoDigits) {
  for (int shuffles : {0, 7, 12}) {
    g.shuffles = shuffles;
    RunHud();
    std::vector<std::u16string> labels;
    for (const rec::Call& c : HudCalls())
      if (c.text.rfind(u"シャッフル", 0) == 0) labels.push_back(c.text);
    // Builds the expected number by hand: one leading zero below 10, none from 10 on, so 7 becomes
    // 07 and 12 stays 12.
    std::u16string number = shuffles < 10 ? u"0" : u"";
    for (char ch : std::to_string(shuffles)) number += static_cast<char16_t>(ch);
    // Two equal labels are expected, the shadow and the white text.
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"シャッフル × " + number, u"シャッフル × " + number}));
  }
}

TEST_F(HudTest, PopupFadesOverFiftyOneRunsAndRestartsAtANewAward) {
  g.points = 160;
  g.popupAlpha = 255;
  g.popupX = 250;
  g.popupY = 300;
  for (int run = 1; run <= 53; ++run) {
    RunHud();
    PopupDraw popup = LastPopup();
    // Run 1 draws at 255 and run 51 at 5. The alpha then reaches 0, and runs 52 and 53 print no
    // popup.
    EXPECT_EQ(popup.drawn, run <= 51) << "run " << run;
    if (popup.drawn) {
      EXPECT_EQ(popup.alpha, 255 - 5 * (run - 1)) << "run " << run;
      EXPECT_EQ(U8(popup.text), "＋160");
      // The text is printed 20 pixels to the right of the stored position and at the same height.
      EXPECT_EQ(popup.x, 270);
      EXPECT_EQ(popup.y, 300);
    }
    // The blend reset comes even in runs that print no popup. HudCalls depends on it to find the
    // end of the HUD section.
    EXPECT_EQ(Describe(HudCalls().back()), "SelectBlend(0,0)") << "run " << run;
  }
  EXPECT_EQ(g.popupAlpha, 0);

  // A group clicked while an earlier popup still fades: new value, new place, full opacity.
  play::PlaceBoard(10, 10, {"22", "33"});
  g.popupAlpha = 100;
  rec::SetPointer(play::PointerX(1), play::PointerY(14));
  rec::SetButtons(kMouseLeft);
  // UpdatePlay handles the click and sets the popup's value, place and alpha; the HUD run after it
  // then draws the first frame at 255.
  UpdatePlay();
  RunHud();
  PopupDraw popup = LastPopup();
  EXPECT_EQ(popup.alpha, 255);
  EXPECT_EQ(U8(popup.text), "＋60");
  EXPECT_EQ(popup.x, play::PointerX(1) + 20);
  EXPECT_EQ(popup.y, play::PointerY(14));
}

// Clicking a roulette group starts the wheel without an award of its own. The popup's position
// follows the click, but its number stays 640 and its alpha carries on from 200 instead of
// restarting at 255.
TEST_F(HudTest, RouletteGroupMovesAFadingPopupWithItsOldNumber) {
  play::PlaceBoard(20, 10, {"RR", "11"});
  play::EnterIdlePlay(4);
  g.points = 640;
  g.popupAlpha = 200;
  g.popupX = 10;
  g.popupY = 20;
  rec::SetPointer(play::PointerX(1), play::PointerY(13));
  rec::SetButtons(kMouseLeft);
  UpdatePlay();
  // If the click had missed the group, the popup checks below would say nothing about roulette, so
  // the test stops here.
  ASSERT_EQ(g.rouletteState, RouletteSpinning);
  RunHud();
  PopupDraw popup = LastPopup();
  ASSERT_TRUE(popup.drawn);
  EXPECT_EQ(popup.alpha, 200);
  EXPECT_EQ(U8(popup.text), "＋640");
  EXPECT_EQ(popup.x, play::PointerX(1) + 20);
  EXPECT_EQ(popup.y, play::PointerY(13));
}

}  // namespace
