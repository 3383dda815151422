// Scaled and turned pictures in the software rasteriser: each canvas pixel maps back to the
// source through fixed-point steps that are exact sums, so a pixel samples the same source pixel
// whichever part of the frame is being redrawn.
#include "software_raster.h"

#include <cmath>
#include <vector>

namespace sdlp {
namespace {

constexpr int kFraction = 32;  // bits after the point
constexpr double kOne = 4294967296.0;

// A source coordinate as a linear function of the canvas pixel: at + px * perX + py * perY.
struct Linear {
  long long at, perX, perY;
  long long At(int px, int py) const { return at + px * perX + py * perY; }
};

bool ToFixed(double origin, double perX, double perY, Linear* out) {
  // Within these the sums over any canvas stay far inside 64 bits (a scale down to 1/16384).
  if (!(std::abs(origin) < 268435456.0 && std::abs(perX) < 16384.0 && std::abs(perY) < 16384.0)) return false;
  *out = Linear{std::llround(origin * kOne), std::llround(perX * kOne), std::llround(perY * kOne)};
  return true;
}

std::vector<std::uint32_t>& ScratchRow(int width) {
  static std::vector<std::uint32_t> row;  // main thread only; grows once
  if (row.size() < static_cast<std::size_t>(width)) row.resize(static_cast<std::size_t>(width));
  return row;
}

}  // namespace

void BlitTransformed(const PictureData& picture, const SDL_Rect& source, const SDL_FRect& target, double angle,
                     const Blend& blend, const Canvas& canvas, const SDL_Rect& area) {
  if (picture.pixels.empty() || source.w <= 0 || source.h <= 0 || area.w <= 0 || area.h <= 0) return;
  if (source.x < 0 || source.y < 0 || source.x + source.w > picture.width || source.y + source.h > picture.height)
    return;
  const double scaleX = static_cast<double>(target.w) / source.w, scaleY = static_cast<double>(target.h) / source.h;
  const double centreX = target.x + target.w / 2.0, centreY = target.y + target.h / 2.0;
  const double cosine = std::cos(angle), sine = std::sin(angle);
  // The pixel centre (px + 0.5, py + 0.5) turned back by the angle about the centre, unscaled,
  // from the source rectangle's corner.
  const double dx = 0.5 - centreX, dy = 0.5 - centreY;
  Linear u, v;
  if (!ToFixed((dx * cosine + dy * sine) / scaleX + source.w / 2.0, cosine / scaleX, sine / scaleX, &u) ||
      !ToFixed((dy * cosine - dx * sine) / scaleY + source.h / 2.0, -sine / scaleY, cosine / scaleY, &v))
    return;
  const long long width = static_cast<long long>(source.w) << kFraction;
  const long long height = static_cast<long long>(source.h) << kFraction;
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(picture.pixels.data());
  std::vector<std::uint32_t>& scratch = ScratchRow(area.w);
  for (int py = area.y; py < area.y + area.h; ++py) {
    long long su = u.At(area.x, py), sv = v.At(area.x, py);
    int first = area.w, last = -1;
    for (int i = 0; i < area.w; ++i, su += u.perX, sv += v.perX) {
      if (su < 0 || su >= width || sv < 0 || sv >= height) {
        scratch[i] = 0;  // clear: blending it changes nothing
        continue;
      }
      int column = source.x + static_cast<int>(su >> kFraction), row = source.y + static_cast<int>(sv >> kFraction);
      scratch[i] = pixels[static_cast<std::size_t>(row) * picture.width + column];
      if (first > i) first = i;
      last = i;
    }
    if (last >= first) BlendRow(canvas.Row(py) + area.x + first, scratch.data() + first, last - first + 1, blend);
  }
}

}  // namespace sdlp
