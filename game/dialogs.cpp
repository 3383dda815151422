// The game-over and back-to-title dialogs, sharing one layout and button behaviour.
#include "dialogs.h"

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

unsigned ShadowColour() { return PackRgb(63, 63, 63); }
unsigned White() { return PackRgb(255, 255, 255); }
unsigned HoverColour() { return PackRgb(255, 191, 63); }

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
    if (g.hoverSoundLatch == 0) {
      StartSound(g.hoverSound, kPlayBackground, 1);
      g.hoverSoundLatch = 1;
    }
    g.hoverIndex = button;
    g.cursorKind = CursorHand;
    if (ReadPointerButtons() == kMouseLeft && g.mouseLatch == 0) {
      Answer(button == 0 ? dialog.yes : dialog.no);
      StartSound(g.clickSound, kPlayBackground, 1);
    }
  }
  g.mouseLatch = ReadPointerButtons();
}

// A text centred on x = 400 with its grey shadow; measured afresh before each of the two draws.
void DrawCentred(const char16_t* text, int y, int font, int shadowOffset, unsigned colour) {
  SelectBlend(kBlendAlpha, 192);
  g.textWidth = MeasureText(text, TextLength(text), font);
  PrintText(400 - g.textWidth / 2 + shadowOffset, y + shadowOffset, text, ShadowColour(), font);
  SelectBlend(kBlendNone, 0);
  g.textWidth = MeasureText(text, TextLength(text), font);
  PrintText(400 - g.textWidth / 2, y, text, colour, font);
}

void DrawDialog(const Dialog& dialog) {
  DrawCentred(dialog.heading, 200, g.font60, 4, White());
  DrawCentred(dialog.question, 270, g.font36, 2, White());
  if (dialog.note) DrawCentred(dialog.note, 310, g.font36, 2, White());
  if (g.hoverIndex == 0 || g.hoverIndex == 1) {
    int top = kButtonTop[g.hoverIndex];
    SelectBlend(kBlendAdd, 100);
    FillBox(300, top, 500, top + 40, PackRgb(63, 191, 255));
    SelectBlend(kBlendNone, 0);
  }
  for (int i = 0; i < 2; ++i)
    DrawCentred(kButtonLabels[i], kButtonTop[i], g.font36, 2, g.hoverIndex == i ? HoverColour() : White());
}

// Buttons first, then the drawing, which reads only what the buttons left in hoverIndex.
void RunDialog(const Dialog& dialog) {
  HandleButtons(dialog);
  DrawDialog(dialog);
}

}  // namespace

void RunGameOverDialog() { RunDialog(kGameOverDialog); }

void RunBackToTitleDialog() { RunDialog(kBackToTitleDialog); }
