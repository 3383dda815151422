// The title screen: the menu's pointer zones, the hover sound and click rules, its drawing, and
// each item's scene change through the real frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform.h"
#include "startup.h"
#include "title.h"

namespace {

// Starts nothing by itself. A test calls StartUp to be inside the fade-in, where the menu is
// inert, or StartUpToIdleTitle to have it live at once.
class TitleTest : public GameTest {
 protected:
  int SoundsOf(int sound) {
    int n = 0;
    // Each comparison adds 0 or 1. Requiring kPlayBackground keeps looped music out of the count.
    for (const rec::Call& c : Named("StartSound")) n += c.iarg(0) == sound && c.iarg(1) == kPlayBackground;
    return n;
  }
  // One frame with the pointer at (x, y) and the buttons in `mask`; the calls are those of it.
  void FrameAt(int x, int y, int mask = 0) {
    rec::SetPointer(x, y);
    rec::SetButtons(mask);
    rec::ClearCalls();
    // A failed ASSERT in a helper leaves the helper and not the test, so the calling test goes on
    // with its next line.
    ASSERT_EQ(Frame(), 1);
  }
  // The tops of the highlight boxes drawn in the last frame.
  static std::vector<int> HighlightTops() {
    // A box counts if it spans x 200 to 600 and is 40 high, whatever its colour. A frame that
    // draws the title twice therefore gives two entries.
    std::vector<int> tops;
    for (const rec::Call& c : Named("FillBox"))
      if (c.iarg(0) == 200 && c.iarg(2) == 600 && c.iarg(3) == c.iarg(1) + 40) tops.push_back(c.iarg(1));
    return tops;
  }
  // The first blit from the cursor picture decides, with a source x of 32 meaning the hand. A
  // frame without a cursor gives false, the same as the arrow.
  bool HandCursorDrawn() {
    for (const rec::Call& c : Named("BlitImagePart"))
      if (c.iarg(6) == g.cursorImage) return c.iarg(2) == 32;
    return false;
  }
};

// Packed as red, green and blue from the high byte down; the hovered label is 0xFFBF3F and its box
// 0x3FBFFF.
const unsigned kWhite = (255u << 16) | (255u << 8) | 255u;
const unsigned kHoverLabel = (255u << 16) | (191u << 8) | 63u;
const unsigned kHighlight = (63u << 16) | (191u << 8) | 255u;

TEST_F(TitleTest, PointerZonesStartOnePixelInsideTheBoxesAndLeaveBandsBetweenItems) {
  struct Case {
    int x, y, item;
  };
  // Item n has a box from y 250 + 50 n to 290 + 50 n, and its edges do not count. Item 0 thus
  // takes y 251 to 289 and item 1 starts at 301, which leaves 290 to 300 as a band that belongs to
  // neither. Across, x 201 to 599 counts.
  const Case cases[] = {
      {200, 270, -1}, {600, 270, -1}, {201, 251, 0}, {599, 289, 0}, {400, 250, -1}, {400, 290, -1},
      {400, 300, -1}, {400, 301, 1},  {400, 339, 1}, {400, 340, -1}, {400, 350, -1}, {400, 351, 2},
      {400, 389, 2},  {400, 390, -1}, {201, 370, 2}, {599, 320, 1},  {-5, 270, -1},  {400, 800, -1},
  };
  StartUpToIdleTitle();
  for (const Case& t : cases) {
    SCOPED_TRACE("pointer at (" + std::to_string(t.x) + ", " + std::to_string(t.y) + ")");
    FrameAt(50, 50);  // away from the menu: the hover sound may play again
    FrameAt(t.x, t.y);
    EXPECT_EQ(g.hoverIndex, t.item);
    EXPECT_EQ(SoundsOf(g.hoverSound), t.item >= 0 ? 1 : 0);
    EXPECT_EQ(HandCursorDrawn(), t.item >= 0);
    std::vector<int> expectedTops;
    // For item 2 the box starts at 250 + 50 * 2 = 350.
    if (t.item >= 0) expectedTops.push_back(250 + 50 * t.item);
    EXPECT_EQ(HighlightTops(), expectedTops);
    EXPECT_EQ(g.scene, Title);
  }
}

TEST_F(TitleTest, HoverSoundReplaysThroughABandButNotOnAJumpBetweenItems) {
  StartUpToIdleTitle();
  FrameAt(400, 270);
  EXPECT_EQ(SoundsOf(g.hoverSound), 1);
  // Moving within an item keeps the latch set, so the sound is not repeated.
  FrameAt(410, 280);  // still over item 0
  EXPECT_EQ(SoundsOf(g.hoverSound), 0);
  FrameAt(400, 295);  // the band between items 0 and 1
  EXPECT_EQ(g.hoverSoundLatch, 0);
  FrameAt(400, 320);
  EXPECT_EQ(SoundsOf(g.hoverSound), 1);
  // No frame saw the pointer off the items, so the latch is still set and item 2 lights up in
  // silence.
  FrameAt(400, 370);  // straight into item 2 from item 1
  EXPECT_EQ(g.hoverIndex, 2);
  EXPECT_EQ(SoundsOf(g.hoverSound), 0);
  FrameAt(700, 370);  // out to the side
  EXPECT_EQ(g.hoverSoundLatch, 0);
  FrameAt(400, 370);
  EXPECT_EQ(SoundsOf(g.hoverSound), 1);
}

TEST_F(TitleTest, SoundLatchLeftByAnEarlierScreenHoldsTheSoundUntilThePointerLeavesTheItems) {
  // StartUp leaves the fade-in running, which the first check needs.
  StartUp();
  g.hoverSoundLatch = 1;
  rec::SetPointer(400, 320);
  // Fading in: the menu takes nothing, not even the hover.
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.hoverIndex, -1);
  FramesUntilFadeIdle();
  // Highlight and hand do not depend on the sound latch; the sound alone is held back.
  FrameAt(400, 320);
  EXPECT_EQ(g.hoverIndex, 1);
  EXPECT_TRUE(HandCursorDrawn());
  EXPECT_EQ(SoundsOf(g.hoverSound), 0);
  // One frame in the band clears the latch, so coming back to the same item plays the sound.
  FrameAt(400, 295);
  FrameAt(400, 320);
  EXPECT_EQ(SoundsOf(g.hoverSound), 1);
}

