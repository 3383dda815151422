// The frame picture, the order of the sections above the board, and the play HUD.
#include "hud.h"

#include "dialogs.h"
#include "game_state.h"
#include "platform.h"
#include "ranking_screen.h"
#include "roulette.h"
#include "stage_clear.h"

namespace {

// The play HUD: score clamp, stage and score texts, count-up, bottom buttons, points popup.
void DrawPlayHud() {}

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

void AdvanceShownScore() {}
