// Review screens: the pictures composed as the game lays them out (tiles, board, frame, HUD texts,
// buttons, dialogs, roulette, title, loading screen), so their look can be judged before the game
// runs. Texts are drawn with the same face and sizes the game uses, with a one-pixel edge.
#include <cmath>
#include <cstdint>

#include "datagen.h"
#include "lettering.h"
#include "palette.h"

namespace datagen {

namespace {

// Composes five 800 by 600 screens in memory from one shared set of finished pictures and returns
// them with their names. Each screen starts as opaque black and is painted back to front, later
// layers covering or brightening what lies below, so the order of the calls matters. The four
// screens with a board run the seeded scene painter before the frame and texts, while the loading
// screen places its pictures directly. Hover states, scores and cursor positions are fixed values.
struct Pictures {
  Image parts = DrawParts(), check = DrawCheck(), frame = DrawFrame(), title = DrawTitle();
  Image cursor = DrawCursor(), roulette = DrawRouletteFrame(), nukeran = DrawNukeran(), wait = DrawWait();
};

void FillBox(Image& img, int x0, int y0, int x1, int y1, Colour c) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) BlendPixel(img, x, y, c, 1.0f);
  }
}

// Additive blending at strength/255, as the game's highlight boxes.
void AddBox(Image& img, int x0, int y0, int x1, int y1, Colour c, int strength) {
  // Each channel is capped at the pixel's own alpha, so the box brightens only what has already
  // been painted; on a wholly transparent pixel it would add nothing. The screens' opaque black
  // fill therefore has to come first.
  const float k = static_cast<float>(strength) / 255.0f;
  for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) {
      float* d = img.At(x, y);
      d[0] = std::min(d[3], d[0] + c.r * k);
      d[1] = std::min(d[3], d[1] + c.g * k);
      d[2] = std::min(d[3], d[2] + c.b * k);
    }
  }
}

void OutlineBox(Image& img, int x0, int y0, int x1, int y1, Colour c) {
  FillBox(img, x0, y0, x1, y0 + 1, c);
  FillBox(img, x0, y1 - 1, x1, y1, c);
  FillBox(img, x0, y0, x0 + 1, y1, c);
  FillBox(img, x1 - 1, y0, x1, y1, c);
}

int TextWidth(const std::string& text, float size) {
  const TextField f = LayOutText(text, size, 0, 0, 0, 2);
  return f.width;
}

// Text with its line box's top-left corner at (x, y) and an edge of `edge` pixels.
void DrawText(Image& img, int x, int y, const std::string& text, float size, Colour colour, float edge,
              float opacity = 1.0f) {
  // The margin gives the distance field room for the edge outside the letters, and shifting the
  // origin back by the same amount keeps the line box at (x, y). Edges have to stay under 4 pixels
  // to fit; the widest used here is 3.
  const int pad = 4;
  const TextField f = LayOutText(text, size, 0, 0, pad, 2);
  const Vec2 origin = {static_cast<float>(x - pad), static_cast<float>(y - pad)};
  DrawSupersampled(img, x - pad, y - pad, x - pad + f.width, y - pad + f.height, f.ss, [&](Vec2 p) -> Colour {
    const float d = f.At(p - origin);
    if (d < 0) return WithAlpha(colour, opacity);
    if (d < edge) return WithAlpha(Rgb(0, 0, 0), opacity);
    return kClear;
  });
}

void DrawShadowedText(Image& img, int x, int y, const std::string& text, float size, Colour colour, int shadow,
                      float edge, float shadowOpacity = 1.0f) {
  DrawText(img, x + shadow, y + shadow, text, size, palette::kTextShadow, edge, shadowOpacity);
  DrawText(img, x, y, text, size, colour, edge);
}

