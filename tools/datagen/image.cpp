// Whole-picture operations of the generator: compositing, copying, scaling and 8-bit conversion.
#include "image.h"

#include <cmath>

namespace datagen {

// Parts of src that fall outside dst are skipped pixel by pixel in BlendPremultiplied, so x and y
// may be negative.
void Composite(Image& dst, const Image& src, int x, int y, float opacity) {
  for (int sy = 0; sy < src.height; ++sy) {
    for (int sx = 0; sx < src.width; ++sx) {
      const float* s = src.At(sx, sy);
      // Premultiplied colour must fade together with alpha, so all four channels are scaled.
      // Opaque red at opacity 0.5 becomes (0.5, 0, 0, 0.5), and over opaque blue gives (0.5, 0,
      // 0.5, 1).
      const float v[4] = {s[0] * opacity, s[1] * opacity, s[2] * opacity, s[3] * opacity};
      BlendPremultiplied(dst, x + sx, y + sy, v);
    }
  }
}

// Unlike Composite, transparent source pixels also overwrite, so this can erase what dst held.
void CopyInto(Image& dst, const Image& src, int x, int y) {
  for (int sy = 0; sy < src.height; ++sy) {
    for (int sx = 0; sx < src.width; ++sx) {
      if (!dst.Inside(x + sx, y + sy)) continue;
      const float* s = src.At(sx, sy);
      float* d = dst.At(x + sx, y + sy);
      for (int i = 0; i < 4; ++i) d[i] = s[i];
    }
  }
}

// The box is clipped to the picture, right and bottom edges exclusive; an empty or reversed box
// clears nothing.
void ClearRect(Image& img, int x0, int y0, int x1, int y1) {
  for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) {
      float* d = img.At(x, y);
      d[0] = d[1] = d[2] = d[3] = 0.0f;
    }
  }
}

Image ScaleNearest(const Image& src, int factor) {
  Image out(src.width * factor, src.height * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Integer division repeats each source pixel: with factor 2, columns 0 and 1 read source
      // column 0, columns 2 and 3 read column 1.
      const float* s = src.At(x / factor, y / factor);
      float* d = out.At(x, y);
      for (int i = 0; i < 4; ++i) d[i] = s[i];
    }
  }
  return out;
}

Image Downsample(const Image& src, int factor) {
  // Division drops any remainder, so a 101-pixel width halved gives 50 and the last source column
  // is not read.
  Image out(src.width / factor, src.height / factor);
  const float weight = 1.0f / static_cast<float>(factor * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < factor; ++sy) {
        for (int sx = 0; sx < factor; ++sx) {
          const float* s = src.At(x * factor + sx, y * factor + sy);
          for (int i = 0; i < 4; ++i) sum[i] += s[i];
        }
      }
      float* d = out.At(x, y);
      for (int i = 0; i < 4; ++i) d[i] = sum[i] * weight;
    }
  }
  return out;
}

Image Crop(const Image& src, int x, int y, int w, int h) {
  Image out(w, h);
  for (int sy = 0; sy < h; ++sy) {
    for (int sx = 0; sx < w; ++sx) {
      // Pixels beyond the source keep the transparent zero that Image starts with, so the result
      // is w x h even when the box overhangs.
      if (!src.Inside(x + sx, y + sy)) continue;
      const float* s = src.At(x + sx, y + sy);
      float* d = out.At(sx, sy);
      for (int i = 0; i < 4; ++i) d[i] = s[i];
    }
  }
  return out;
}

Image RotateHalfTurn(const Image& src) {
  Image out(src.width, src.height);
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      const float* s = src.At(x, y);
      // Mirroring both axes makes the half turn: the top-left pixel lands at the bottom right, and
      // the size is unchanged.
      float* d = out.At(src.width - 1 - x, src.height - 1 - y);
      for (int i = 0; i < 4; ++i) d[i] = s[i];
    }
  }
  return out;
}

namespace {
std::uint8_t ToByte(float v) {
  // Clamping first keeps the rounded result within a byte; 0.5 becomes 127.5 and rounds to 128.
  const float c = Clamp01(v) * 255.0f;
  return static_cast<std::uint8_t>(std::lround(c));
}
}  // namespace

std::vector<std::uint8_t> ToRgba8(const Image& img) {
  std::vector<std::uint8_t> out(static_cast<size_t>(img.width) * img.height * 4, 0);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const float* s = img.At(x, y);
      std::uint8_t* d = &out[(static_cast<size_t>(y) * img.width + x) * 4];
      const std::uint8_t a = ToByte(s[3]);
      // Tests the rounded alpha, so a faint 0.001 also leaves four zero bytes, and the division
      // below never meets zero.
      if (a == 0) continue;
      // Undoes the premultiplication using the unrounded alpha: a channel of 0.25 at alpha 0.5
      // gives 0.5, stored as 128.
      const float inv = 1.0f / s[3];
      d[0] = ToByte(s[0] * inv);
      d[1] = ToByte(s[1] * inv);
      d[2] = ToByte(s[2] * inv);
      d[3] = a;
    }
  }
  return out;
}

}  // namespace datagen
