// The game's jewels, drawn at any size: the board sprites, the icon and the title ornaments.
#pragma once

#include "image.h"

namespace datagen {

// Kind numbers as on the board: 1 to 5 the ordinary jewels, 6 the roulette jewel.
constexpr int kJewelKinds = 6;

// Draws jewel `kind` centred on (cx, cy) for a cell of `cell` pixels (32 on the board), with its
// dark outline, facets, highlight and a soft shadow below it; the outermost pixels of the cell
// stay clear.
void DrawJewel(Image& img, float cx, float cy, float cell, int kind);

// A four-pointed sparkle of the given radius, for ornaments around the logo and panels.
void DrawSparkle(Image& img, float cx, float cy, float radius, Colour colour);

}  // namespace datagen
