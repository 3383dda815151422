// The one palette of the game's pictures: night blues for the board and frame, gold trim, and the
// button blues and highlight yellow that the game draws over them.
#pragma once

#include "image.h"

namespace datagen::palette {

// Board tiles.
const Colour kTileLight = Rgb(40, 48, 96);
const Colour kTileDark = Rgb(31, 37, 78);

// Frame body, a deep blue with a lighter lattice.
const Colour kFrameTop = Rgb(30, 38, 92);
const Colour kFrameBottom = Rgb(18, 22, 60);
const Colour kLattice = Rgb(70, 86, 170);
const Colour kPlaque = Rgb(12, 15, 40);

// Gold trim.
const Colour kGoldLight = Rgb(255, 236, 156);
const Colour kGold = Rgb(232, 178, 64);
const Colour kGoldDark = Rgb(128, 80, 20);
const Colour kInk = Rgb(10, 10, 30);

// Colours the game draws over the pictures (for the mock-ups).
const Colour kButtonOuter = Rgb(0, 127, 191);
const Colour kButtonMiddle = Rgb(63, 191, 255);
const Colour kButtonInner = Rgb(127, 223, 255);
const Colour kHighlight = Rgb(191, 191, 31);
const Colour kTextShadow = Rgb(63, 63, 63);
const Colour kHoverText = Rgb(255, 191, 63);

}  // namespace datagen::palette
