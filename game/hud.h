// Everything above the board: frame picture, play HUD, bottom buttons, points popup and the
// overlay, roulette and ranking-button sections.
#pragma once

void DrawHudAndOverlays();
// One count-up step of shownScore toward score.
void AdvanceShownScore();
