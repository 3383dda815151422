// The ranking screen's buttons, erase, heading and rows.
#include "ranking_screen.h"

#include "button_looks.h"
#include "game_state.h"
#include "platform.h"
#include "save_file.h"

namespace {

const char16_t kCaption[] = u"ザクリモ";
const char16_t kHeading[] = u"ハイスコアランキング";
const char16_t kRowPattern[] = u"%02d位 スコア %08d (%04d/%02d/%02d %02d:%02d:%02d)";
const char16_t kEraseQuestion[] = u"セーブデータを消去してよろしいですか？？\n消去すると二度と戻せません。";
const char16_t kEraseDone[] = u"セーブデータを消去しました。";

// The two buttons along the bottom, in the play screen's bottom-button places: the box
// (left, 528)-(right, 572), right edge exclusive; the zone takes x up to right - 1 and y up to 572.
struct Button {
  int left, right;
  const char16_t* label;
};
const Button kBackButton = {32, 384, u"タイトル画面へ戻る"};
const Button kEraseButton = {416, 768, u"セーブデータを消去"};

void DrawButton(const Button& b) {
  DrawBottomButtonFace(b.left, b.right);
  PrintText(b.left + 4, 532, b.label, ShadowColour(), g.font36);
  PrintText(b.left + 2, 530, b.label, WhiteColour(), g.font36);
}

// Only in the ranking scene with the fade idle; during scene 32 the buttons are inert.
bool ButtonActive(const Button& b, int mx, int my) {
  return mx >= b.left && mx <= b.right - 1 && my >= 528 && my <= 572 && g.scene == Ranking && g.fade == FadeIdle;
}

void EraseTable() {
  for (int i = 0; i < kRankingPlaces; ++i) {
    g.rankScores[i] = 0;
    for (int f = 0; f < 6; ++f) g.rankDates[i][f] = 0;
  }
}

// The boxes are modal and need the system cursor, which the game otherwise hides over the picture.
void AskAndErase() {
  ShowSystemCursor(1);
  if (MessageBoxW(QueryTopWindow(), kEraseQuestion, kCaption, MB_YESNO | MB_ICONINFORMATION) == IDYES) {
    EraseTable();
    SaveDataIO(1);
    MessageBoxW(QueryTopWindow(), kEraseDone, kCaption, MB_ICONINFORMATION);
  }
  ShowSystemCursor(0);
}

unsigned PlaceColour(int index) {
  if (index == 0) return PackRgb(252, 176, 63);
  if (index == 1) return PackRgb(160, 160, 160);
  if (index == 2) return PackRgb(160, 72, 48);
  return PackRgb(255, 255, 255);
}

void DrawRows() {
  for (int i = 0; i < kRankingPlaces; ++i) {
    const std::int32_t* d = g.rankDates[i];
    g.textWidth = MeasureFormattedText(g.font24, kRowPattern, i + 1, g.rankScores[i], d[0], d[1], d[2], d[3], d[4], d[5]);
    PrintFormattedText(400 - g.textWidth / 2, 100 + 40 * i, PlaceColour(i), g.font24, kRowPattern, i + 1, g.rankScores[i], d[0],
                       d[1], d[2], d[3], d[4], d[5]);
  }
}

}  // namespace

void DrawRankingButtons() {
  DrawButton(kBackButton);
  DrawButton(kEraseButton);
}

void RankingScreen() {
  int mx = 0, my = 0;
  ReadPointerPosition(&mx, &my);

  if (ButtonActive(kBackButton, mx, my)) {
    DrawBottomButtonHighlight(kBackButton.left, kBackButton.right);
    g.cursorKind = CursorHand;
    if (ReadPointerButtons() == kMouseLeft && g.mouseLatch == 0) {
      g.scene = RankingToTitle;
      g.fade = FadeOut;
      g.fadeAlpha = 0;
      StartSound(g.clickSound, kPlayBackground, 1);
    }
    g.mouseLatch = ReadPointerButtons();
  }

  if (ButtonActive(kEraseButton, mx, my)) {
    DrawBottomButtonHighlight(kEraseButton.left, kEraseButton.right);
    g.cursorKind = CursorHand;
    if (ReadPointerButtons() == kMouseLeft && g.mouseLatch == 0) AskAndErase();
    g.mouseLatch = ReadPointerButtons();
  }

  g.textWidth = MeasureText(kHeading, TextLength(kHeading), g.font60);
  PrintText(400 - g.textWidth / 2, 20, kHeading, PackRgb(255, 255, 255), g.font60);

  DrawRows();
}
