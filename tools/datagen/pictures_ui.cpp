// The play screen's frame, the mouse cursors and the roulette panel with its marker.
#include <cmath>
#include <cstdint>

#include "datagen.h"
#include "jewels.h"
#include "lettering.h"
#include "palette.h"

namespace datagen {

namespace {

// Where the board shows through the frame, and where the game draws over it.
constexpr int kWindowX0 = 32, kWindowY0 = 64, kWindowX1 = 768, kWindowY1 = 512;
constexpr float kHudPlaque[4] = {14, 5, 786, 55};
constexpr float kButtonTray[4] = {24, 522, 776, 578};

bool InRect(Vec2 p, const float* r, float margin = 0) {
  return p.x >= r[0] - margin && p.x < r[2] + margin && p.y >= r[1] - margin && p.y < r[3] + margin;
}

// The frame's body: a vertical gradient crossed by a faint diagonal lattice.
Colour FrameBody(Vec2 p) {
  Colour c = Mix(palette::kFrameTop, palette::kFrameBottom, p.y / 600.0f);
  const float spacing = 18.0f;
  const float a = std::fmod(p.x + p.y, spacing), b = std::fmod(p.x - p.y + 1200.0f, spacing);
  const float da = std::min(a, spacing - a) * 0.7071f, db = std::min(b, spacing - b) * 0.7071f;
  const float line = std::max(Clamp01(0.7f - da), Clamp01(0.7f - db));
  return Mix(c, palette::kLattice, line * 0.16f);
}

// A recessed dark plaque with a thin gold rim, behind HUD text and the buttons.
void DrawPlaque(Image& img, const float* r, float radius) {
  auto sdf = [&](Vec2 p) { return SdRect(p, r[0], r[1], r[2], r[3], radius); };
  const int x0 = static_cast<int>(r[0]) - 2, y0 = static_cast<int>(r[1]) - 2;
  const int x1 = static_cast<int>(r[2]) + 2, y1 = static_cast<int>(r[3]) + 2;
  FillSdf(img, x0, y0, x1, y1, sdf, [&](Vec2 p) {
    const float d = sdf(p);
    if (d > -1.5f) return Mix(palette::kGold, palette::kGoldDark, Clamp01((p.y - r[1]) / (r[3] - r[1])));
    if (d > -2.5f) return palette::kInk;
    // Inner shadow along the top edge, so the plaque looks sunk into the frame.
    const float depth = Clamp01((p.y - r[1] - 2.5f) / 8.0f);
    return Mix(Shade(palette::kPlaque, 0.6f), palette::kPlaque, depth);
  });
}

// The gold moulding around the board window: lit along the top and left, shaded along the
// bottom and right, with a dark line on either side.
void DrawBoardMoulding(Image& img) {
  const float x0 = kWindowX0 - 7.0f, y0 = kWindowY0 - 7.0f, x1 = kWindowX1 + 7.0f, y1 = kWindowY1 + 7.0f;
  auto outer = [&](Vec2 p) { return SdRect(p, x0, y0, x1, y1, 6.0f); };
  FillSdf(img, static_cast<int>(x0) - 1, static_cast<int>(y0) - 1, static_cast<int>(x1) + 1, static_cast<int>(y1) + 1,
          outer, [&](Vec2 p) {
            const float depth = -outer(p);  // 0 at the outer edge, 7 at the window
            const bool lit = std::min(p.y - y0, p.x - x0) < std::min(y1 - p.y, x1 - p.x);
            if (depth < 1.2f || depth >= 5.4f) return palette::kInk;
            if (depth < 3.6f) return lit ? palette::kGoldLight : palette::kGold;
            return lit ? palette::kGold : palette::kGoldDark;
          });
}

uint32_t NextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

}  // namespace

Image DrawFrame() {
  Image img(800, 600);
  PaintRect(img, 0, 0, 800, 600, FrameBody);

  // Scattered faint sparkles in the open parts of the frame, from a fixed seed.
  uint32_t seed = 20240611u;
  for (int i = 0; i < 60; ++i) {
    const Vec2 p = {static_cast<float>(NextRandom(seed) % 800u), static_cast<float>(NextRandom(seed) % 600u)};
    const float radius = 1.5f + static_cast<float>(NextRandom(seed) % 100u) / 40.0f;
    const bool nearWindow =
        p.x > kWindowX0 - 14 && p.x < kWindowX1 + 14 && p.y > kWindowY0 - 14 && p.y < kWindowY1 + 14;
    if (nearWindow || InRect(p, kHudPlaque, 6) || InRect(p, kButtonTray, 6)) continue;
    DrawSparkle(img, p.x, p.y, radius,
                Rgb(200, 215, 255, 0.35f + static_cast<float>(NextRandom(seed) % 100u) / 250.0f));
  }

  DrawBoardMoulding(img);
  // One long plaque across the top: the stage and score texts sit on it, and so does the
  // ranking screen's big heading; the bottom tray holds the buttons (and the title's credit line).
  DrawPlaque(img, kHudPlaque, 10.0f);
  DrawPlaque(img, kButtonTray, 10.0f);

  ClearRect(img, kWindowX0, kWindowY0, kWindowX1, kWindowY1);
  return img;
}

Image DrawCursor() {
  Image img(64, 32);
  const Colour ink = Rgb(16, 16, 34);
  const float outline = 1.3f;

  // The arrow: its tip on the top-left pixel.
  const Vec2 arrow[7] = {{1.0f, 1.0f},   {1.0f, 22.5f}, {6.2f, 17.6f}, {9.8f, 26.0f},
                         {13.4f, 24.4f}, {9.9f, 16.4f}, {16.8f, 16.4f}};
  DrawSupersampled(img, 0, 0, 32, 32, 6, [&](Vec2 p) -> Colour {
    const float d = SdPolygon(p, arrow, 7);
    if (d < 0) return Mix(Rgb(255, 255, 255), Rgb(206, 222, 255), Clamp01(p.y / 26.0f));
    if (d < outline) return ink;
    const float ds = SdPolygon(p - Vec2{1.6f, 1.8f}, arrow, 7) - outline;
    return WithAlpha(Rgb(0, 0, 16), 0.35f * (1.0f - Smoothstep(-0.5f, 1.5f, ds)));
  });

  // The pointing hand, a white glove with a blue cuff; the fingertip at x 7 of the sprite.
  struct Part {
    float (*sdf)(Vec2);
    Colour fill;
  };
  static const Part parts[] = {
      {[](Vec2 p) { return SdRect(p, 7.0f, 26.5f, 23.0f, 31.0f, 1.5f); }, Rgb(63, 191, 255)},  // cuff
      {[](Vec2 p) {
         return SdCircle(p, {13.6f, 15.2f}, 3.1f);
       },
       Rgb(255, 255, 255)},  // folded fingers
      {[](Vec2 p) {
         return SdCircle(p, {18.4f, 16.0f}, 3.0f);
       },
       Rgb(255, 255, 255)},
      {[](Vec2 p) {
         return SdCircle(p, {22.4f, 17.6f}, 2.6f);
       },
       Rgb(255, 255, 255)},
      {[](Vec2 p) {  // index finger and palm, one piece
         return std::min(SdSegment(p, {7.5f, 3.6f}, {7.5f, 16.0f}) - 3.0f, SdRect(p, 4.5f, 14.0f, 24.5f, 28.5f, 5.0f));
       },
       Rgb(255, 255, 255)},
      {[](Vec2 p) {
         return SdSegment(p, {5.0f, 21.5f}, {1.8f, 16.0f}) - 2.5f;
       },
       Rgb(255, 255, 255)},  // thumb
  };
  DrawSupersampled(img, 32, 0, 64, 32, 6, [&](Vec2 screen) -> Colour {
    const Vec2 p = {screen.x - 32.0f, screen.y};
    for (const Part& part : parts) {
      const float d = part.sdf(p);
      if (d < 0) return Mix(part.fill, Shade(part.fill, 0.84f), Clamp01((p.y - 4.0f) / 26.0f));
      if (d < outline) return ink;
    }
    float ds = 1e9f;
    for (const Part& part : parts) ds = std::min(ds, part.sdf(p - Vec2{1.6f, 1.8f}) - outline);
    return WithAlpha(Rgb(0, 0, 16), 0.35f * (1.0f - Smoothstep(-0.5f, 1.5f, ds)));
  });
  return img;
}

Image DrawRouletteFrame() {
  Image img(320, 278);
  // The panel: a gold marquee border with lights, a dark face, the slot track with the markers'
  // lanes above and below it, a plate for the stop button and the panel's name.
  auto outer = [](Vec2 p) { return SdRect(p, 2, 2, 318, 238, 18); };
  FillSdf(img, 0, 0, 320, 240, outer, [&](Vec2 p) {
    const float depth = -outer(p);
    if (depth < 1.3f) return palette::kInk;
    if (depth < 10.0f) {
      const bool upperLeft = p.y < 120 - (p.x - 160) * 0.75f;
      const float bevel =
          (depth < 3.0f) ? (upperLeft ? 1.0f : 0.2f) : (depth > 8.5f ? (upperLeft ? 0.2f : 0.9f) : 0.55f);
      return Mix(palette::kGoldDark, palette::kGoldLight, bevel);
    }
    if (depth < 11.4f) return palette::kInk;
    const float t = Clamp01((p.y - 12.0f) / 216.0f);
    return Mix(Rgb(30, 38, 94), Rgb(14, 17, 50), t);
  });

  // Marquee lights along the border, a warm and a white one in turn.
  const float bx0 = 7, by0 = 7, bx1 = 313, by1 = 233;
  const float perimeter = 2 * (bx1 - bx0) + 2 * (by1 - by0);
  const int lights = 44;
  for (int i = 0; i < lights; ++i) {
    float s = perimeter * static_cast<float>(i) / static_cast<float>(lights);
    Vec2 c;
    if (s < bx1 - bx0)
      c = {bx0 + s, by0};
    else if ((s -= bx1 - bx0) < by1 - by0)
      c = {bx1, by0 + s};
    else if ((s -= by1 - by0) < bx1 - bx0)
      c = {bx1 - s, by1};
    else
      s -= bx1 - bx0, c = {bx0, by1 - s};
    const Colour bulb = (i % 2 == 0) ? Rgb(255, 248, 214) : Rgb(255, 150, 110);
    FillSdf(
        img, static_cast<int>(c.x) - 5, static_cast<int>(c.y) - 5, static_cast<int>(c.x) + 6, static_cast<int>(c.y) + 6,
        [&](Vec2 p) { return SdCircle(p, c, 2.7f); },
        [&](Vec2 p) {
          return Mix(Rgb(255, 255, 255), bulb, Clamp01(Length(p - c - Vec2{-0.8f, -0.8f}) / 2.2f));
        });
  }

  // Lanes of the two markers (their centres at y 40 and 120, swinging over x 80 to 240).
  for (float laneY : {40.0f, 120.0f}) {
    FillSdf(
        img, 56, static_cast<int>(laneY) - 4, 264, static_cast<int>(laneY) + 4,
        [&](Vec2 p) {
          return SdSegment(p, {64, laneY}, {256, laneY}) - 1.6f;
        },
        [](Vec2) { return Rgb(120, 140, 230, 0.28f); });
  }

  // The slot track: a sunken strip whose lit middle holds the jewels at y 64 to 95.
  auto track = [](Vec2 p) { return SdRect(p, 66, 57, 254, 103, 10); };
  FillSdf(img, 60, 52, 260, 108, track, [&](Vec2 p) {
    const float d = track(p);
    if (d > -1.5f) return Mix(palette::kGoldLight, palette::kGoldDark, Clamp01((p.y - 57.0f) / 46.0f));
    if (d > -2.6f) return palette::kInk;
    const float t = Clamp01((p.y - 60.0f) / 40.0f);
    return Mix(Rgb(6, 8, 24), Rgb(34, 42, 100), std::sin(t * kPi) * 0.9f);
  });

  // The stop button's plate under the label band y 140 to 180 (its highlight covers x 60 to 260).
  auto plate = [](Vec2 p) { return SdRect(p, 56, 137, 264, 183, 12); };
  FillSdf(img, 50, 132, 270, 188, plate, [&](Vec2 p) {
    const float d = plate(p);
    if (d > -1.4f) return Mix(palette::kGold, palette::kGoldDark, Clamp01((p.y - 137.0f) / 46.0f));
    return Mix(Rgb(26, 34, 90), Rgb(16, 20, 58), Clamp01((p.y - 139.0f) / 42.0f));
  });

  // The panel's name in gold letters.
  const TextField name = LayOutText("ルーレット", 26.0f, 2.0f, 1.0f, 6);
  if (name.width > 0) {
    const Vec2 origin = {std::round(160.0f - static_cast<float>(name.width) * 0.5f),
                         std::round(208.0f - name.baseline + 8.0f)};
    DrawSupersampled(img, 0, 188, 320, 232, name.ss, [&](Vec2 p) -> Colour {
      const float d = name.At(p - origin);
      if (d < 0) return Mix(palette::kGoldLight, palette::kGold, Clamp01((p.y - 194.0f) / 22.0f));
      if (d < 2.0f) return palette::kInk;
      return kClear;
    });
    DrawSparkle(img, origin.x - 6.0f, 206.0f, 6.0f, Rgb(255, 240, 180));
    DrawSparkle(img, origin.x + static_cast<float>(name.width) + 6.0f, 206.0f, 6.0f, Rgb(255, 240, 180));
  }

  // The marker in (0, 240, 24, 38): a red pin pointing down, its tip at the bottom row.
  const Vec2 head = {12.0f, 252.0f};
  const float headRadius = 10.2f;
  const Vec2 tip = {12.0f, 277.2f};
  const float reach = std::acos(headRadius / (tip.y - head.y));
  const Vec2 pin[3] = {tip,
                       {head.x + std::sin(reach) * headRadius, head.y + std::cos(reach) * headRadius},
                       {head.x - std::sin(reach) * headRadius, head.y + std::cos(reach) * headRadius}};
  auto marker = [&](Vec2 p) { return std::min(SdCircle(p, head, headRadius), SdPolygon(p, pin, 3)); };
  DrawSupersampled(img, 0, 240, 24, 278, 6, [&](Vec2 p) -> Colour {
    const float d = marker(p);
    if (d > 0) return kClear;
    if (d > -1.3f) return Rgb(60, 8, 20);
    Colour c = Mix(Rgb(255, 110, 110), Rgb(190, 16, 44), Clamp01((p.y - 243.0f) / 32.0f));
    const float ring = std::fabs(Length(p - head) - 5.2f);
    if (ring < 1.2f) c = Mix(c, palette::kGoldLight, 0.85f);
    const float glint = Length(p - Vec2{8.4f, 247.6f});
    c = Mix(c, Rgb(255, 255, 255), 1.0f - Smoothstep(1.2f, 2.6f, glint));
    return c;
  });
  return img;
}

}  // namespace datagen
