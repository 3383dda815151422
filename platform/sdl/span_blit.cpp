// Pictures blended into the software rasteriser's canvas row by row: each row as runs of solid
// pixels (copied) and partly clear ones (blended), clear pixels never touched. Blending pixel by
// pixel is most of what a frame costs, and sprites have clear corners.
#include "pixel_rows.h"
#include "platform.h"
#include "software_raster.h"

#include <algorithm>
#include <cstring>

namespace sdlp {

namespace {

// Calls run(from, to, solid) for each run of row's pixels that are not clear, longest first: a
// run ends only where the class changes.
template <class Run>
void EachRun(const std::uint8_t* row, int width, Run run) {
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
    run(from, x, solid);
  }
}

}  // namespace

void SpanMap::Build(const std::uint8_t* bgra, int width, int height) {
  const int groups = (width + (1 << kColumnShift) - 1) >> kColumnShift;
  stride_ = groups + 1;
  start_.assign(static_cast<std::size_t>(stride_) * height, 0);
  // Counted first, so that the runs (kept for the picture's life: every text drawn has some) take
  // one allocation of their own size.
  std::size_t count = 0;
  for (int y = 0; y < height; ++y)
    EachRun(bgra + static_cast<std::size_t>(y) * width * 4, width, [&](int, int, bool) { ++count; });
  runs_.clear();
  runs_.shrink_to_fit();
  runs_.reserve(count);
  for (int y = 0; y < height; ++y) {
    const std::size_t first = runs_.size();
    EachRun(bgra + static_cast<std::size_t>(y) * width * 4, width, [&](int from, int to, bool solid) {
      runs_.push_back(Run{static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to - from), solid});
    });
    // Each group's first run is the one that holds or follows the group's first column.
    std::uint32_t* starts = start_.data() + static_cast<std::size_t>(y) * stride_;
    std::size_t run = first;
    for (int group = 0; group < groups; ++group) {
      const int column = group << kColumnShift;
      while (run < runs_.size() && runs_[run].x + runs_[run].length <= column) ++run;
      starts[group] = static_cast<std::uint32_t>(run);
    }
    starts[groups] = static_cast<std::uint32_t>(runs_.size());
  }
}

namespace {

// Where a picture rectangle drawn at (x, y) meets `area`: source columns [left, right) and rows
// [top, bottom) of the picture, landing at canvas column left + shiftX, row top + shiftY.
struct Placement {
  int left, top, right, bottom, shiftX, shiftY;
};

bool Place(const PictureData& picture, const SDL_Rect& source, int x, int y, const SDL_Rect& area, Placement* out) {
  long long shiftX = static_cast<long long>(x) - source.x, shiftY = static_cast<long long>(y) - source.y;
  long long left = std::max<long long>({source.x, 0, area.x - shiftX});
  long long top = std::max<long long>({source.y, 0, area.y - shiftY});
  long long right = std::min<long long>({static_cast<long long>(source.x) + source.w, picture.width,
                                         static_cast<long long>(area.x) + area.w - shiftX});
  long long bottom = std::min<long long>({static_cast<long long>(source.y) + source.h, picture.height,
                                          static_cast<long long>(area.y) + area.h - shiftY});
  if (right <= left || bottom <= top || picture.pixels.empty()) return false;
  *out = Placement{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom),
                   static_cast<int>(shiftX), static_cast<int>(shiftY)};
  return true;
}

const std::uint32_t* PictureRow(const PictureData& picture, int row) {
  return reinterpret_cast<const std::uint32_t*>(picture.pixels.data()) + static_cast<std::size_t>(row) * picture.width;
}

// Without a blend, solid runs at least this long are copied rather than passed to the kernel;
// clear gaps longer than this end a kernel call. The kernel passes over clear and solid blocks of
// 8 pixels at little cost, far less than a call per run of a sprite's anti-aliased edge.
constexpr int kLongSolidRun = 64;
constexpr int kLongClearGap = 96;
constexpr int kNarrow = 64;

}  // namespace

void BlendRow(std::uint32_t* to, const std::uint32_t* from, int count, const Blend& blend) {
  switch (blend.mode) {
    case kBlendAlpha:
      OverRowFaded(to, from, count, blend.param);
      break;
    case kBlendAdd:
      AddRow(to, from, count, blend.param);
      break;
    default:
      OverRow(to, from, count);
      break;
  }
}

void BlitSpans(const PictureData& picture, const SDL_Rect& source, int x, int y, const Blend& blend,
               const Canvas& canvas, const SDL_Rect& area) {
  Placement p;
  if (!Place(picture, source, x, y, area, &p)) return;
  // Without blending a solid run is the picture's own pixels; under a blend it is blended too.
  const bool copySolid = blend.mode == kBlendNone;
  // A narrow rectangle (a jewel, a cursor) goes to the kernel row by row whole: walking its runs
  // would cost more than the blocks it could skip, and rows of one length keep the kernel's
  // branches predictable.
  const bool walkRuns = !picture.spans.Empty() && p.right - p.left > kNarrow;
  for (int row = p.top; row < p.bottom; ++row) {
    // Indexed from source column p.left on both sides.
    const std::uint32_t* from = PictureRow(picture, row) + p.left;
    std::uint32_t* to = canvas.Row(row + p.shiftY) + (p.left + p.shiftX);
    if (!walkRuns) {
      BlendRow(to, from, p.right - p.left, blend);
      continue;
    }
    const SpanMap::Run* end = picture.spans.RowEnd(row);
    // One kernel call from the first pixel that is not clear to the last, cut only at long clear
    // gaps and, without a blend, at long solid runs, which are copied.
    int blendFrom = 0, blendTo = 0;
    auto flushBlend = [&] {
      if (blendTo <= blendFrom) return;
      // Widened to the canvas's blocks of 8 pixels where the rectangle allows (any of its pixels
      // blends as the picture says): the kernel's last few pixels cost as much as a block, and a
      // block that straddles two cache lines costs twice.
      blendFrom = std::max(p.left, ((blendFrom + p.shiftX) & ~7) - p.shiftX);
      blendTo = std::min(p.right, ((blendTo + p.shiftX + 7) & ~7) - p.shiftX);
      BlendRow(to + (blendFrom - p.left), from + (blendFrom - p.left), blendTo - blendFrom, blend);
      blendFrom = blendTo = 0;
    };
    for (const SpanMap::Run* run = picture.spans.From(row, p.left); run != end && run->x < p.right; ++run) {
      int a = std::max<int>(run->x, p.left), b = std::min<int>(run->x + run->length, p.right);
      if (a >= b) continue;
      if (copySolid && run->solid && b - a >= kLongSolidRun) {
        flushBlend();
        std::memcpy(to + (a - p.left), from + (a - p.left), static_cast<std::size_t>(b - a) * 4);
        continue;
      }
      if (blendTo > blendFrom && a - blendTo > kLongClearGap) flushBlend();
      if (blendTo == blendFrom) blendFrom = a;
      blendTo = b;
    }
    flushBlend();
  }
}

void BlitOpaqueRows(const PictureData& picture, const SDL_Rect& source, int x, int y, const Canvas& canvas,
                    const SDL_Rect& area) {
  Placement p;
  if (!Place(picture, source, x, y, area, &p)) return;
  for (int row = p.top; row < p.bottom; ++row)
    std::memcpy(canvas.Row(row + p.shiftY) + (p.left + p.shiftX), PictureRow(picture, row) + p.left,
                static_cast<std::size_t>(p.right - p.left) * 4);
}

}  // namespace sdlp
