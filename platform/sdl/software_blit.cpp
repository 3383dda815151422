// Pictures blended straight into the software renderer's window surface: each row as runs of
// solid pixels (copied) and partly clear ones (blended), clear pixels never touched. SDL's own
// software blits weigh every pixel; this is several times faster for sprites with clear corners.
#include "sdl_core.h"

#include <algorithm>
#include <cstring>

namespace sdlp {

void SpanMap::Build(const std::uint8_t* bgra, int width, int height) {
  runs_.clear();
  rowStart_.assign(1, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bgra + static_cast<std::size_t>(y) * width * 4;
    int x = 0;
    while (x < width) {
      std::uint8_t alpha = row[x * 4 + 3];
      if (alpha == 0) {
        ++x;
        continue;
      }
      bool solid = alpha == 255;
      int from = x;
      while (x < width && row[x * 4 + 3] != 0 && (row[x * 4 + 3] == 255) == solid) ++x;
      runs_.push_back(Run{static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(x - from), solid});
    }
    rowStart_.push_back(static_cast<std::uint32_t>(runs_.size()));
  }
}

namespace {

// Source over destination at the source's alpha, each channel rounded: d + (s - d) * a / 255.
inline std::uint32_t Over(std::uint32_t source, std::uint32_t target) {
  std::uint32_t alpha = source >> 24, rest = 255 - alpha;
  std::uint32_t redBlue = (source & 0xFF00FFu) * alpha + (target & 0xFF00FFu) * rest + 0x800080u;
  redBlue = ((redBlue + ((redBlue >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  std::uint32_t green = (source & 0xFF00u) * alpha + (target & 0xFF00u) * rest + 0x8000u;
  green = ((green + ((green >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
  return (target & 0xFF000000u) | redBlue | green;
}

}  // namespace

void BlendIntoSurface(const PictureData& picture, const SDL_Rect& source, SDL_Surface* surface, int x, int y) {
  // Clip the source to the picture, then the destination to the surface.
  int left = std::max(source.x, 0), top = std::max(source.y, 0);
  int right = std::min(source.x + source.w, picture.width), bottom = std::min(source.y + source.h, picture.height);
  x += left - source.x;
  y += top - source.y;
  if (x < 0) {
    left -= x;
    x = 0;
  }
  if (y < 0) {
    top -= y;
    y = 0;
  }
  right = std::min(right, left + surface->w - x);
  bottom = std::min(bottom, top + surface->h - y);
  if (right <= left || bottom <= top || picture.spans.Empty()) return;

  const auto* pixels = reinterpret_cast<const std::uint32_t*>(picture.pixels.data());
  auto* targetRow = reinterpret_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
  for (int row = top; row < bottom; ++row, targetRow += surface->pitch) {
    // Source column `left` lands on target column x.
    const std::uint32_t* from = pixels + static_cast<std::size_t>(row) * picture.width + left;
    auto* to = reinterpret_cast<std::uint32_t*>(targetRow) + x;
    for (const SpanMap::Run* run = picture.spans.RowBegin(row); run != picture.spans.RowEnd(row); ++run) {
      int a = std::max<int>(run->x, left), b = std::min<int>(run->x + run->length, right);
      if (a >= b) {
        if (run->x >= right) break;
        continue;
      }
      if (run->solid) {
        std::memcpy(to + (a - left), from + (a - left), static_cast<std::size_t>(b - a) * 4);
      } else {
        for (int i = a - left; i < b - left; ++i) to[i] = Over(from[i], to[i]);
      }
    }
  }
}

}  // namespace sdlp
