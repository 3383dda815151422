// The board's pictures: the cell sprites and the checkered background tile behind them.
#include "datagen.h"
#include "jewels.h"
#include "palette.h"

namespace datagen {

Image DrawParts() {
  Image img(224, 32);
  // Sprite 0, the empty cell, stays fully transparent so the background tiles show through.
  for (int kind = 1; kind <= kJewelKinds; ++kind)
    DrawJewel(img, 32.0f * static_cast<float>(kind) + 16.0f, 16.0f, 32.0f, kind);
  return img;
}

Image DrawCheck() {
  Image img(64, 64);
  for (int cell = 0; cell < 4; ++cell) {
    const int cx = (cell % 2) * 32, cy = (cell / 2) * 32;
    const Colour base = ((cell % 2) == (cell / 2)) ? palette::kTileLight : palette::kTileDark;
    // A shallow recess: a lighter lower-right rim and a darker upper-left one, as if sunk into the
    // board, with the face slightly lighter towards its centre.
    PaintRect(img, cx, cy, cx + 32, cy + 32, [&](Vec2 p) {
      const float dx = (p.x - static_cast<float>(cx) - 16.0f) / 16.0f,
                  dy = (p.y - static_cast<float>(cy) - 16.0f) / 16.0f;
      const float centre = 1.0f - Clamp01(dx * dx + dy * dy) * 0.5f;
      return Shade(base, 0.92f + 0.1f * centre);
    });
    const Colour shadow = Rgb(8, 10, 26, 0.55f), light = Rgb(140, 160, 230, 0.16f);
    for (int i = 0; i < 32; ++i) {
      BlendPixel(img, cx + i, cy, shadow, 1.0f);
      BlendPixel(img, cx, cy + i, shadow, 1.0f);
      BlendPixel(img, cx + i, cy + 31, light, 1.0f);
      BlendPixel(img, cx + 31, cy + i, light, 1.0f);
    }
  }
  return img;
}

}  // namespace datagen
