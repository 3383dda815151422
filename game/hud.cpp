// The frame picture, the order of the sections above the board, and the play HUD.
#include "hud.h"

#include <cmath>

#include "button_looks.h"
#include "dialogs.h"
#include "game_state.h"
#include "platform.h"
#include "ranking_screen.h"
#include "roulette.h"
#include "stage_clear.h"

namespace {

// The highlight waits for everything the play rules wait for, except the scene.
bool ButtonsMayLight() {
  return g.fade == FadeIdle && g.dialogFlag == 0 && g.clearFlag == 0 && g.overFlag == 0 && g.rouletteState == RouletteOff;
}

// Face and highlight of one bottom button in the box (left, 528)-(right, 572).
void DrawButtonFace(int left, int right, int mx, int my) {
  DrawBottomButtonFace(left, right);
  // The lit area is the box itself, one row short of the click zone (which ends at 572).
  if (mx >= left && mx <= right - 1 && my >= 528 && my <= 571 && ButtonsMayLight()) DrawBottomButtonHighlight(left, right);
}

// The play HUD: score clamp, stage and score texts, count-up, bottom buttons, points popup.
void DrawPlayHud() {
  if (g.score > 99999999) g.score = 99999999;
  if (g.score < 0) g.score = 0;

  PrintFormattedText(34, 16, ShadowColour(), g.font36, u"ステージ %d", g.stage);
  PrintFormattedText(32, 14, WhiteColour(), g.font36, u"ステージ %d", g.stage);
  PrintFormattedText(476, 16, ShadowColour(), g.font36, u"スコア %08d", g.shownScore);
  PrintFormattedText(474, 14, WhiteColour(), g.font36, u"スコア %08d", g.shownScore);

  AdvanceShownScore();

  int mx = 0, my = 0;
  ReadPointerPosition(&mx, &my);
  DrawButtonFace(32, 384, mx, my);
  PrintText(36, 532, u"タイトル画面へ戻る", ShadowColour(), g.font36);
  PrintText(34, 530, u"タイトル画面へ戻る", WhiteColour(), g.font36);
  DrawButtonFace(416, 768, mx, my);
  PrintFormattedText(420, 532, ShadowColour(), g.font36, u"シャッフル × %02d", g.shuffles);
  PrintFormattedText(418, 530, WhiteColour(), g.font36, u"シャッフル × %02d", g.shuffles);

  if (g.popupAlpha > 0) {
    SelectBlend(kBlendAlpha, g.popupAlpha);
    PrintFormattedText(g.popupX + 20, g.popupY, WhiteColour(), g.font36, u"＋%d", g.points);
    g.popupAlpha = g.popupAlpha - 5;
  }
  SelectBlend(kBlendNone, 0);
}

// At most one overlay, chosen by the three flags as they stand now.
void RunOverlaySection() {
  if (g.clearFlag == 1 && g.overFlag == 0 && g.dialogFlag == 0) RunStageClearOverlay();
  else if (g.clearFlag == 0 && g.overFlag == 1 && g.dialogFlag == 0) RunGameOverDialog();
  else if (g.clearFlag == 0 && g.overFlag == 0 && g.dialogFlag == 1) RunBackToTitleDialog();
}

bool IsPlayScene(int scene) { return scene >= Play && scene <= PlayToRanking; }

}  // namespace

void DrawHudAndOverlays() {
  BlitImage(0, 0, g.frameImage, 1);
  if (IsPlayScene(g.scene)) {
    DrawPlayHud();
    RunOverlaySection();
    if (g.rouletteState >= RouletteSpinning && g.rouletteState <= RouletteLeaving) RunRoulette();
  }
  if (g.scene == Ranking || g.scene == RankingToTitle) DrawRankingButtons();
}

void AdvanceShownScore() {
  if (g.shownScore < g.score) {
    // A twentieth of the gap in single precision, rounded up in double: below 2^24 that is exactly
    // the integer ceiling, never less than 1, so the count-up always arrives.
    std::int32_t difference = g.score - g.shownScore;
    float gap = static_cast<float>(difference);
    float step = gap / 20.0f;
    double rounded = std::ceil(static_cast<double>(step));
    g.shownScore = g.shownScore + static_cast<std::int32_t>(rounded);
    if (g.shownScore >= g.score) g.shownScore = g.score;
  } else {
    g.shownScore = g.score;
  }
}
