// The ranking screen: the drawn picture, the two buttons' zones and clicks, the erase with its
// confirmation, and the way back to the title.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform.h"
#include "save_file_support.h"

namespace {

using savefile::FileOf;
using savefile::ReadFile;
using savefile::Table;
using savefile::TableInGame;

// Drives the whole game through Frame() on a recording platform and judges the ranking by what it
// leaves behind: the log of platform calls, the global state g and the bytes of save.dat.
// EnterRanking brings the game to an idle ranking over a known score table, FrameAt runs one frame
// under a chosen pointer and buttons, and ScreenDrawing, HighlightBoxes, RowTexts and
// CursorAndBoxes turn the log of that frame into values to compare. The log accumulates until it
// is cleared, so those readers depend on the ClearCalls that FrameAt makes just before its frame.
// Expected drawing is built by RowLines and ButtonLines in the same text form that ScreenDrawing
// produces.
const unsigned kHighlight = 0xBFBF1F;  // (191, 191, 31)

// Places 1 to 3 filled, 4 to 10 empty.
Table ThreePlaces() {
  // The seven places not filled below have to start out as zeros, because the picture test expects
  // "00000000 (0000/00/00 00:00:00)" for them.
  Table t;
  // 98765432 fills the eight digits of a row, while 500 and 7 show the padding with leading zeros.
  const std::int32_t scores[3] = {98765432, 500, 7};
  const std::int32_t dates[3][6] = {{2024, 1, 2, 3, 4, 5}, {2025, 11, 30, 23, 59, 58}, {1999, 12, 31, 0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    t.scores[i] = scores[i];
    // Copies six 32-bit values, 24 bytes, in the order year, month, day, hour, minute, second,
    // which is the order the rows print them in.
    std::memcpy(t.dates[i], dates[i], sizeof dates[i]);
  }
  return t;
}

class RankingScreenTest : public GameTest {
 protected:
  // Start-up with `table` in "save.dat", then the title's way into the ranking, until it is idle.
  void EnterRanking(const Table& table = ThreePlaces()) {
    // The file has to exist before start-up, which is when the table gets into the game.
    savefile::WriteFile("save.dat", FileOf(table));
    StartUpToIdleTitle();
    // Sets the scene and a fresh fade-out by hand instead of clicking on the title, so the helper
    // does not depend on where the title's buttons are.
    g.scene = TitleToRanking;
    g.fade = FadeOut;
    g.fadeAlpha = 0;
    FramesUntilFadeIdle();
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on and
    // reports its own failures after this one.
    ASSERT_EQ(g.scene, Ranking);
    // A latch left over from the way in would make the first press look like a button still held,
    // and the click would be ignored.
    g.mouseLatch = 0;
    rec::ClearCalls();
  }

  // One frame with the pointer at (x, y) and `buttons` held.
  void FrameAt(int x, int y, int buttons) {
    rec::SetPointer(x, y);
    rec::SetButtons(buttons);
    // Clearing comes last before the frame, so afterwards the log holds the calls of this one
    // frame and counts such as "one sound" mean one in this frame.
    rec::ClearCalls();
    ASSERT_EQ(Frame(), 1);
  }

  // The drawing after the frame picture and before the cursor sprite, one line per call.
  static std::vector<std::string> ScreenDrawing() {
    std::vector<std::string> lines;
    bool inside = false;
    for (const rec::Call& c : rec::Calls()) {
      std::string op = c.op;
      // Each blit of the frame picture restarts the list, so if the picture is drawn more than
      // once in a frame, only the lines after the last one are returned.
      if (op == "BlitImage" && c.iarg(2) == g.frameImage) {
        inside = true;
        lines.clear();
        continue;
      }
      // The cursor sprite closes the section. Calls outside it are dropped, and so are operations
      // inside it that have no branch below.
      if (op == "BlitImagePart" && c.iarg(6) == g.cursorImage) inside = false;
      if (!inside) continue;
      // Large enough for a row in UTF-8, where a Japanese character takes three bytes; snprintf
      // would cut a longer line at 159 bytes and the comparison would lose its end.
      char line[160];
      if (op == "FillBox" || op == "OutlineBox")
        std::snprintf(line, sizeof line, "%s %d %d %d %d #%06X", op.c_str(), c.iarg(0), c.iarg(1), c.iarg(2), c.iarg(3), c.iarg(4));
      else if (op == "SelectBlend")
        std::snprintf(line, sizeof line, "SelectBlend %d %d", c.iarg(0), c.iarg(1));
      else if (op == "PrintText" || op == "PrintFormattedText")
        std::snprintf(line, sizeof line, "%s %d %d #%06X f%d %s", op.c_str(), c.iarg(0), c.iarg(1), c.iarg(2), rec::FontSizeOf(c.iarg(3)),
                      U8(c.text).c_str());
      else if (op == "MeasureText")
        std::snprintf(line, sizeof line, "MeasureText f%d %s", rec::FontSizeOf(c.iarg(1)), U8(c.text).c_str());
      else if (op == "MeasureFormattedText")
        std::snprintf(line, sizeof line, "MeasureFormattedText f%d %s", rec::FontSizeOf(c.iarg(0)), U8(c.text).c_str());
      else
        continue;
      lines.push_back(line);
    }
    return lines;
  }

  // Colour alone identifies a highlight, since the three fills of a button face use other colours.
  // The cast is needed because recorded arguments come back as int while the constant is unsigned.
  static std::vector<rec::Call> HighlightBoxes() {
    std::vector<rec::Call> boxes;
    for (const rec::Call& c : Named("FillBox"))
      if (static_cast<unsigned>(c.iarg(4)) == kHighlight) boxes.push_back(c);
    return boxes;
  }

  // Relies on the rows being the only formatted text the screen prints: ten entries for one run of
  // the screen, twenty when it runs twice in a frame.
  static std::vector<std::string> RowTexts() {
    std::vector<std::string> rows;
    for (const rec::Call& c : Named("PrintFormattedText")) rows.push_back(U8(c.text));
    return rows;
  }
};

// A row's measure and draw, centred in font24 by the recording platform's width rule.
std::vector<std::string> RowLines(int place, const std::u16string& text, unsigned colour) {
  int width = rec::TextWidth(text, 24);
  char line[160];
  // Centres the row on x = 400 with integer division and steps 40 down per place: place 1 is at y
  // = 100, place 4 at 220 and place 10 at 460.
  std::snprintf(line, sizeof line, "PrintFormattedText %d %d #%06X f24 %s", 400 - width / 2, 100 + 40 * (place - 1), colour, U8(text).c_str());
  // The measure comes first because the x of the print is worked out from the measured width.
  return {"MeasureFormattedText f24 " + U8(text), line};
}

// Three nested fills, the outline, then the label twice: a dark copy two pixels right and down,
// and the white one over it. For left = 32 and right = 384 the fills span 32 to 384, 34 to 382 and
// 35 to 381, and the labels start at x = 36 and x = 34.
std::vector<std::string> ButtonLines(int left, int right, const char* label) {
  char b[6][160];
  std::snprintf(b[0], sizeof b[0], "FillBox %d 528 %d 572 #007FBF", left, right);
  std::snprintf(b[1], sizeof b[1], "FillBox %d 530 %d 570 #3FBFFF", left + 2, right - 2);
  std::snprintf(b[2], sizeof b[2], "FillBox %d 531 %d 569 #7FDFFF", left + 3, right - 3);
  std::snprintf(b[3], sizeof b[3], "OutlineBox %d 528 %d 572 #000000", left, right);
  std::snprintf(b[4], sizeof b[4], "PrintText %d 532 #3F3F3F f36 %s", left + 4, label);
  std::snprintf(b[5], sizeof b[5], "PrintText %d 530 #FFFFFF f36 %s", left + 2, label);
  // Each 160-byte buffer is turned into a string up to its terminator, so the unused rest of a
  // buffer does not take part in the comparison.
  return std::vector<std::string>(b, b + 6);
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) { to.insert(to.end(), lines.begin(), lines.end()); }

// ---- The picture ----

TEST_F(RankingScreenTest, DrawsFacesLabelsHighlightHeadingAndRowsInThisOrder) {
  EnterRanking();
  FrameAt(100, 550, 0);  // over the back-to-title button

  std::vector<std::string> expected;
  Append(expected, ButtonLines(32, 384, "タイトル画面へ戻る"));
  Append(expected, ButtonLines(416, 768, "セーブデータを消去"));
  // The highlight lies over face and label; the heading and rows have no shadow.
  Append(expected, {"SelectBlend 2 100", "FillBox 32 528 384 572 #BFBF1F", "SelectBlend 0 0"});
  // The x of 100 agrees with centring ten characters of 60 pixels each: 400 - 600 / 2.
  Append(expected, {"MeasureText f60 ハイスコアランキング", "PrintText 100 20 #FFFFFF f60 ハイスコアランキング"});
  // The first three places have a colour of their own and the other seven share white. The colour
  // goes with the place, and an empty place is still printed.
  Append(expected, RowLines(1, u"01位 スコア 98765432 (2024/01/02 03:04:05)", 0xFCB03F));
  Append(expected, RowLines(2, u"02位 スコア 00000500 (2025/11/30 23:59:58)", 0xA0A0A0));
  Append(expected, RowLines(3, u"03位 スコア 00000007 (1999/12/31 00:00:00)", 0xA04830));
  Append(expected, RowLines(4, u"04位 スコア 00000000 (0000/00/00 00:00:00)", 0xFFFFFF));
  Append(expected, RowLines(5, u"05位 スコア 00000000 (0000/00/00 00:00:00)", 0xFFFFFF));
  Append(expected, RowLines(6, u"06位 スコア 00000000 (0000/00/00 00:00:00)", 0xFFFFFF));
  Append(expected, RowLines(7, u"07位 スコア 00000000 (0000/00/00 00:00:00)", 0xFFFFFF));
  Append(expected, RowLines(8, u"08位 スコア 00000000 (0000/00/00 00:00:00)", 0xFFFFFF));
  Append(expected, RowLines(9, u"09位 スコア 00000000 (0000/00/00 00:00:00)", 0xFFFFFF));
  Append(expected, RowLines(10, u"10位 スコア 00000000 (0000/00/00 00:00:00)", 0xFFFFFF));
  EXPECT_EQ(ScreenDrawing(), expected);
}

// ---- Zones and clicks ----

TEST_F(RankingScreenTest, PointerZonesGiveHandHighlightAndLatchOnlyOverAButton) {
  EnterRanking();
  enum { None, Back, Erase };
  struct Case {
    int x, y, button;
  };
  // The cases sit on both sides of each edge. In x a zone includes its left edge and excludes its
  // right one, 32 to 383 and 416 to 767; in y both ends count, 528 to 572.
  const Case cases[] = {
      {32, 528, Back},  {383, 572, Back},  {200, 550, Back},  {31, 550, None},  {384, 550, None}, {415, 550, None}, {416, 528, Erase},
      {767, 572, Erase}, {600, 550, Erase}, {768, 550, None}, {200, 527, None}, {200, 573, None}, {600, 527, None}, {600, 573, None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pointer " << c.x << "," << c.y);
    // The previous case may have left the middle button in the latch, which would hide whether
    // this pointer position sets it.
    g.mouseLatch = 0;
    FrameAt(c.x, c.y, kMouseMiddle);  // no click, but the latch shows which zone reacted
    EXPECT_EQ(g.scene, Ranking);
    EXPECT_EQ(g.cursorKind, c.button == None ? CursorArrow : CursorHand);
    EXPECT_EQ(g.mouseLatch, c.button == None ? 0 : kMouseMiddle);
    auto lit = HighlightBoxes();
    if (c.button == None) {
      EXPECT_TRUE(lit.empty());
    } else {
      // Stops here when the count is off, because the lines below index lit[0].
      ASSERT_EQ(lit.size(), 1u);
      // The box ends at 571 even when the pointer, at 572, still works the button.
      EXPECT_EQ(lit[0].iarg(0), c.button == Back ? 32 : 416);
      EXPECT_EQ(lit[0].iarg(2), c.button == Back ? 384 : 768);
      EXPECT_EQ(lit[0].iarg(3), 572);
    }
  }
}

TEST_F(RankingScreenTest, OnlyTheLeftButtonAloneWithTheLatchClearClicks) {
  EnterRanking();
  struct Case {
    int buttons, latch;
    bool clicks;
  };
  // Only the first case is a click. The others add a second button, use the wrong one, or have the
  // left button already in the latch, which means it was held before this frame.
  const Case cases[] = {{kMouseLeft, 0, true},
                        {kMouseRight, 0, false},
                        {kMouseLeft | kMouseRight, 0, false},
                        {kMouseLeft | kMouseMiddle, 0, false},
                        {kMouseLeft, kMouseLeft, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " latch " << c.latch);
    // The click case leaves the scene and the fade on their way to the title, so both are put back
    // before the next case.
    g.scene = Ranking;
    g.fade = FadeIdle;
    g.fadeAlpha = 0;
    g.mouseLatch = c.latch;
    // (383, 572) is the last pixel that still belongs to the back-to-title button, so the click is
    // tested at the zone's corner as well.
    FrameAt(383, 572, c.buttons);
    EXPECT_EQ(g.scene, c.clicks ? RankingToTitle : Ranking);
    EXPECT_EQ(rec::CountOf("StartSound"), c.clicks ? 1 : 0);
    FrameAt(767, 572, c.buttons);  // the erase asks only on a click
    EXPECT_EQ(rec::CountOf("MessageBoxW"), g.scene == Ranking && c.clicks ? 1 : 0);
  }
}

// Repeats the steps of EnterRanking by hand, because that helper runs the fade to its end and
// these checks have to be made in each frame of it.
TEST_F(RankingScreenTest, ButtonsStayInertDuringTheFadeInAndReactInTheFirstIdleFrame) {
  savefile::WriteFile("save.dat", FileOf(ThreePlaces()));
  StartUpToIdleTitle();
  g.scene = TitleToRanking;
  g.fade = FadeOut;
  g.fadeAlpha = 0;
  // With the latch clear, nothing but the running fade can hold the click back.
  g.mouseLatch = 0;
  rec::SetPointer(100, 550);
  rec::SetButtons(kMouseLeft);  // held all through the fade
  int rankingFrames = 0;
  while (g.fade != FadeIdle) {
    rec::ClearCalls();
    ASSERT_EQ(Frame(), 1);
    // The frames before the scene changes still belong to the title's fade-out and are not judged.
    if (g.scene != Ranking) continue;
    ++rankingFrames;
    EXPECT_TRUE(HighlightBoxes().empty());
    EXPECT_EQ(g.cursorKind, CursorArrow);
    // Ends the loop if the fade-in should hang, so a broken fade fails the test instead of running
    // forever.
    ASSERT_LT(rankingFrames, 200);
  }
  // The button was held for the whole fade, yet the latch is still 0: inert buttons do not record
  // it. That is why the very next frame takes the held button as a new click.
  EXPECT_EQ(g.mouseLatch, 0);
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, RankingToTitle);
}

TEST_F(RankingScreenTest, BackToTitleClickRunsTheScreenAgainInertInTheSameFrame) {
  EnterRanking();
  FrameAt(100, 550, kMouseLeft);
  EXPECT_EQ(g.scene, RankingToTitle);
  EXPECT_EQ(g.fade, FadeOut);
  auto sounds = Named("StartSound");
  // The count is asserted before sounds[0] is read, since indexing an empty vector is undefined.
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].iarg(0), g.clickSound);
  EXPECT_EQ(sounds[0].iarg(1), kPlayBackground);
  EXPECT_EQ(sounds[0].iarg(2), 1);
  EXPECT_EQ(HighlightBoxes().size(), 1u);              // the second run is inert
  EXPECT_EQ(Named("PrintFormattedText").size(), 20u);  // rows drawn by both runs
  // One overlay at alpha 0: the fade-out starts in the click frame and is drawn once, although the
  // screen itself is drawn twice.
  EXPECT_EQ(FadeOverlayAlphas(), (std::vector<int>{0}));
  EXPECT_EQ(g.mouseLatch, kMouseLeft);

