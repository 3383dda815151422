// The title menu over the title board: input, then drawing.
#include "title.h"

#include "game_state.h"
#include "platform.h"

namespace {

struct MenuItem {
  const char16_t* label;
  int top;          // highlight box (200, top)-(600, top + 40); the label's y
  int targetScene;  // where a click leads
};

const MenuItem kMenu[3] = {
    {u"ゲームスタート", 250, TitleToPlay},
    {u"ハイスコアランキング", 300, TitleToRanking},
    {u"おしまい", 350, Quit},
};

const char16_t kVersion[] = u"Ver.1.13";
const char16_t kCredit[] = u"© 2026 ザクリモ開発チーム";

// The item whose zone holds y, or -1. A zone starts one pixel below its box's top and ends with
// it, so the eleven rows between two boxes belong to neither.
int ItemAtHeight(int y) {
  for (int i = 0; i < 3; ++i)
    if (y >= kMenu[i].top + 1 && y <= kMenu[i].top + 39) return i;
  return -1;
}

}  // namespace

void TitleMenuInput() {
  if (g.scene != Title || g.fade != FadeIdle) return;
  int x = 0, y = 0;
  ReadPointerPosition(&x, &y);
  g.hoverIndex = -1;
  if (x <= 200 || x >= 600) {
    g.hoverSoundLatch = 0;
    return;
  }
  int item = ItemAtHeight(y);
  if (item < 0) {
    g.hoverSoundLatch = 0;
    return;
  }
  g.hoverIndex = item;
  g.cursorKind = CursorHand;
  if (g.hoverSoundLatch == 0) {
    StartSound(g.hoverSound, kPlayBackground, 1);
    g.hoverSoundLatch = 1;
  }
  // The left button alone, and only if the last refresh saw it up.
  int buttons = ReadPointerButtons();
  if (buttons == kMouseLeft && g.mouseLatch == 0) {
    StartSound(g.clickSound, kPlayBackground, 1);
    g.scene = kMenu[item].targetScene;
    g.fade = FadeOut;
    g.fadeAlpha = 0;
  }
  g.mouseLatch = ReadPointerButtons();
}

void DrawTitle() {
  BlitImage(0, 80, g.titleImage, 1);
  for (int i = 0; i < 3; ++i) {
    const char16_t* label = kMenu[i].label;
    unsigned colour = PackRgb(255, 255, 255);
    if (i == g.hoverIndex) {
      SelectBlend(kBlendAdd, 100);
      FillBox(200, kMenu[i].top, 600, kMenu[i].top + 40, PackRgb(63, 191, 255));
      SelectBlend(kBlendNone, 0);
      colour = PackRgb(255, 191, 63);
    }
    g.textWidth = MeasureText(label, TextLength(label), g.font36);
    PrintText(400 - g.textWidth / 2, kMenu[i].top, label, colour, g.font36);
  }
  PrintFormattedText(600, 160, PackRgb(255, 255, 255), g.font36, u"%s", kVersion);
  g.textWidth = MeasureText(kCredit, TextLength(kCredit), g.font36);
  PrintText(400 - g.textWidth / 2, 544, kCredit, PackRgb(255, 255, 255), g.font36);
}
