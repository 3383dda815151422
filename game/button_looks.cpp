// The bottom-button and dialog-button looks and the shadowed centred text.
#include "button_looks.h"

#include "game_state.h"

// Painted from the outside in: each smaller fill leaves a rim of the one before, and the outline
// goes over the outermost edge.
void DrawBottomButtonFace(int left, int right) {
  FillBox(left, 528, right, 572, PackRgb(0, 127, 191));
  FillBox(left + 2, 530, right - 2, 570, PackRgb(63, 191, 255));
  FillBox(left + 3, 531, right - 3, 569, PackRgb(127, 223, 255));
  OutlineBox(left, 528, right, 572, PackRgb(0, 0, 0));
}

// Adds light to what is already there, so the face must be drawn first.
void DrawBottomButtonHighlight(int left, int right) {
  SelectBlend(kBlendAdd, 100);
  FillBox(left, 528, right, 572, PackRgb(191, 191, 31));
  SelectBlend(kBlendNone, 0);
}

void DrawDialogHighlight(int left, int top, int right, int bottom) {
  SelectBlend(kBlendAdd, 100);
  FillBox(left, top, right, bottom, PackRgb(63, 191, 255));
  SelectBlend(kBlendNone, 0);
}

// The shadow goes first so that the text covers it. A width of 101 starts the text at 400 - 50 =
// 350. The last measured width stays in g.textWidth.
void DrawShadowedCentredText(const char16_t* text, int y, int font, int shadowOffset, unsigned colour) {
  SelectBlend(kBlendAlpha, 192);
  g.textWidth = MeasureText(text, TextLength(text), font);
  PrintText(400 - g.textWidth / 2 + shadowOffset, y + shadowOffset, text, ShadowColour(), font);
  SelectBlend(kBlendNone, 0);
  g.textWidth = MeasureText(text, TextLength(text), font);
  PrintText(400 - g.textWidth / 2, y, text, colour, font);
}

// The caller must clear hoverSoundLatch when the pointer leaves, or the sound stays silent, and
// store the buttons in mouseLatch after this call, so that a held button clicks only once.
bool PointAtDialogButton(int index) {
  if (g.hoverSoundLatch == 0) {
    StartSound(g.hoverSound, kPlayBackground, 1);
    g.hoverSoundLatch = 1;
  }
  g.hoverIndex = index;
  g.cursorKind = CursorHand;
  return ReadPointerButtons() == kMouseLeft && g.mouseLatch == 0;
}
