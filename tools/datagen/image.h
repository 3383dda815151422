// The generator's picture type (premultiplied float RGBA) and its drawing primitives.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"

namespace datagen {

// A straight-alpha colour, every channel 0 to 1.
struct Colour {
  float r = 0, g = 0, b = 0, a = 0;
};

inline Colour Rgb(int r, int g, int b, float a = 1.0f) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
}
inline Colour WithAlpha(Colour c, float a) { return {c.r, c.g, c.b, a}; }
inline Colour Mix(Colour p, Colour q, float t) {
  return {Lerp(p.r, q.r, t), Lerp(p.g, q.g, t), Lerp(p.b, q.b, t), Lerp(p.a, q.a, t)};
}
// Scales the colour channels (not alpha) by s, clamped.
inline Colour Shade(Colour c, float s) { return {Clamp01(c.r * s), Clamp01(c.g * s), Clamp01(c.b * s), c.a}; }
constexpr Colour kClear = {0, 0, 0, 0};

// Premultiplied RGBA pixels, row by row, top to bottom.
struct Image {
  int width = 0, height = 0;
  std::vector<float> px;  // 4 floats per pixel

  Image() = default;
  Image(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h * 4, 0.0f) {}

  float* At(int x, int y) { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
  const float* At(int x, int y) const { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Lays colour c over the pixel with the given coverage (0 to 1).
inline void BlendPixel(Image& img, int x, int y, Colour c, float coverage) {
  if (!img.Inside(x, y)) return;
  const float a = c.a * coverage;
  if (a <= 0.0f) return;
  float* d = img.At(x, y);
  const float k = 1.0f - a;
  d[0] = c.r * a + d[0] * k;
  d[1] = c.g * a + d[1] * k;
  d[2] = c.b * a + d[2] * k;
  d[3] = a + d[3] * k;
}

// Lays a premultiplied pixel value over the pixel.
inline void BlendPremultiplied(Image& img, int x, int y, const float* s) {
  if (!img.Inside(x, y) || s[3] <= 0.0f) return;
  float* d = img.At(x, y);
  const float k = 1.0f - s[3];
  for (int i = 0; i < 4; ++i) d[i] = s[i] + d[i] * k;
}

// Fills the pixels of the box (x0, y0)-(x1, y1) (right and bottom exclusive) where sdf < 0, with
// one-pixel antialiasing from the distance; paint gives the colour at a pixel centre.
template <class Sdf, class Paint>
void FillSdf(Image& img, int x0, int y0, int x1, int y1, Sdf sdf, Paint paint) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, img.width), y1 = std::min(y1, img.height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Vec2 p = {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      const float coverage = Clamp01(0.5f - sdf(p));
      if (coverage > 0.0f) BlendPixel(img, x, y, paint(p), coverage);
    }
  }
}

// Paints every pixel of the box (x0, y0)-(x1, y1) with paint(pixel centre).
template <class Paint>
void PaintRect(Image& img, int x0, int y0, int x1, int y1, Paint paint) {
  FillSdf(
      img, x0, y0, x1, y1, [](Vec2) { return -1.0f; }, paint);
}

// Renders the box (x0, y0)-(x1, y1) with ss x ss samples per pixel: shade(point) returns a
// straight-alpha colour (alpha 0 where nothing is), the samples are averaged and laid over.
template <class Shader>
void DrawSupersampled(Image& img, int x0, int y0, int x1, int y1, int ss, Shader shade) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, img.width), y1 = std::min(y1, img.height);
  const float step = 1.0f / static_cast<float>(ss);
  const float weight = 1.0f / static_cast<float>(ss * ss);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < ss; ++sy) {
        for (int sx = 0; sx < ss; ++sx) {
          const Vec2 p = {static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) * step,
                          static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) * step};
          const Colour c = shade(p);
          sum[0] += c.r * c.a;
          sum[1] += c.g * c.a;
          sum[2] += c.b * c.a;
          sum[3] += c.a;
        }
      }
      for (float& v : sum) v *= weight;
      BlendPremultiplied(img, x, y, sum);
    }
  }
}

// Lays src over dst with src's top-left corner at (x, y).
void Composite(Image& dst, const Image& src, int x, int y, float opacity = 1.0f);
// Copies the pixels of src into dst at (x, y), replacing what is there.
void CopyInto(Image& dst, const Image& src, int x, int y);
// Makes the box (x0, y0)-(x1, y1) fully transparent.
void ClearRect(Image& img, int x0, int y0, int x1, int y1);
// Each pixel becomes factor x factor pixels.
Image ScaleNearest(const Image& src, int factor);
// Averages factor x factor blocks (premultiplied, so edges stay clean).
Image Downsample(const Image& src, int factor);
// A copy of the box (x, y, w, h) of src.
Image Crop(const Image& src, int x, int y, int w, int h);
// The same picture turned by half a turn.
Image RotateHalfTurn(const Image& src);

// Straight-alpha 8-bit RGBA bytes of the picture, rounded; fully transparent pixels are 0,0,0,0.
std::vector<std::uint8_t> ToRgba8(const Image& img);

}  // namespace datagen