  // Scene 32 keeps drawing everything, without highlight or hand.
  FrameAt(100, 550, 0);
  EXPECT_TRUE(HighlightBoxes().empty());
  EXPECT_EQ(g.cursorKind, CursorArrow);
  EXPECT_EQ(Named("PrintText").size(), 5u);  // four labels and the heading
  EXPECT_EQ(Named("PrintFormattedText").size(), 10u);
}

TEST_F(RankingScreenTest, TitleBoardAndMusicCarryOnToTheRankingAndBack) {
  StartUpToIdleTitle();
  // Snapshot of the whole state, taken between start-up and the way into the ranking. EnterRanking
  // does both in one go and leaves no room for it.
  GameState title = g;
  int jewels = 0;
  for (CellKind c : title.cells) jewels += c != EmptyCell;
  // Two empty boards would also compare equal at the end, so the snapshot must contain jewels for
  // the comparison to mean something.
  ASSERT_GT(jewels, 0) << "the title board is built at start-up";
  g.scene = TitleToRanking;
  g.fade = FadeOut;
  g.fadeAlpha = 0;
  FramesUntilFadeIdle();
  ASSERT_EQ(g.scene, Ranking);
  g.mouseLatch = 0;
  // A value that differs from -1 is planted, so the check after the return shows that the way back
  // resets it.
  g.hoverIndex = 1;
  FrameAt(100, 550, kMouseLeft);
  rec::SetButtons(0);
  // At most 60 frames are allowed for the way out; the assertion below reports a scene that has
  // not arrived by then.
  for (int i = 0; i < 60 && g.scene == RankingToTitle; ++i) ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(g.scene, Title);
  EXPECT_EQ(g.hoverIndex, -1);
  FramesUntilFadeIdle();

  // Compares the arrays byte for byte, so a board rebuilt with other jewels or resting places
  // would be noticed.
  EXPECT_EQ(std::memcmp(g.cells, title.cells, sizeof g.cells), 0);
  EXPECT_EQ(std::memcmp(g.kindCopy, title.kindCopy, sizeof g.kindCopy), 0);
  EXPECT_EQ(std::memcmp(g.shownKind, title.shownKind, sizeof g.shownKind), 0);
  EXPECT_EQ(std::memcmp(g.restX, title.restX, sizeof g.restX), 0);
  EXPECT_EQ(std::memcmp(g.restY, title.restY, sizeof g.restY), 0);
  EXPECT_EQ(g.stageWidth, title.stageWidth);
  EXPECT_EQ(g.stageHeight, title.stageHeight);
  // The only sound started in the recorded calls is the click, and none is halted, which is how
  // the log shows that the music plays on.
  for (const rec::Call& c : Named("StartSound")) EXPECT_EQ(c.iarg(0), g.clickSound);
  EXPECT_EQ(rec::CountOf("HaltSound"), 0);
}

