// The stage-clear overlay: headline, bonus, count-up and the button onward.
#include "stage_clear.h"

#include "button_looks.h"
#include "game_state.h"
#include "hud.h"
#include "platform.h"

namespace {

const char16_t kHeadline[] = u"ステージクリアー!!";
const char16_t kBonusPattern[] = u"ステージクリアーボーナス × %d";

// The one button: after stages 1 to 5 it leads on, after the last stage to the ranking.
struct ClearButton {
  const char16_t* label;
  int zoneLeft, zoneRight;  // inclusive pointer range; y is 381 to 419 for both
  int boxLeft, boxRight;    // highlight box, right edge exclusive; y 380 to 420
  int scene;
};

const ClearButton kNextStageButton = {u"次のステージへ", 251, 549, 250, 550, NextStage};
const ClearButton kRankingButton = {u"ハイスコアランキングへ", 201, 599, 200, 600, PlayToRanking};

int CentredFormattedX(int font, const char16_t* pattern, int value) {
  g.textWidth = MeasureFormattedText(font, pattern, value);
  return 400 - g.textWidth / 2;
}

void DrawBonusLine() {
  int bonus = g.stage * 100000;
  SelectBlend(kBlendAlpha, 192);
  PrintFormattedText(CentredFormattedX(g.font36, kBonusPattern, bonus) + 2, 272, ShadowColour(), g.font36, kBonusPattern, bonus);
  SelectBlend(kBlendNone, 0);
  PrintFormattedText(CentredFormattedX(g.font36, kBonusPattern, bonus), 270, WhiteColour(), g.font36, kBonusPattern, bonus);
}

// Once the delay has run out the shown score counts up at double speed.
void CountDelay() {
  g.delayTimer = g.delayTimer - 1;
  if (g.delayTimer <= 0) {
    g.delayTimer = 0;
    AdvanceShownScore();
  }
}

void ButtonInput(const ClearButton& button) {
  int mx = 0, my = 0;
  ReadPointerPosition(&mx, &my);
  g.hoverIndex = -1;
  if (mx < button.zoneLeft || mx > button.zoneRight || my < 381 || my > 419) {
    g.hoverSoundLatch = 0;
    return;
  }
  // Hidden and inert until the count-up has arrived, and deaf while a fade runs.
  if (g.fade == FadeIdle && g.shownScore == g.score) {
    if (PointAtDialogButton(0)) {
      g.scene = button.scene;
      g.fade = FadeOut;
      g.fadeAlpha = 0;
      g.mouseLatch = 1;
      StartSound(g.clickSound, kPlayBackground, 1);
    }
  }
  g.mouseLatch = ReadPointerButtons();
}

void DrawButton(const ClearButton& button) {
  if (g.shownScore != g.score) return;
  bool hovered = g.hoverIndex == 0;
  if (hovered) DrawDialogHighlight(button.boxLeft, 380, button.boxRight, 420);
  DrawShadowedCentredText(button.label, 380, g.font36, 2, hovered ? HoverColour() : WhiteColour());
}

}  // namespace

void RunStageClearOverlay() {
  DrawShadowedCentredText(kHeadline, 200, g.font60, 4, WhiteColour());
  DrawBonusLine();
  CountDelay();
  const ClearButton& button = g.stage <= 5 ? kNextStageButton : kRankingButton;
  ButtonInput(button);
  DrawButton(button);
}
