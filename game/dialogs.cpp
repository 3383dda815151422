// The game-over and back-to-title dialogs, sharing one layout and button behaviour.
#include "dialogs.h"

#include "button_looks.h"
#include "game_state.h"
#include "platform.h"

namespace {

// What a button does: fade out to a scene, or just close the dialog.
enum DialogAnswer { AnswerRetry, AnswerToTitle, AnswerClose };

// Everything in which the two dialogs differ.
struct Dialog {
  const char16_t* heading;
  const char16_t* question;
  const char16_t* note;  // nullptr: none
  DialogAnswer yes;
  DialogAnswer no;
};

const Dialog kGameOverDialog = {u"ゲームオーバー", u"もう一度挑戦しますか？？", nullptr, AnswerRetry, AnswerToTitle};
const Dialog kBackToTitleDialog = {u"タイトル画面へ戻る", u"タイトル画面へ戻りますか？？", u"プレイ中のデータは保存されません。",
                                   AnswerToTitle, AnswerClose};

// The two buttons, one above the other: "はい" is hoverIndex 0, "いいえ" 1.
const char16_t* const kButtonLabels[2] = {u"はい", u"いいえ"};
const int kButtonTop[2] = {380, 430};  // top of the highlight box and of the label

// The button under the pointer, or -1. The zone leaves out the box's first column and row.
int ButtonAt(int x, int y) {
  for (int i = 0; i < 2; ++i)
    if (x >= 301 && x <= 499 && y >= kButtonTop[i] + 1 && y <= kButtonTop[i] + 39) return i;
  return -1;
}

void Answer(DialogAnswer answer) {
  if (answer == AnswerClose) {
    g.dialogFlag = 0;
    return;
  }
  g.scene = answer == AnswerRetry ? Retry : PlayToTitle;
  g.fade = FadeOut;
  g.fadeAlpha = 0;
}

void HandleButtons(const Dialog& dialog) {
  int x = 0, y = 0;
  ReadPointerPosition(&x, &y);
  g.hoverIndex = -1;
  int button = ButtonAt(x, y);
  if (button < 0) {
    g.hoverSoundLatch = 0;
    return;
  }
  // While a fade runs the buttons neither sound, light nor click, but the latch still follows.
  if (g.fade == FadeIdle) {
    if (PointAtDialogButton(button)) {
      Answer(button == 0 ? dialog.yes : dialog.no);
      StartSound(g.clickSound, kPlayBackground, 1);
    }
  }
  g.mouseLatch = ReadPointerButtons();
}

void DrawDialog(const Dialog& dialog) {
  DrawShadowedCentredText(dialog.heading, 200, g.font60, 4, WhiteColour());
  DrawShadowedCentredText(dialog.question, 270, g.font36, 2, WhiteColour());
  if (dialog.note) DrawShadowedCentredText(dialog.note, 310, g.font36, 2, WhiteColour());
  if (g.hoverIndex == 0 || g.hoverIndex == 1) {
    int top = kButtonTop[g.hoverIndex];
    DrawDialogHighlight(300, top, 500, top + 40);
  }
  for (int i = 0; i < 2; ++i)
    DrawShadowedCentredText(kButtonLabels[i], kButtonTop[i], g.font36, 2, g.hoverIndex == i ? HoverColour() : WhiteColour());
}

// Buttons first, then the drawing, which reads only what the buttons left in hoverIndex.
void RunDialog(const Dialog& dialog) {
  HandleButtons(dialog);
  DrawDialog(dialog);
}

}  // namespace

void RunGameOverDialog() { RunDialog(kGameOverDialog); }

void RunBackToTitleDialog() { RunDialog(kBackToTitleDialog); }
