// The game-over and back-to-title dialogs: layout, button zones, the hover-sound and click rules,
// the answers, and the second pass in the frame of a scene change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs.h"
#include "game_fixture.h"
#include "play_board.h"

namespace {

const unsigned kShadow = 0x3F3F3F;
const unsigned kWhite = 0xFFFFFF;
const unsigned kHover = 0xFFBF3F;
const unsigned kHighlight = 0x3FBFFF;

enum WhichDialog { GameOver, BackToTitle };

class DialogsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartUpToIdleTitle();
  }

  // Idle play with the dialog's flag up over a board that still has a move (so the play rules
  // neither clear the stage nor end the game again underneath).
  static void Open(WhichDialog which) {
    play::EnterIdlePlay(2);
    play::PlaceBoard(10, 10, {"11", "23"});
    if (which == GameOver) g.overFlag = 1;
    else g.dialogFlag = 1;
    // Every case starts with the hover sound unlatched, so a run that lands on a button must play
    // it. Tests that need it latched set it to 1 after calling this.
    g.hoverSoundLatch = 0;
    // Both scores are equal, so no count-up is pending. The value also feeds the scene-change
    // test, where a completed retry halves 5000 to 2500.
    g.score = g.shownScore = 5000;
  }

  static void RunDialog(WhichDialog which) {
    if (which == GameOver) RunGameOverDialog();
    else RunBackToTitleDialog();
  }

  // Counts starts of one sound since the last ClearCalls, so tests that clear once and run several
  // frames read a running total.
  static int SoundsStarted(int sound) {
    int n = 0;
    for (const rec::Call& c : rec::CallsNamed("StartSound"))
      if (c.iarg(0) == sound) ++n;
    return n;
  }

  // Matches the whole text, not a prefix. One drawing of the dialog prints each text twice, shadow
  // first, so index 0 is the shadow and index 1 the text itself, whose colour shows whether it is
  // hovered.
  static std::vector<rec::Call> Prints(const std::u16string& text) {
    std::vector<rec::Call> out;
    for (const rec::Call& c : rec::CallsNamed("PrintText"))
      if (c.text == text) out.push_back(c);
    return out;
  }

  // Recognises a highlight by its left and right edges and its colour. Top and bottom are left to
  // the caller, since they tell which button is lit.
  static std::vector<rec::Call> Highlights() {
    std::vector<rec::Call> out;
    for (const rec::Call& c : rec::CallsNamed("FillBox"))
      if (c.iarg(0) == 300 && c.iarg(2) == 500 && static_cast<unsigned>(c.iarg(4)) == kHighlight) out.push_back(c);
    return out;
  }
};