void DrawPart(Image& img, const Image& src, int sx, int sy, int w, int h, float x, float y) {
  Composite(img, Crop(src, sx, sy, w, h), static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

uint32_t Next(uint32_t& s) {
  // Unsigned wrap-around is well defined, so a seed gives the same board on every run. The result
  // is taken from bits 16 to 30, because the low bits of such a generator repeat with short
  // periods; it ranges from 0 to 32767.
  s = s * 1103515245u + 12345u;
  return (s >> 16) & 0x7fff;
}

// Background tiles, then a board whose block of `width` x `height` jewels sits in the bottom-left
// corner of the inner area, kinds drawn from `kinds`, with a few holes.
void DrawBoardScene(Image& img, const Pictures& pics, int width, int height, const int* kinds, int kindCount,
                    uint32_t seed, int roulette) {
  for (int x = 32; x < 800; x += 64) {
    for (int y = 64; y < 576; y += 64) Composite(img, pics.check, x, y);
  }
  uint32_t s = seed;
  for (int col = 1; col <= width; ++col) {
    for (int row = 15 - height; row <= 14; ++row) {
      int kind = kinds[Next(s) % static_cast<uint32_t>(kindCount)];
      // The counter is tested first, so once it reaches zero no second number is drawn for a cell.
      // At most `roulette` cells get sprite 6, each with a chance of about one in 60.
      if (roulette > 0 && Next(s) % 60 == 0) kind = 6, --roulette;
      // Applied after the random draws, so the holes do not shift the sequence. A 20 by 10 block
      // loses columns 18 to 20 in rows 5 to 7, its top-right corner; the 23-wide title board keeps
      // all its jewels.
      if (width < 23 && col > width - 3 && row < 15 - height + 3) kind = 0;  // a few cleared cells
      DrawPart(img, pics.parts, 32 * kind, 0, 32, 32, 32.0f * static_cast<float>(col),
               32.0f * static_cast<float>(row) + 32.0f);
    }
  }
}

void DrawBottomButton(Image& img, int x0, const std::string& label, bool hovered) {
  const int x1 = x0 + 352;
  FillBox(img, x0, 528, x1, 572, palette::kButtonOuter);
  FillBox(img, x0 + 2, 530, x1 - 2, 570, palette::kButtonMiddle);
  FillBox(img, x0 + 3, 531, x1 - 3, 569, palette::kButtonInner);
  OutlineBox(img, x0, 528, x1, 572, Rgb(0, 0, 0));
  if (hovered) AddBox(img, x0, 528, x1, 572, palette::kHighlight, 100);
  DrawShadowedText(img, x0 + 2, 530, label, 36, Rgb(255, 255, 255), 2, 1);
}

void DrawPlayHud(Image& img, const Pictures& pics, const char* stage, bool hoverShuffle) {
  Composite(img, pics.frame, 0, 0);
  DrawShadowedText(img, 32, 14, stage, 36, Rgb(255, 255, 255), 2, 1);
  DrawShadowedText(img, 474, 14, "スコア 00123450", 36, Rgb(255, 255, 255), 2, 1);
  DrawBottomButton(img, 32, "タイトル画面へ戻る", false);
  DrawBottomButton(img, 416, "シャッフル × 05", hoverShuffle);
}

void DrawCentred(Image& img, int y, const std::string& text, float size, Colour colour, int shadow, float edge) {
  const int w = TextWidth(text, size);
  if (shadow > 0)
    DrawText(img, 400 - w / 2 + shadow, y + shadow, text, size, palette::kTextShadow, edge, 192.0f / 255.0f);
  DrawText(img, 400 - w / 2, y, text, size, colour, edge);
}

void DrawDialogButton(Image& img, int x0, int x1, int y, const std::string& label, bool hovered) {
  // The label is centred on the screen, not between x0 and x1, so the box has to be symmetrical
  // about x 400, as 300 to 500 is. The highlight goes first to leave the label's colour alone.
  if (hovered) AddBox(img, x0, y, x1, y + 40, Rgb(63, 191, 255), 100);
  DrawCentred(img, y, label, 36, hovered ? palette::kHoverText : Rgb(255, 255, 255), 2, 1);
}

Image PlayScreen(const Pictures& pics) {
  Image img(800, 600);
  FillBox(img, 0, 0, 800, 600, Rgb(0, 0, 0));
  const int kinds[] = {1, 2, 3, 4, 5};
  DrawBoardScene(img, pics, 20, 10, kinds, 5, 7u, 3);
  DrawPlayHud(img, pics, "ステージ 6", true);
  DrawText(img, 300 + 20, 300, "＋1960", 36, Rgb(255, 255, 255), 1, 0.7f);
  DrawPart(img, pics.cursor, 32, 0, 32, 32, 600 - 7, 545);
  return img;
}

Image DialogScreen(const Pictures& pics) {
  Image img(800, 600);
  FillBox(img, 0, 0, 800, 600, Rgb(0, 0, 0));
  const int kinds[] = {2, 3, 5};
  DrawBoardScene(img, pics, 20, 10, kinds, 3, 11u, 0);
  DrawPlayHud(img, pics, "ステージ 5", false);
  DrawCentred(img, 200, "ゲームオーバー", 60, Rgb(255, 255, 255), 4, 3);
  DrawCentred(img, 270, "もう一度挑戦しますか？？", 36, Rgb(255, 255, 255), 2, 1);
  DrawDialogButton(img, 300, 500, 380, "はい", true);
  DrawDialogButton(img, 300, 500, 430, "いいえ", false);
  DrawPart(img, pics.cursor, 32, 0, 32, 32, 420 - 7, 395);
  return img;
}

Image RouletteScreen(const Pictures& pics) {
  Image img(800, 600);
  FillBox(img, 0, 0, 800, 600, Rgb(0, 0, 0));
  const int kinds[] = {1, 2, 3, 4};
  DrawBoardScene(img, pics, 20, 10, kinds, 4, 5u, 4);
  DrawPlayHud(img, pics, "ステージ 5", false);
  const float y = 192.0f;
  DrawPart(img, pics.roulette, 0, 0, 320, 240, 240, y);
  const int n = 4;
  // Centres the row on x 400: four 32-pixel symbols start at 336 and end at 464.
  for (int j = 0; j < n; ++j)
    DrawPart(img, pics.parts, 32 * (j + 1), 0, 32, 32, 400.0f - 16.0f * n + 32.0f * j, y + 64);
  // A frozen moment of a sine swing that reaches half the row's width to either side: 400 + 64 *
  // sin(1.1) is about 457, over the fourth symbol (432 to 464).
  const float markerX = 400.0f + 16.0f * n * std::sin(1.1f);
  const Image marker = Crop(pics.roulette, 0, 240, 24, 38);
  // Subtracting half of 24 by 38 centres the marker on its point. This copy ends at y 251, just
  // above the symbols at 256 to 288, and the turned copy starts at 293, just below them.
  Composite(img, marker, static_cast<int>(markerX) - 12, static_cast<int>(y + 40) - 19);
  Composite(img, RotateHalfTurn(marker), static_cast<int>(markerX) - 12, static_cast<int>(y + 120) - 19);
  AddBox(img, 300, static_cast<int>(y) + 140, 500, static_cast<int>(y) + 180, Rgb(63, 191, 255), 100);
  DrawCentred(img, static_cast<int>(y) + 140, "ストップ!!", 36, palette::kHoverText, 2, 1);
  DrawPart(img, pics.cursor, 32, 0, 32, 32, 440 - 7, static_cast<int>(y) + 150);
  return img;
}

Image TitleScreen(const Pictures& pics) {
  Image img(800, 600);
  FillBox(img, 0, 0, 800, 600, Rgb(0, 0, 0));
  const int kinds[] = {1, 2, 3, 4, 5};
  DrawBoardScene(img, pics, 23, 14, kinds, 5, 3u, 0);
  Composite(img, pics.frame, 0, 0);
  Composite(img, pics.title, 0, 80);
  const char* items[] = {"ゲームスタート", "ハイスコアランキング", "おしまい"};
  for (int i = 0; i < 3; ++i) {
    const int y = 250 + 50 * i;
    if (i == 0) AddBox(img, 200, y, 600, y + 40, Rgb(63, 191, 255), 100);
    DrawCentred(img, y, items[i], 36, i == 0 ? palette::kHoverText : Rgb(255, 255, 255), 0, 1);
  }
  DrawText(img, 600, 160, "Ver.1.13", 36, Rgb(255, 255, 255), 1);
  DrawCentred(img, 544, "© 2026 ザクリモ開発チーム", 36, Rgb(255, 255, 255), 0, 1);
  DrawPart(img, pics.cursor, 32, 0, 32, 32, 330 - 7, 262);
  return img;
}

Image LoadingScreen(const Pictures& pics) {
  Image img(800, 600);
  FillBox(img, 0, 0, 800, 600, Rgb(0, 0, 0));
  // The bar's right end, from which the mascot and sign are placed too. 509 of 800 pixels is 63.6
  // percent, which rounds to the 64 in the text.
  const int x = 509;
  // Taking off half the 40-pixel frame centres it on the bar's end; starting at y 488, its 80
  // pixels reach down to 568, the top of the bar.
  DrawPart(img, pics.nukeran, 40 * 2, 0, 40, 80, x - 20, 528 - 40);
  DrawPart(img, pics.wait, 0, 0, 200, 120, x - 100, 420 - 60);
  FillBox(img, 0, 568, x, 600, Rgb(0, 255, 192));
  const std::string text = "読み込み中... 64％";
  DrawText(img, 400 - TextWidth(text, 24) / 2, 570, text, 24, Rgb(255, 255, 255), 1);
  return img;
}

}  // namespace

std::vector<Mockup> DrawMockups() {
  // Painted once here, then shared read-only by the five screens.
  const Pictures pics;
  std::vector<Mockup> out;
  out.push_back({"play", PlayScreen(pics)});
  out.push_back({"dialog", DialogScreen(pics)});
  out.push_back({"roulette", RouletteScreen(pics)});
  out.push_back({"title", TitleScreen(pics)});
  out.push_back({"loading", LoadingScreen(pics)});
  return out;
}

}  // namespace datagen
