// Pictures blended into the software rasteriser's canvas row by row: each row as runs of solid
// pixels (copied) and partly clear ones (blended), clear pixels never touched. Blending pixel by
// pixel is most of what a frame costs, and sprites have clear corners.
#include "pixel_rows.h"
#include "platform.h"
#include "software_raster.h"

#include <algorithm>
#include <cstring>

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
  // Kept for the picture's life (every text drawn has one): no room to grow.
  runs_.shrink_to_fit();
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

// Solid runs at least this long are copied rather than blended; clear gaps longer than this end a
// kernel call.
constexpr int kLongSolidRun = 16;
constexpr int kLongClearGap = 32;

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
  for (int row = p.top; row < p.bottom; ++row) {
    // Indexed from source column p.left on both sides.
    const std::uint32_t* from = PictureRow(picture, row) + p.left;
    std::uint32_t* to = canvas.Row(row + p.shiftY) + (p.left + p.shiftX);
    if (picture.spans.Empty()) {
      BlendRow(to, from, p.right - p.left, blend);
      continue;
    }
    const SpanMap::Run* end = picture.spans.RowEnd(row);
    // Long solid runs are copied (side by side, cut only at the column groups, they copy as one);
    // everything else between them goes to the kernel in one call, clear gaps and short solid runs
    // included: a clear pixel blends to what was there and a solid one to itself, and one call
    // over a sprite's row costs far less than one per run of its anti-aliased edge.
    int copyFrom = 0, copyTo = 0, blendFrom = 0, blendTo = 0;
    auto flushCopy = [&] {
      if (copyTo > copyFrom)
        std::memcpy(to + (copyFrom - p.left), from + (copyFrom - p.left), static_cast<std::size_t>(copyTo - copyFrom) * 4);
      copyFrom = copyTo = 0;
    };
    auto flushBlend = [&] {
      if (blendTo > blendFrom) BlendRow(to + (blendFrom - p.left), from + (blendFrom - p.left), blendTo - blendFrom, blend);
      blendFrom = blendTo = 0;
    };
    for (const SpanMap::Run* run = picture.spans.From(row, p.left); run != end && run->x < p.right; ++run) {
      int a = std::max<int>(run->x, p.left), b = std::min<int>(run->x + run->length, p.right);
      if (a >= b) continue;
      if (copySolid && run->solid && (b - a >= kLongSolidRun || a == copyTo)) {
        flushBlend();
        if (a != copyTo) {
          flushCopy();
          copyFrom = a;
        }
        copyTo = b;
        continue;
      }
      flushCopy();
      if (blendTo > blendFrom && a - blendTo > kLongClearGap) flushBlend();
      if (blendTo == blendFrom) blendFrom = a;
      blendTo = b;
    }
    flushCopy();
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