TEST_F(DialogsTest, LayoutOfBothDialogs) {
  struct Text {
    std::u16string text;
    int y, size;
  };
  struct Case {
    WhichDialog which;
    std::vector<Text> texts;  // in drawing order
  } cases[] = {
      {GameOver, {{u"ゲームオーバー", 200, 60}, {u"もう一度挑戦しますか？？", 270, 36}, {u"はい", 380, 36}, {u"いいえ", 430, 36}}},
      {BackToTitle,
       {{u"タイトル画面へ戻る", 200, 60},
        {u"タイトル画面へ戻りますか？？", 270, 36},
        {u"プレイ中のデータは保存されません。", 310, 36},
        {u"はい", 380, 36},
        {u"いいえ", 430, 36}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which == GameOver ? "game over" : "back to title");
    Open(c.which);
    // This point is off both buttons, so no highlight, cursor change or hover sound adds calls to
    // the sequence compared below.
    rec::SetPointer(100, 100);
    rec::ClearCalls();
    RunDialog(c.which);

    // Pointer first, then per text: alpha on, measure, shadow, alpha off, measure, text.
    std::vector<std::string> expected = {"ReadPointerPosition"};
    // Each text costs six calls, so the game-over dialog with four texts gives 1 + 24 = 25 calls
    // and the back-to-title dialog with five gives 31.
    for (std::size_t i = 0; i < c.texts.size(); ++i)
      for (const char* op : {"SelectBlend", "MeasureText", "PrintText", "SelectBlend", "MeasureText", "PrintText"})
        expected.push_back(op);
    std::vector<std::string> ops;
    for (const rec::Call& call : rec::Calls()) ops.push_back(call.op);
    // The complete list is compared, so an additional, missing or reordered call fails here even
    // if the positions below are right.
    EXPECT_EQ(ops, expected);

    std::vector<rec::Call> prints = Named("PrintText");
    // Two prints per text, asserted rather than expected because the loop indexes prints up to 2 *
    // i + 1.
    ASSERT_EQ(prints.size(), 2 * c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      const Text& t = c.texts[i];
      SCOPED_TRACE(U8(t.text));
      // Texts are centred on x = 400 by half their measured width. The halving is integer
      // division, so an odd width loses its half pixel: 145 gives 72.
      int half = rec::TextWidth(t.text, t.size) / 2;
      // The shadow distance grows with the font: the size 60 title at y 200 has its shadow at 204,
      // while a size 36 line at 270 has it at 272.
      int offset = t.size == 60 ? 4 : 2;
      const rec::Call& shadow = prints[2 * i];
      const rec::Call& text = prints[2 * i + 1];
      EXPECT_EQ(shadow.text, t.text);
      EXPECT_EQ(shadow.iarg(0), 400 + offset - half);
      EXPECT_EQ(shadow.iarg(1), t.y + offset);
      EXPECT_EQ(static_cast<unsigned>(shadow.iarg(2)), kShadow);
      EXPECT_EQ(text.text, t.text);
      EXPECT_EQ(text.iarg(0), 400 - half);
      EXPECT_EQ(text.iarg(1), t.y);
      EXPECT_EQ(static_cast<unsigned>(text.iarg(2)), kWhite);
      EXPECT_EQ(text.iarg(3), t.size == 60 ? g.font60 : g.font36);
    }
    std::vector<rec::Call> blends = Named("SelectBlend");
    // The calls alternate: even ones switch alpha blending on at 192 for a shadow, odd ones switch
    // it off again so the text itself is drawn opaque.
    for (std::size_t i = 0; i < blends.size(); ++i) {
      EXPECT_EQ(blends[i].iarg(0), i % 2 == 0 ? kBlendAlpha : kBlendNone);
      EXPECT_EQ(blends[i].iarg(1), i % 2 == 0 ? 192 : 0);
    }
  }
}

// The drawn boxes run from 300 to 500 across, and from 380 to 420 and 430 to 470 down. The pointer
// counts as inside only from 301 to 499 and from 381 to 419 or 431 to 469, so a pointer on an edge
// coordinate hits nothing. The rows from 420 to 430 form a dead band between the buttons.
TEST_F(DialogsTest, ZonesStartOnePixelInsideTheBoxes) {
  struct Case {
    int x, y;
    int button;  // -1 none
  } cases[] = {
      {300, 400, -1}, {400, 380, -1}, {301, 381, 0}, {499, 419, 0}, {500, 400, -1}, {400, 420, -1},
      {400, 425, -1}, {400, 430, -1}, {301, 431, 1}, {499, 469, 1}, {500, 450, -1}, {400, 470, -1},
  };
  for (WhichDialog which : {GameOver, BackToTitle}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(which == GameOver ? "game over" : "back to title") + " at (" + std::to_string(c.x) + ", " +
                   std::to_string(c.y) + ")");
      // Reopening for each case clears the hover latch. Without that, consecutive cases on a
      // button would find it still set and the expected single sound would not play.
      Open(which);
      // Set beforehand so that a hand seen afterwards comes from this run and not from the
      // previous case.
      g.cursorKind = CursorArrow;
      rec::SetPointer(c.x, c.y);
      rec::ClearCalls();
      RunDialog(which);
      EXPECT_EQ(g.hoverIndex, c.button);
      EXPECT_EQ(g.cursorKind, c.button >= 0 ? CursorHand : CursorArrow);
      EXPECT_EQ(SoundsStarted(g.hoverSound), c.button >= 0 ? 1 : 0);
      std::vector<rec::Call> boxes = Highlights();
      // Asserted because the checks below read boxes[0], and because the search for the first
      // FillBox has no end test of its own and relies on one being present.
      ASSERT_EQ(boxes.size(), c.button >= 0 ? 1u : 0u);
      if (c.button >= 0) {
        int top = c.button == 0 ? 380 : 430;
        EXPECT_EQ(boxes[0].iarg(0), 300);
        EXPECT_EQ(boxes[0].iarg(1), top);
        EXPECT_EQ(boxes[0].iarg(2), 500);
        EXPECT_EQ(boxes[0].iarg(3), top + 40);
        // The box under additive 100 and before the labels; the hovered label alone in orange.
        const std::vector<rec::Call>& calls = rec::Calls();
        std::size_t box = 0;
        while (std::string(calls[box].op) != "FillBox") ++box;
        EXPECT_EQ(std::string(calls[box - 1].op), "SelectBlend");
        EXPECT_EQ(calls[box - 1].iarg(0), kBlendAdd);
        EXPECT_EQ(calls[box - 1].iarg(1), 100);
        EXPECT_EQ(calls[box + 1].iarg(0), kBlendNone);
        // After the blend reset at box + 1 comes the six-call pattern of the next text: alpha
        // blend at box + 2, then the measuring call at box + 3, which carries the text. It is "はい"
        // whichever button is lit, so the highlight precedes both labels.
        EXPECT_EQ(calls[box + 3].text, u"はい");
      }
      // Entry 1 is the text print; the shadow in entry 0 is left out. Using at() makes a missing
      // print throw instead of reading past the end.
      EXPECT_EQ(static_cast<unsigned>(Prints(u"はい").at(1).iarg(2)), c.button == 0 ? kHover : kWhite);
      EXPECT_EQ(static_cast<unsigned>(Prints(u"いいえ").at(1).iarg(2)), c.button == 1 ? kHover : kWhite);
    }
  }
}

