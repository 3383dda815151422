// Pictures blended straight into the software renderer's window surface: each row as runs of
// solid pixels (copied) and partly clear ones (blended), clear pixels never touched. SDL's own
// software blits weigh every pixel; this is several times faster for sprites with clear corners.
#include "sdl_core.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sdlp {

void SpanMap::Build(const std::uint8_t* bgra, int width, int height) {
  runs_.clear();
  int groups = (width + (1 << kColumnShift) - 1) >> kColumnShift;
  stride_ = groups + 1;
  start_.assign(static_cast<std::size_t>(stride_) * height, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bgra + static_cast<std::size_t>(y) * width * 4;
    std::uint32_t* starts = start_.data() + static_cast<std::size_t>(y) * stride_;
    for (int group = 0; group < groups; ++group) {
      starts[group] = static_cast<std::uint32_t>(runs_.size());
      int x = group << kColumnShift, end = std::min(width, x + (1 << kColumnShift));
      while (x < end) {
        std::uint8_t alpha = row[x * 4 + 3];
        if (alpha == 0) {
          ++x;
          continue;
        }
        bool solid = alpha == 255;
        int from = x;
        while (x < end && row[x * 4 + 3] != 0 && (row[x * 4 + 3] == 255) == solid) ++x;
        runs_.push_back(Run{static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(x - from), solid});
      }
    }
    starts[groups] = static_cast<std::uint32_t>(runs_.size());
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

// The same for a run of pixels; two at a time in 16-bit lanes where SSE2 is there.
void OverRun(const std::uint32_t* from, std::uint32_t* to, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
  for (; i + 2 <= count; i += 2) {
    __m128i source = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i)), zero);
    __m128i target = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(to + i)), zero);
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xFF), 0xFF);
    __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(source, alpha),
                                              _mm_mullo_epi16(target, _mm_sub_epi16(full, alpha))),
                                half);
    sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(sum, sum));
  }
#endif
  for (; i < count; ++i) to[i] = Over(from[i], to[i]);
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
    const SpanMap::Run* end = picture.spans.RowEnd(row);
    int copyFrom = -1, copyTo = -1;  // solid runs side by side (cut only at the column groups) copy as one
    for (const SpanMap::Run* run = picture.spans.From(row, left); run != end && run->x < right; ++run) {
      int a = std::max<int>(run->x, left), b = std::min<int>(run->x + run->length, right);
      if (a >= b) continue;
      if (run->solid && a == copyTo) {
        copyTo = b;
        continue;
      }
      if (copyTo > copyFrom) std::memcpy(to + (copyFrom - left), from + (copyFrom - left), static_cast<std::size_t>(copyTo - copyFrom) * 4);
      copyFrom = copyTo = -1;
      if (run->solid) {
        copyFrom = a;
        copyTo = b;
      } else {
        OverRun(from + (a - left), to + (a - left), b - a);
      }
    }
    if (copyTo > copyFrom) std::memcpy(to + (copyFrom - left), from + (copyFrom - left), static_cast<std::size_t>(copyTo - copyFrom) * 4);
  }
}

}  // namespace sdlp