// ---- The erase ----

std::u16string BoxText(const rec::Call& box) { return box.text.substr(0, box.text.find(u'\0')); }
// A recorded box holds text and caption in one string with a NUL between them. Without a NUL, find
// gives npos, npos + 1 wraps to 0 and the whole string comes back.
std::u16string BoxCaption(const rec::Call& box) { return box.text.substr(box.text.find(u'\0') + 1); }

// The calls around the boxes, in order.
std::vector<std::string> CursorAndBoxes() {
  std::vector<std::string> out;
  std::string previous;
  for (const rec::Call& c : rec::Calls()) {
    std::string op = c.op;
    if (op == "ShowSystemCursor") out.push_back("ShowSystemCursor " + std::to_string(c.iarg(0)));
    // A box counts as owned only when QueryTopWindow is the call directly before it, so any call
    // in between turns the line into "unowned". The number is the flags: 68 is 0x44, MB_YESNO with
    // MB_ICONINFORMATION, and 64 is the icon with a plain OK.
    if (op == "MessageBoxW") out.push_back(std::string(previous == "QueryTopWindow" ? "owned " : "unowned ") + "MessageBoxW " + std::to_string(c.iarg(1)));
    if (op == "StartSound") out.push_back("StartSound");
    previous = op;
  }
  return out;
}