TEST_F(TitleTest, PointerOnAnItemDuringTheFadeInLightsItUpInTheFirstIdleFrame) {
  StartUp();
  rec::SetPointer(400, 270);
  int frames = 0;
  // The pointer rests on item 0 for the whole fade. The limit of 60 frames ends the loop if the
  // fade does not finish.
  while (g.fade != FadeIdle) {
    rec::ClearCalls();
    ASSERT_EQ(Frame(), 1);
    ++frames;
    ASSERT_EQ(SoundsOf(g.hoverSound), 0) << "frame " << frames;
    ASSERT_EQ(HighlightTops(), std::vector<int>{}) << "frame " << frames;
    ASSERT_LT(frames, 60);
  }
  // The pointer has not moved; the fade reaching idle is what makes the menu answer.
  FrameAt(400, 270);
  EXPECT_EQ(SoundsOf(g.hoverSound), 1);
  EXPECT_EQ(HighlightTops(), std::vector<int>{250});
  EXPECT_TRUE(HandCursorDrawn());
}

TEST_F(TitleTest, OnlyTheLeftButtonAloneFirstSeenUpClicks) {
  StartUpToIdleTitle();
  FrameAt(400, 320, kMouseLeft | kMouseRight);
  EXPECT_EQ(g.scene, Title) << "mask 3 is no click";
  EXPECT_EQ(g.mouseLatch, 3);
  // Letting go of the right button leaves mask 1, which looks like a left click on its own. The
  // latch still holds 3 from the frame before, so it does not count.
  FrameAt(400, 320, kMouseLeft);
  EXPECT_EQ(g.scene, Title) << "the latch saw a button down";
  FrameAt(400, 320, 0);
  EXPECT_EQ(g.mouseLatch, 0);
  // Leaving for the band clears the sound latch, so the next frame can play the hover sound as
  // well as the click.
  FrameAt(400, 295, 0);
  // Entering and pressing in one frame: the hover sound, then the click sound.
  FrameAt(400, 320, kMouseLeft);
  EXPECT_EQ(g.scene, TitleToRanking);
  EXPECT_EQ(g.fade, FadeOut);
  std::vector<int> sounds;
  for (const rec::Call& c : Named("StartSound")) sounds.push_back(c.iarg(0));
  EXPECT_EQ(sounds, (std::vector<int>{g.hoverSound, g.clickSound}));
}

TEST_F(TitleTest, APressCarriedOntoAnItemClicksIfTheLastRefreshSawTheButtonUp) {
  StartUpToIdleTitle();
  FrameAt(400, 320, 0);  // refreshes the latch with the button up
  // Pressed beside the menu. The latch is refreshed only over an item, so it keeps the 0 from the
  // frame before.
  FrameAt(100, 320, kMouseLeft);
  FrameAt(100, 270, kMouseLeft);  // held outside: the latch is not refreshed
  EXPECT_EQ(g.mouseLatch, 0);
  // The latch still says the button was up, so the held press counts as new as soon as it reaches
  // an item.
  FrameAt(400, 270, kMouseLeft);
  EXPECT_EQ(g.scene, TitleToPlay);
  EXPECT_EQ(SoundsOf(g.clickSound), 1);
}