// The latch is set when the sound plays and cleared only by a frame with the pointer off both
// buttons. Going 400, 425, 450 passes the band at 425, so the sound plays a second time. Going
// straight from 400 to 450 has no such frame, so the second button stays silent.
TEST_F(DialogsTest, HoverSoundReplaysAfterTheBandButNotOnAJumpBetweenButtons) {
  struct Step {
    int y;
    int soundsSoFar;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"through the band", {{400, 1}, {400, 1}, {425, 1}, {450, 2}, {450, 2}}},
      {"jump between frames", {{400, 1}, {450, 1}, {400, 1}}},
      {"off and back on", {{400, 1}, {300, 1}, {400, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened once per case, not per step, because the latch has to carry over from one step to the
    // next. The counts are therefore cumulative.
    Open(BackToTitle);
    rec::ClearCalls();
    for (const Step& s : c.steps) {
      rec::SetPointer(400, s.y);
      RunBackToTitleDialog();
      EXPECT_EQ(SoundsStarted(g.hoverSound), s.soundsSoFar) << "y " << s.y;
    }
  }
}

TEST_F(DialogsTest, HoverSoundLatchedByAnEarlierButtonWaitsForAFrameOffTheButtons) {
  Open(GameOver);
  g.hoverSoundLatch = 1;
  rec::SetPointer(400, 400);
  rec::ClearCalls();
  RunGameOverDialog();
  EXPECT_EQ(SoundsStarted(g.hoverSound), 0);
  // The latch silences only the sound; the button is still hovered.
  EXPECT_EQ(g.hoverIndex, 0);
  // A single run with the pointer above the buttons clears the latch, and the next entry is heard.
  rec::SetPointer(400, 300);
  RunGameOverDialog();
  EXPECT_EQ(g.hoverSoundLatch, 0);
  rec::SetPointer(400, 400);
  RunGameOverDialog();
  EXPECT_EQ(SoundsStarted(g.hoverSound), 1);
}

TEST_F(DialogsTest, EnteringAndPressingInOneFramePlaysBothSounds) {
  Open(GameOver);
  rec::SetPointer(400, 450);
  rec::SetButtons(kMouseLeft);
  rec::ClearCalls();
  RunGameOverDialog();
  std::vector<int> sounds;
  for (const rec::Call& c : Named("StartSound")) sounds.push_back(c.iarg(0));
  // The order matters as well as the set: the hover sound starts before the click sound, within
  // one run.
  EXPECT_EQ(sounds, (std::vector<int>{g.hoverSound, g.clickSound}));
  EXPECT_EQ(g.scene, PlayToTitle);
}

// Three of the answers start a scene change, which sets the fade to FadeOut from alpha 0. "No" on
// back-to-title only lowers its flag and leaves scene and fade alone.
TEST_F(DialogsTest, AnswersOfBothDialogs) {
  struct Case {
    WhichDialog which;
    int y;
    int scene, fade, dialogFlag;
  } cases[] = {
      {GameOver, 400, Retry, FadeOut, 0},
      {GameOver, 450, PlayToTitle, FadeOut, 0},
      {BackToTitle, 400, PlayToTitle, FadeOut, 1},
      {BackToTitle, 450, Play, FadeIdle, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.which == GameOver ? "game over" : "back to title") + (c.y == 400 ? " yes" : " no"));
    Open(c.which);
    // An arbitrary marker: it must become 0 when an answer starts a fade and stay 77 when none
    // does.
    g.fadeAlpha = 77;
    rec::SetPointer(400, c.y);
    g.hoverSoundLatch = 1;
    rec::SetButtons(kMouseLeft);
    rec::ClearCalls();
    RunDialog(c.which);
    EXPECT_EQ(g.scene, c.scene);
    EXPECT_EQ(g.fade, c.fade);
    EXPECT_EQ(g.fadeAlpha, c.fade == FadeOut ? 0 : 77);
    // After "yes" the back-to-title flag stays up, as the game-over flag does after both answers,
    // so the dialog remains on screen during the fade-out.
    EXPECT_EQ(g.dialogFlag, c.dialogFlag);
    EXPECT_EQ(g.overFlag, c.which == GameOver ? 1 : 0);
    EXPECT_EQ(SoundsStarted(g.clickSound), 1);
    EXPECT_EQ(g.mouseLatch, kMouseLeft);
  }
}

TEST_F(DialogsTest, ClickNeedsTheLeftButtonAloneAndAFreshPress) {
  // Both buttons held: no answer, the latch records them.
  Open(GameOver);
  rec::SetPointer(400, 400);
  rec::SetButtons(kMouseLeft | kMouseRight);
  RunGameOverDialog();
  EXPECT_EQ(g.scene, Play);
  // The latch holds the whole button mask, here left 1 plus right 2, not just whether something is
  // pressed.
  EXPECT_EQ(g.mouseLatch, 3);

  // The left button still held from the click that ended the game: nothing until released.
  Open(GameOver);
  g.mouseLatch = 1;
  rec::SetButtons(kMouseLeft);
  for (int i = 0; i < 5; ++i) RunGameOverDialog();
  EXPECT_EQ(g.scene, Play);
  EXPECT_EQ(g.mouseLatch, 1);
  // Released off the buttons the latch stays: only a zone refreshes it.
  rec::SetPointer(400, 300);
  rec::SetButtons(0);
  RunGameOverDialog();
  EXPECT_EQ(g.mouseLatch, 1);
  // With the buttons up and the pointer on a zone again, one run brings the latch to 0. Only then
  // does the next press count as fresh and reach Retry.
  rec::SetPointer(400, 400);
  RunGameOverDialog();
  EXPECT_EQ(g.mouseLatch, 0);
  rec::SetButtons(kMouseLeft);
  RunGameOverDialog();
  EXPECT_EQ(g.scene, Retry);
}

TEST_F(DialogsTest, DuringAFadeTheButtonsAreDeafButTheLatchFollows) {
  Open(GameOver);
  g.fade = FadeOut;
  g.fadeAlpha = 40;
  g.cursorKind = CursorArrow;
  rec::SetPointer(400, 400);
  rec::SetButtons(kMouseLeft);
  rec::ClearCalls();
  RunGameOverDialog();
  EXPECT_EQ(g.hoverIndex, -1);
  EXPECT_EQ(g.cursorKind, CursorArrow);
  EXPECT_EQ(g.hoverSoundLatch, 0);  // on a button, so not cleared either
  EXPECT_EQ(rec::CountOf("StartSound"), 0);
  EXPECT_TRUE(Highlights().empty());
  EXPECT_EQ(g.scene, Play);
  // The ignored press is still recorded, so it is no longer fresh if it is held past the fade.
  EXPECT_EQ(g.mouseLatch, kMouseLeft);
}

TEST_F(DialogsTest, SceneChangeFrameDrawsTheDialogAgainWithoutHighlight) {
  Open(GameOver);
  rec::SetPointer(400, 400);
  rec::SetButtons(kMouseLeft);
  rec::ClearCalls();
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Retry);
  // Play's steps, then Retry's in the same frame: the dialog twice, lit only the first time.
  std::vector<rec::Call> yes = Prints(u"はい");
  // Two passes with a shadow and a text print each. Index 1 is the text of the first pass, index 3
  // that of the second, which already runs under the fade.
  ASSERT_EQ(yes.size(), 4u);
  EXPECT_EQ(static_cast<unsigned>(yes[1].iarg(2)), kHover);
  EXPECT_EQ(static_cast<unsigned>(yes[3].iarg(2)), kWhite);
  EXPECT_EQ(Highlights().size(), 1u);
  EXPECT_EQ(g.hoverIndex, -1);
  EXPECT_EQ(SoundsStarted(g.clickSound), 1);
  EXPECT_EQ(FadeOverlayAlphas(), std::vector<int>{0});

  // Through the fade the dialog stays, deaf and with the arrow, until the retry begins.
  rec::ClearCalls();
  // The click frame was frame 1 of the fade-out, so these are the 50 frames that finish it. Each
  // draws the dialog once, which gives the 100 title prints counted below.
  for (int frame = 2; frame <= 51; ++frame) {
    ASSERT_EQ(Frame(), 1);
    ASSERT_EQ(g.cursorKind, CursorArrow);
  }
  EXPECT_EQ(Prints(u"ゲームオーバー").size(), 100u);
  EXPECT_TRUE(Highlights().empty());
  EXPECT_EQ(rec::CountOf("StartSound"), 0);
  // The 52nd frame takes the finished fade, completes the retry, clears the flag and halves the
  // score of 5000.
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Play);
  EXPECT_EQ(g.overFlag, 0);
  EXPECT_EQ(g.score, 2500);
}