TEST_F(RankingScreenTest, EraseAfterYesEmptiesRowsAndFileInTheSameFrame) {
  EnterRanking();
  rec::QueueMessageBoxAnswer(IDYES);
  std::vector<std::string> fileDuringBoxes;
  // The hook reads the file while each box is up, which is the only way to see whether the save
  // falls before or after a given box.
  rec::SetMessageBoxHook([&] { fileDuringBoxes.push_back(ReadFile("save.dat")); });
  FrameAt(600, 550, kMouseLeft);

  // No click sound; the system cursor shows around the boxes and is hidden again.
  EXPECT_EQ(CursorAndBoxes(), (std::vector<std::string>{"ShowSystemCursor 1", "owned MessageBoxW 68", "owned MessageBoxW 64", "ShowSystemCursor 0",
                                                        "ShowSystemCursor 0"}));
  auto boxes = Named("MessageBoxW");
  // Both vectors are indexed below, so their sizes are asserted first.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(U8(BoxText(boxes[0])), "セーブデータを消去してよろしいですか？？\n消去すると二度と戻せません。");
  EXPECT_EQ(U8(BoxText(boxes[1])), "セーブデータを消去しました。");
  EXPECT_EQ(U8(BoxCaption(boxes[0])), "ザクリモ");
  EXPECT_EQ(U8(BoxCaption(boxes[1])), "ザクリモ");
  // Saved between the question and the report.
  ASSERT_EQ(fileDuringBoxes.size(), 2u);
  EXPECT_EQ(fileDuringBoxes[0], FileOf(ThreePlaces()));
  EXPECT_EQ(fileDuringBoxes[1], FileOf(Table{}));

  EXPECT_EQ(g.scene, Ranking);
  EXPECT_EQ(TableInGame(), Table{});
  // Ten header bytes and 280 zeros: ten places with a 4-byte score and a 24-byte date each, 10 *
  // 28. The explicit length keeps both bytes after the signature.
  EXPECT_EQ(ReadFile("save.dat"), std::string("SAVEQWZ0\x13\x01", 10) + std::string(280, '\0'));
  // The rows of the click frame already show zeros, so the erase has to come before the rows are
  // drawn.
  auto rows = RowTexts();
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], "01位 スコア 00000000 (0000/00/00 00:00:00)");
  EXPECT_EQ(rows[3], "04位 スコア 00000000 (0000/00/00 00:00:00)");
}