TEST_F(TitleTest, APressCarriedOntoAnItemDoesNotClickIfTheLastRefreshSawTheButtonDown) {
  StartUpToIdleTitle();
  g.mouseLatch = 1;               // a press seen by the previous screen's button
  FrameAt(400, 320, kMouseLeft);  // held over an item: no click, the latch stays down
  EXPECT_EQ(g.scene, Title);
  FrameAt(100, 320, 0);           // released outside: the latch does not see it
  FrameAt(100, 320, kMouseLeft);  // pressed again outside
  // A press made after a real release, but the latch still holds 1 because both happened outside
  // the items.
  FrameAt(400, 370, kMouseLeft);
  EXPECT_EQ(g.scene, Title);
  EXPECT_EQ(SoundsOf(g.clickSound), 0);
  // Released over the item, which refreshes the latch; the press in the next frame then clicks.
  FrameAt(400, 370, 0);
  FrameAt(400, 370, kMouseLeft);
  EXPECT_EQ(g.scene, Quit);
}

TEST_F(TitleTest, MenuDrawsInItsOrderWithTheHoveredItemOverItsBox) {
  StartUp();
  rec::ClearCalls();
  // Set by hand, because DrawTitle is called alone here and draws from the state it finds.
  g.hoverIndex = 1;
  DrawTitle();
  std::vector<std::string> ops;
  for (const rec::Call& c : rec::Calls()) ops.push_back(c.op);
  // The picture comes first, then the three items, the version and the credit line. Item 1 adds a
  // blend, a box and a blend before its own text, so the label lands on top of the box.
  const std::vector<std::string> expectedOps = {
      "BlitImage",   "MeasureText", "PrintText",   "SelectBlend", "FillBox",
      "SelectBlend", "MeasureText", "PrintText",   "MeasureText", "PrintText",
      "PrintFormattedText", "MeasureText", "PrintText"};
  ASSERT_EQ(ops, expectedOps);
  const auto& calls = rec::Calls();
  EXPECT_EQ(calls[0].iarg(0), 0);
  EXPECT_EQ(calls[0].iarg(1), 80);
  EXPECT_EQ(calls[0].iarg(2), g.titleImage);
  EXPECT_EQ(calls[0].iarg(3), 1);

  struct Label {
    // Index of the print in the call list; the call just before it is the measure for the same
    // text.
    std::size_t at;
    const char16_t* text;
    int x, y;
    unsigned colour;
  };
  // Centred on 400 at 36 pixels a character: seven characters are 252 wide and start at 400 - 126
  // = 274, ten start at 220 and four at 328.
  const Label labels[] = {
      {2, u"ゲームスタート", 274, 250, kWhite},
      {7, u"ハイスコアランキング", 220, 300, kHoverLabel},
      {9, u"おしまい", 328, 350, kWhite},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(U8(l.text));
    const rec::Call& measure = calls[l.at - 1];
    EXPECT_EQ(measure.text, l.text);
    EXPECT_EQ(measure.iarg(1), g.font36);
    const rec::Call& print = calls[l.at];
    EXPECT_EQ(print.text, l.text);
    EXPECT_EQ(print.iarg(0), l.x);
    EXPECT_EQ(print.iarg(1), l.y);
    EXPECT_EQ(static_cast<unsigned>(print.arg(2)), l.colour);
    EXPECT_EQ(print.iarg(3), g.font36);
  }
  EXPECT_EQ(calls[3].iarg(0), kBlendAdd);
  EXPECT_EQ(calls[3].iarg(1), 100);
  EXPECT_EQ(calls[4].iarg(0), 200);
  EXPECT_EQ(calls[4].iarg(1), 300);
  EXPECT_EQ(calls[4].iarg(2), 600);
  EXPECT_EQ(calls[4].iarg(3), 340);
  EXPECT_EQ(static_cast<unsigned>(calls[4].arg(4)), kHighlight);
  EXPECT_EQ(calls[5].iarg(0), kBlendNone);
  EXPECT_EQ(calls[5].iarg(1), 0);

  const rec::Call& version = calls[10];
  EXPECT_EQ(version.text, u"Ver.1.13");
  EXPECT_EQ(version.iarg(0), 600);
  EXPECT_EQ(version.iarg(1), 160);
  EXPECT_EQ(static_cast<unsigned>(version.arg(2)), kWhite);
  EXPECT_EQ(version.iarg(3), g.font36);

  const rec::Call& creditWidth = calls[11];
  const rec::Call& credit = calls[12];
  EXPECT_EQ(creditWidth.text, credit.text);
  EXPECT_EQ(creditWidth.iarg(1), g.font36);
  EXPECT_FALSE(credit.text.empty());
  EXPECT_EQ(credit.text.find(u'\n'), std::u16string::npos) << "one line";
  // At most 760 of the 800 pixels, so the centred line keeps at least 20 free on each side.
  EXPECT_LE(creditWidth.iarg(2), 760) << "fits the picture";
  EXPECT_EQ(credit.iarg(0), 400 - creditWidth.iarg(2) / 2);
  EXPECT_EQ(credit.iarg(1), 544);
  EXPECT_EQ(static_cast<unsigned>(credit.arg(2)), kWhite);
  // The shared width field holds the last measurement made, and that is the credit line's.
  EXPECT_EQ(g.textWidth, creditWidth.iarg(2));

  rec::ClearCalls();
  g.hoverIndex = -1;
  DrawTitle();
  EXPECT_EQ(rec::CountOf("FillBox"), 0);
  // Without a hovered item the blend mode is not touched at all, so the two blend calls belong to
  // the highlight box.
  EXPECT_EQ(rec::CountOf("SelectBlend"), 0);
  for (const rec::Call& c : Named("PrintText")) EXPECT_EQ(static_cast<unsigned>(c.arg(2)), kWhite);
}

