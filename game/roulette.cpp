// The roulette panel: fall, swing, stop, selection and rise.
#include "roulette.h"

#include <cmath>

#include "board.h"
#include "button_looks.h"
#include "game_state.h"
#include "platform.h"

namespace {

const char16_t kStopLabel[] = u"ストップ!!";

// Points factor per kind for the roulette's n-squared award.
const int kKindFactor[6] = {0, 40, 40, 60, 200, 10};

// Half a turn as the single-precision value the lower marker is drawn with.
const float kPi = 3.14159265358979f;


// Falls and bounces while spinning or stopped; rises with growing speed while leaving.
void MovePanel(int state) {
  if (state == RouletteSpinning || state == RouletteStopped) {
    g.rouletteV = g.rouletteV + 0.8f;
    g.rouletteY = g.rouletteY + g.rouletteV;
    if (g.rouletteY > 192.0f) {
      g.rouletteY = 192.0f;
      g.rouletteV = -g.rouletteV * 0.7f;
    }
  } else if (state == RouletteLeaving) {
    g.rouletteV = g.rouletteV + -0.8f;
    g.rouletteY = g.rouletteY + g.rouletteV;
    if (g.rouletteY < -512.0f) {
      g.rouletteV = 0.0f;
      g.rouletteState = RouletteOff;
      g.rouletteY = -300.0f;
    }
  }
}

// The first present kind whose slot holds the marker (ends inclusive), or 0.
int KindUnderMarker() {
  for (int kind = 1; kind <= 5; ++kind) {
    if (g.kindPresent[kind] == 0) continue;
    if (g.slotX[kind] <= g.markerX && g.markerX <= g.slotX[kind] + 32.0f) return kind;
  }
  return 0;
}

// Every jewel of the kind under the marker leaves the board and scores n squared times its factor.
void Select() {
  g.removedCount = 0;
  int kind = KindUnderMarker();
  if (kind != 0) {
    for (int i = 0; i < kBoardCells; ++i) {
      if (g.cells[i] != kind) continue;
      g.cells[i] = EmptyCell;
      g.kindCopy[i] = EmptyCell;
      g.shownKind[i] = EmptyCell;
      g.removedCount = g.removedCount + 1;
    }
  }
  g.rouletteState = RouletteLeaving;
  ApplyGravity();
  CloseEmptyColumns();
  int n = g.removedCount;
  if (n >= 1) {
    int award = n * n * kKindFactor[kind];
    g.score = g.score + award;
    g.points = award;
    ReadPointerPosition(&g.popupX, &g.popupY);
    g.popupAlpha = 255;
  }
}

void DrawPanel() {
  BlitImagePartAtFloat(240.0f, g.rouletteY, 0, 0, 320, 240, g.rouletteFrameImage);
  for (int kind = 1; kind <= 5; ++kind)
    if (g.kindPresent[kind] == 1) BlitImagePartAtFloat(g.slotX[kind], g.rouletteY + 64.0f, 32 * kind, 0, 32, 32, g.partsImage);
  BlitImageRotatedAtFloat(g.markerX, g.rouletteY + 40.0f, 1.0, 0.0, g.markerImage);
  BlitImageRotatedAtFloat(g.markerX, g.rouletteY + 120.0f, 1.0, static_cast<double>(kPi), g.markerImage);
}

// The button moves with the panel: its zone takes the pointer height strictly between its edges.
void StopButtonInput() {
  int mx = 0, my = 0;
  ReadPointerPosition(&mx, &my);
  g.hoverIndex = -1;
  float top = g.rouletteY + 140.0f;
  float bottom = top + 40.0f;
  float pointerY = static_cast<float>(my);
  if (mx < 251 || mx > 549 || !(pointerY > top) || !(pointerY < bottom)) {
    g.hoverSoundLatch = 0;
    return;
  }
  // Live only while the marker spins and no fade runs; the latch follows the buttons regardless.
  if (g.fade == FadeIdle && g.rouletteState == RouletteSpinning) {
    if (PointAtDialogButton(0)) {
      g.rouletteState = RouletteStopped;
      g.delayTimer = 60;
      StartSound(g.clickSound, kPlayBackground, 1);
    }
  }
  g.mouseLatch = ReadPointerButtons();
}

void DrawStopButton() {
  int top = static_cast<int>(g.rouletteY);
  bool hovered = g.hoverIndex == 0;
  if (hovered) DrawDialogHighlight(300, top + 140, 500, top + 180);
  DrawShadowedCentredText(kStopLabel, top + 140, g.font36, 2, hovered ? HoverColour() : WhiteColour());
}

}  // namespace

void RunRoulette() {
  int state = g.rouletteState;
  if (state != RouletteSpinning && state != RouletteStopped && state != RouletteLeaving) return;
  MovePanel(state);
  g.markerX = sinf(g.markerPhase) * g.markerAmplitude + 400.0f;
  // The phase moves on after this frame's marker, so a stop freezes it one step further.
  if (g.rouletteState == RouletteSpinning) g.markerPhase = g.markerPhase + 0.05f;
  if (g.rouletteState == RouletteStopped) {
    g.delayTimer = g.delayTimer - 1;
    if (g.delayTimer == 0) Select();
  }
  if (g.rouletteState == RouletteOff) return;  // the panel has left: nothing drawn this frame
  DrawPanel();
  StopButtonInput();
  DrawStopButton();
}