TEST_F(RankingScreenTest, EraseAfterNoChangesNothing) {
  EnterRanking();
  // Counted before the click, so that even an attempt to open or write a file after the answer
  // "no" shows up as a difference.
  std::size_t fileCalls = rec::FileCalls().size();
  rec::QueueMessageBoxAnswer(IDNO);
  FrameAt(600, 550, kMouseLeft);
  EXPECT_EQ(CursorAndBoxes(), (std::vector<std::string>{"ShowSystemCursor 1", "owned MessageBoxW 68", "ShowSystemCursor 0", "ShowSystemCursor 0"}));
  EXPECT_EQ(TableInGame(), ThreePlaces());
  EXPECT_EQ(ReadFile("save.dat"), FileOf(ThreePlaces()));
  EXPECT_EQ(rec::FileCalls().size(), fileCalls);
  EXPECT_EQ(RowTexts().at(0), "01位 スコア 98765432 (2024/01/02 03:04:05)");
  EXPECT_EQ(g.mouseLatch, kMouseLeft);  // a held button asks only once
  FrameAt(600, 550, kMouseLeft);
  // FrameAt cleared the log, so this counts the second frame alone: with the left button still in
  // the latch the question does not come back.
  EXPECT_EQ(rec::CountOf("MessageBoxW"), 0);
}

TEST_F(RankingScreenTest, FailedSaveAfterTheEraseEndsTheProgramWithoutTheReport) {
  EnterRanking();
  rec::QueueMessageBoxAnswer(IDYES);
  // EXPECT_EXIT runs its block in a child process, so the answer and the failing commit are set up
  // beforehand. What the child does to g stays invisible here.
  rec::FailCommit();
  // The question box (flags 0x44), then the error as the last box: the report never shows.
  EXPECT_EXIT(
      {
        savefile::ReportWhenDying();
        FrameAt(600, 550, kMouseLeft);
      },
      ::testing::ExitedWithCode(255), savefile::SaveErrorReport(false, "\\[[^]]*\\|68\\|open=0\\|shutdown=0\\]"));
  // The file is shared with the child process, so it can be checked afterwards: a failed save has
  // to leave the old table complete on disk.
  EXPECT_EQ(ReadFile("save.dat"), FileOf(ThreePlaces()));
}

}  // namespace