TEST_F(DialogsTest, NoOnBackToTitleClosesAtOnceAndTheBoardWaitsForAFreshPress) {
  Open(BackToTitle);
  rec::SetPointer(400, 450);
  rec::SetButtons(kMouseLeft);
  rec::ClearCalls();
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.dialogFlag, 0);
  EXPECT_EQ(g.fade, FadeIdle);
  EXPECT_TRUE(FadeOverlayAlphas().empty());
  // The click frame still draws the dialog, "いいえ" lit.
  ASSERT_EQ(Prints(u"いいえ").size(), 2u);
  EXPECT_EQ(static_cast<unsigned>(Prints(u"いいえ")[1].iarg(2)), kHover);

  // Held onto the board: the board's own latch refresh keeps the held press from clicking.
  rec::ClearCalls();
  // This points at the pair of 1s, the one group on the board, so a held press that got through
  // would play the get sound.
  rec::SetPointer(play::PointerX(1), play::PointerY(13));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(SoundsStarted(g.getSound), 0);
  EXPECT_TRUE(Prints(u"タイトル画面へ戻りますか？？").empty());
  // One frame with the buttons up lets the board's latch fall to 0. The press after it is fresh
  // and takes the pair.
  rec::SetButtons(0);
  ASSERT_EQ(Frame(), 1);
  rec::SetButtons(kMouseLeft);
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(SoundsStarted(g.getSound), 1);
}

}  // namespace