TEST_F(TitleTest, ClickedItemStaysLitThroughTheFadeOutAndTheMenuIgnoresThePointer) {
  StartUpToIdleTitle();
  FrameAt(400, 370, kMouseLeft);
  ASSERT_EQ(g.scene, Quit);
  // The click frame draws the title twice, the clicked item lit both times.
  EXPECT_EQ(HighlightTops(), (std::vector<int>{350, 350}));
  EXPECT_EQ(FadeOverlayAlphas(), std::vector<int>{0});
  // The pointer moves to item 0 with the button up. During the fade-out the clicked item must stay
  // selected, with no hand cursor and no sound.
  FrameAt(400, 270, 0);
  EXPECT_EQ(g.hoverIndex, 2);
  EXPECT_EQ(HighlightTops(), std::vector<int>{350});
  EXPECT_FALSE(HandCursorDrawn());
  EXPECT_EQ(rec::CountOf("StartSound"), 0);
}

TEST_F(TitleTest, GameStartFadesOutIntoPlayAtStageOne) {
  StartUpToIdleTitle();
  FrameAt(400, 270, kMouseLeft);
  ASSERT_EQ(g.scene, TitleToPlay);
  ASSERT_EQ(g.fade, FadeOut);
  // The click frame draws the overlay at 0 and then raises it to 5.
  ASSERT_EQ(g.fadeAlpha, 5);  // drawn at 0 in the click frame
  rec::SetButtons(0);
  // Steps of 5 from 5 reach 255 after 50 frames. The fade is then finished, but the scene changes
  // in the frame after that.
  Frames(50);
  EXPECT_EQ(g.scene, TitleToPlay);
  EXPECT_EQ(g.fade, FadeFinished);
  Frames(1);
  EXPECT_EQ(g.scene, Play);
  EXPECT_EQ(g.stage, 1);
  EXPECT_EQ(g.stageWidth, 10);
  EXPECT_EQ(g.fade, FadeIn);
}

TEST_F(TitleTest, RankingItemFadesOutIntoTheRankingScreen) {
  StartUpToIdleTitle();
  FrameAt(400, 320, kMouseLeft);
  ASSERT_EQ(g.scene, TitleToRanking);
  ASSERT_EQ(g.fade, FadeOut);
  rec::SetButtons(0);
  // The same length as the way into play, again with one more frame for the change of scene.
  Frames(50);
  EXPECT_EQ(g.scene, TitleToRanking);
  Frames(1);
  EXPECT_EQ(g.scene, Ranking);
  EXPECT_EQ(g.fade, FadeIn);
  EXPECT_EQ(g.stage, 0);
}

TEST_F(TitleTest, QuitEndsTheLoopAndGameMainReturnsZero) {
  // The mouse player: once the title is idle, press on "おしまい".
  rec::SetPumpHook([](int pump) {
    // Pressing waits for the idle title, since the menu ignores the pointer during the fade-in.
    // GameMain runs start-up and loop by itself, so the hook is the test's way in.
    if (g.scene == Title && g.fade == FadeIdle) {
      rec::SetPointer(400, 370);
      rec::SetButtons(kMouseLeft);
    }
    if (pump > 400) rec::CurrentInput().windowClosed = true;  // a stuck loop ends the test
  });
  EXPECT_EQ(GameMain(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(g.scene, Quit);
  // The loop ends once the fade-out has run to its end, not at the click.
  EXPECT_EQ(g.fade, FadeFinished);
  // The hook closes the window only after pump 400, so a lower count shows that the menu item
  // ended the game.
  EXPECT_LT(rec::PumpCount(), 400);
  EXPECT_EQ(rec::CountOf("ShutdownPlatform"), 1);
}

}  // namespace
