// The loading screen's pictures: the walking mascot and the "Now Loading" sign above it.
#include <cmath>

#include "datagen.h"
#include "jewels.h"
#include "lettering.h"

namespace datagen {

namespace {

// A body part: a distance function of the frame position, and how to colour the inside.
struct Blob {
  float distance;
  Colour fill;
};

constexpr int kMascotFrames = 6;

// One walking frame of the mascot, a round little creature with a ruby on its antenna, facing
// right (the way the progress bar grows). `phase` runs once round the stride over the six frames.
void DrawMascotFrame(Image& img, int frameX, float phase) {
  const float s = std::sin(phase), c = std::cos(phase);
  const float bob = -1.2f * (1.0f - std::cos(2.0f * phase));  // highest when the feet pass
  const Colour outline = Rgb(104, 46, 18);
  const Colour skin = Rgb(255, 178, 98), belly = Rgb(255, 230, 186), foot = Rgb(226, 112, 52);
  const Vec2 bodyCentre = {20.0f, 50.0f + bob};
  const Vec2 bodyRadii = {15.0f, 16.5f};
  const float ow = 1.3f;
  const float sway = 1.4f * std::sin(phase - 0.8f);  // the antenna lags behind the stride
  const Vec2 gem = {22.0f + sway, 19.5f + bob};

  // The frame's outer columns stay clear, so neighbouring frames never bleed into each other.
  DrawSupersampled(img, frameX + 1, 0, frameX + 39, 80, 6, [&](Vec2 screen) -> Colour {
    const Vec2 p = {screen.x - static_cast<float>(frameX), screen.y};
    // Front to back: front arm, body with its face, feet and legs, back arm, antenna.
    const Vec2 frontFoot = {21.5f + 6.0f * s, 73.6f - 2.6f * std::max(0.0f, c)};
    const Vec2 backFoot = {18.5f - 6.0f * s, 73.6f - 2.6f * std::max(0.0f, -c)};
    const Vec2 frontArm = {31.9f + 1.8f * s, 54.0f + bob};
    const Vec2 backArm = {8.1f - 1.8f * s, 53.0f + bob};

    const float dFrontArm = SdEllipse(p, frontArm, {3.6f, 5.0f});
    if (dFrontArm < 0) return skin;
    if (dFrontArm < ow) return outline;

    const float dBody = SdEllipse(p, bodyCentre, bodyRadii);
    if (dBody < 0) {
      // Eyes looking ahead, cheeks, a smile; the belly lighter.
      for (float ex : {23.6f, 30.6f}) {
        const Vec2 eye = {ex, 45.0f + bob};
        const float dEye = SdEllipse(p, eye, {3.1f, 4.1f});
        if (dEye < -0.9f) {
          if (SdCircle(p, eye + Vec2{-0.4f, -1.4f}, 1.0f) < 0) return Rgb(255, 255, 255);
          if (SdEllipse(p, eye + Vec2{0.7f, 0.4f}, {1.9f, 2.7f}) < 0) return Rgb(24, 20, 40);
          return Rgb(255, 255, 255);
        }
        if (dEye < 0) return Rgb(60, 30, 20);
      }
      const Vec2 mouth = {27.4f, 51.0f + bob};
      if (std::fabs(Length(p - mouth) - 2.5f) < 0.6f && p.y > mouth.y + 0.4f) return Rgb(120, 40, 30);
      for (float cx : {19.0f, 34.2f}) {
        if (SdEllipse(p, {cx, 52.4f + bob}, {2.7f, 1.7f}) < 0) return Mix(skin, Rgb(255, 110, 120), 0.55f);
      }
      const float shade = Clamp01((p.y - bodyCentre.y + 6.0f) / 30.0f);
      if (SdEllipse(p, bodyCentre + Vec2{1.5f, 7.5f}, {9.4f, 7.8f}) < 0) return Mix(belly, Shade(belly, 0.9f), shade);
      const float rim = Clamp01(-dBody / 3.0f);
      const Colour body = Mix(Rgb(255, 214, 150), skin, Clamp01((p.y - 34.0f) / 12.0f));
      return Mix(Shade(body, 0.86f), body, rim);
    }
    if (dBody < ow) return outline;

    for (int side = 0; side < 2; ++side) {  // front foot first
      const Vec2 footAt = side == 0 ? frontFoot : backFoot;
      const Vec2 hip = {side == 0 ? 23.0f : 17.0f, 60.0f + bob};
      const float dFoot = std::min(SdEllipse(p, footAt, {6.0f, 3.6f}), SdSegment(p, hip, footAt) - 2.2f);
      if (dFoot < 0) return side == 0 ? foot : Shade(foot, 0.8f);
      if (dFoot < ow) return outline;
    }

    const float dBackArm = SdEllipse(p, backArm, {3.6f, 5.0f});
    if (dBackArm < 0) return Shade(skin, 0.85f);
    if (dBackArm < ow) return outline;

    if (SdSegment(p, {20.5f, 36.0f + bob}, gem) < 0.9f) return outline;
    return kClear;
  });
  DrawJewel(img, static_cast<float>(frameX) + gem.x, gem.y, 18.0f, 1);
}

}  // namespace

Image DrawNukeran() {
  Image img(40 * kMascotFrames, 80);
  for (int n = 0; n < kMascotFrames; ++n) {
    DrawMascotFrame(img, 40 * n, 2.0f * kPi * static_cast<float>(n) / static_cast<float>(kMascotFrames));
  }
  return img;
}

Image DrawWait() {
  Image img(200, 120);
  // A cream signboard with a tail pointing down at the mascot, who walks beneath it.
  const Vec2 tail[3] = {{86.0f, 86.0f}, {114.0f, 86.0f}, {100.0f, 116.0f}};
  auto board = [&](Vec2 p) { return std::min(SdRect(p, 6, 4, 194, 92, 16), SdPolygon(p, tail, 3) - 1.5f); };
  const Colour rim = Rgb(214, 112, 36);
  DrawSupersampled(img, 0, 0, 200, 120, 4, [&](Vec2 p) -> Colour {
    const float d = board(p);
    if (d > 3.0f) {
      const float ds = board(p - Vec2{2.0f, 3.0f}) - 3.0f;
      return WithAlpha(Rgb(0, 0, 0), 0.4f * (1.0f - Smoothstep(-1.0f, 3.0f, ds)));
    }
    if (d > 0.0f) return rim;
    if (d > -1.4f) return Rgb(255, 244, 214);
    return Mix(Rgb(255, 250, 232), Rgb(252, 222, 160), Clamp01((p.y - 6.0f) / 100.0f));
  });

  const TextField text = LayOutText("Now Loading", 26.0f, 0.5f, 1.3f, 4);
  if (text.width > 0) {
    const Vec2 origin = {std::round(100.0f - (text.letterLeft.front() + text.letterRight.back()) * 0.5f),
                         std::round(52.0f - text.baseline + 4.0f)};
    DrawSupersampled(img, 0, 8, 200, 80, text.ss, [&](Vec2 p) -> Colour {
      const Vec2 q = p - origin;
      const float d = text.At(q);
      if (d < 0) return Mix(Rgb(64, 86, 196), Rgb(30, 38, 110), Clamp01((q.y - text.baseline + 24.0f) / 26.0f));
      if (d < 2.2f) return Rgb(255, 255, 255);
      const float ds = text.At(q - Vec2{1.5f, 2.0f});
      return WithAlpha(Rgb(150, 80, 20), 0.35f * (1.0f - Smoothstep(1.5f, 3.5f, ds)));
    });
  }
  for (int kind = 1; kind <= 5; ++kind)
    DrawJewel(img, 100.0f + static_cast<float>(kind - 3) * 18.0f, 73.0f, 16.0f, kind);
  return img;
}

}  // namespace datagen
