// The title logo "ザクリモ": big gothic letters, each filled with a jewel colour, outlined dark and
// white so they read over the busy title board, with a row of the five jewels beneath.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "jewels.h"
#include "lettering.h"

namespace datagen {

namespace {

struct LetterColours {
  Colour top, bottom;
};

// One jewel colour per letter, light at the top and deep at the foot.
LetterColours LogoLetterColours(int letter) {
  switch (letter) {
    case 0:
      return {Rgb(255, 196, 206), Rgb(232, 40, 84)};
    case 1:
      return {Rgb(255, 244, 170), Rgb(248, 150, 20)};
    case 2:
      return {Rgb(196, 255, 196), Rgb(28, 170, 84)};
    default:
      return {Rgb(196, 230, 255), Rgb(70, 96, 240)};
  }
}

}  // namespace

Image DrawTitle() {
  Image img(800, 160);
  const TextField field = LayOutText("ザクリモ", 108.0f, 2.0f, 3.0f, 30);
  if (field.width == 0) return img;

  // Centre the letters a little left of the middle, so their outline ends before the version text
  // the game prints at picture (600, 80).
  const float inkLeft = field.letterLeft.front(), inkRight = field.letterRight.back();
  const float inkTop =
      field.letterTop.front() < field.letterTop.back() ? field.letterTop.front() : field.letterTop.back();
  float originX = 392.0f - (inkLeft + inkRight) * 0.5f;
  if (originX + inkRight + 9.0f > 594.0f) originX = 594.0f - 9.0f - inkRight;
  const float originY = 8.0f - inkTop + 6.0f;
  const Vec2 origin = {std::round(originX), std::round(originY)};
  const Vec2 shadowOffset = {3.0f, 5.0f};
  const Vec2 light = Normalise({-0.6f, -0.8f});
  const Colour ink = Rgb(26, 18, 60);

  DrawSupersampled(img, 0, 0, img.width, img.height, field.ss, [&](Vec2 p) -> Colour {
    const Vec2 q = p - origin;
    const float d = field.At(q);
    if (d >= 9.0f) {
      const float ds = field.At(q - shadowOffset);
      const float shadow = 0.6f * (1.0f - Smoothstep(5.0f, 12.0f, ds));
      // A faint dark glow lifts the letters off the board behind them.
      const float glow = 0.38f * (1.0f - Smoothstep(8.0f, 24.0f, d));
      return WithAlpha(Rgb(8, 6, 30), std::max(shadow, glow));
    }
    if (d >= 7.6f) return ink;                 // thin dark line around the white rim
    if (d >= 4.6f) return Rgb(240, 246, 255);  // white rim
    if (d >= 0.0f) return ink;                 // the outline proper
    const int letter = field.LetterAt(q.x);
    const LetterColours lc = LogoLetterColours(letter);
    const float top = field.letterTop[static_cast<size_t>(letter)],
                bottom = field.letterBottom[static_cast<size_t>(letter)];
    const float t = Clamp01((q.y - top) / (bottom - top));
    Colour c = Mix(lc.top, lc.bottom, Smoothstep(0.0f, 1.0f, t));
    // A glossy upper band, its lower edge gently curved.
    const float gloss = 0.44f + 0.05f * std::sin((q.x - field.letterLeft[static_cast<size_t>(letter)]) * 0.06f);
    if (t < gloss) c = Mix(c, Rgb(255, 255, 255), 0.32f * (1.0f - t / gloss));
    // Bevel along the inner edge: lit where the edge faces the light.
    const float edge = 1.0f - Clamp01(-d / 3.2f);
    if (edge > 0) {
      const float facing = Dot(field.Gradient(q), light);
      c = facing > 0 ? Mix(c, Rgb(255, 255, 255), edge * facing * 0.7f)
                     : Mix(c, Shade(lc.bottom, 0.55f), edge * -facing * 0.6f);
    }
    return c;
  });

  // The five jewels in a row under the letters, with sparkles at the row's ends and at the
  // letters' upper corners.
  const float centreX = origin.x + (inkLeft + inkRight) * 0.5f;
  FillSdf(
      img, 0, 120, img.width, img.height,
      [&](Vec2 p) { return SdRect(p, centreX - 102.0f, 124.0f, centreX + 102.0f, 158.0f, 17.0f); },
      [&](Vec2 p) {
        const float rim = SdRect(p, centreX - 102.0f, 124.0f, centreX + 102.0f, 158.0f, 17.0f);
        return rim > -1.6f ? Rgb(232, 178, 64) : Rgb(14, 14, 44, 0.82f);
      });
  for (int kind = 1; kind <= 5; ++kind)
    DrawJewel(img, centreX + static_cast<float>(kind - 3) * 34.0f, 141.0f, 30.0f, kind);
  DrawSparkle(img, centreX - 108.0f, 139.0f, 7.0f, Rgb(255, 240, 170));
  DrawSparkle(img, centreX + 108.0f, 139.0f, 7.0f, Rgb(255, 240, 170));
  DrawJewel(img, origin.x + inkLeft - 8.0f, origin.y + inkTop + 4.0f, 40.0f, 6);
  DrawSparkle(img, origin.x + inkRight + 2.0f, origin.y + inkTop - 2.0f, 10.0f, Rgb(200, 235, 255));
  DrawSparkle(img, origin.x + inkRight - 22.0f, origin.y + inkTop - 8.0f, 5.0f, Rgb(255, 255, 255));
  return img;
}

}  // namespace datagen
