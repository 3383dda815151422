// The tiles that differ between two frames' command lists, and those tiles as rectangles.
//
// Why redrawing only these is exact: a pixel outside every marked tile is touched, in both lists,
// only by commands matched between them (identical commands in the same order, or two blits whose
// pictures hold the same bytes there), and each pixel's result depends on nothing but the
// commands that touch it and what lay there before, which both lists wipe first. So it comes out
// the same, and keeps what the display already shows.
#include "frame_damage.h"

#include <algorithm>
#include <cstring>

namespace sdlp {
namespace {

// How far ahead a run of commands that appeared or vanished is looked for.
constexpr std::size_t kLookAhead = 16;
// After this many changed commands in a row with nothing found ahead, the rest are taken pair by
// pair until the lists agree again.
constexpr int kFailedLooks = 4;

// Two blits that land on the same place the same way, differing at most in their picture and
// where in it they read (a score's new number), with both pictures' pixels at hand (a hardware
// renderer drops them). A blit's box has its source's size.
bool SamePlaceOtherPixels(const Command& a, const Command& b) {
  return a.op == b.op && (a.op == Op::Blit || a.op == Op::BlitOpaque) && a.blendMode == b.blendMode &&
         a.blendParam == b.blendParam && SDL_RectEquals(&a.box, &b.box) && SDL_RectEquals(&a.bounds, &b.bounds) &&
         !a.picture->pixels.empty() && !b.picture->pixels.empty();
}

// The first row of a blit's source pixels that lands on its bounds' top row, at its left column
// (a blit's source lies inside its picture: drawing clips it so).
const std::uint32_t* FirstPixel(const Command& c) {
  const PictureData& picture = *c.picture;
  const std::size_t x = static_cast<std::size_t>(c.source.x + c.bounds.x - c.box.x);
  const std::size_t y = static_cast<std::size_t>(c.source.y + c.bounds.y - c.box.y);
  return reinterpret_cast<const std::uint32_t*>(picture.pixels.data()) + y * picture.width + x;
}

// Whether columns [from, to) of two rows hold the same bytes.
bool SameColumns(const std::uint32_t* a, const std::uint32_t* b, int from, int to) {
  return to <= from || std::memcmp(a + from, b + from, static_cast<std::size_t>(to - from) * 4) == 0;
}

// Marks the box, within the bounds, of the pixels where the two blits' sources differ; nothing
// when none does. Exact: where both sources hold the same bytes, either blit gives the same result
// over the same pixel below, so that pixel is still made by commands of identical effects in the
// same order. Each row is compared as memcmp does it, in the parts left of, inside and right of
// the box found so far; only a part outside that differs is searched pixel by pixel.
void MarkDifferingPixels(const Command& a, const Command& b, TileDamage* damage) {
  const int width = a.bounds.w, height = a.bounds.h;
  const std::uint32_t* rowA = FirstPixel(a);
  const std::uint32_t* rowB = FirstPixel(b);
  int top = -1, bottom = -1, left = width, right = -1;  // of the differing pixels; right, bottom inclusive
  for (int y = 0; y < height; ++y, rowA += a.picture->width, rowB += b.picture->width) {
    bool differs = false;
    if (!SameColumns(rowA, rowB, 0, left)) {
      int x = 0;
      while (rowA[x] == rowB[x]) ++x;  // stops before `left`: a pixel there differs
      left = x;
      differs = true;
    }
    if (left == width) continue;  // nothing differs yet, this row included
    if (!SameColumns(rowA, rowB, right + 1, width)) {
      int x = width - 1;
      while (rowA[x] == rowB[x]) --x;  // stops after `right`
      right = x;
      differs = true;
    }
    if (!differs && SameColumns(rowA, rowB, left, right + 1)) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  if (top >= 0) damage->Mark(SDL_Rect{a.bounds.x + left, a.bounds.y + top, right - left + 1, bottom - top + 1});
}

// A command of each list taken as one changed for the other.
void MarkPair(const Command& old, const Command& now, TileDamage* damage) {
  if (SamePlaceOtherPixels(old, now)) {
    MarkDifferingPixels(old, now, damage);
    return;
  }
  damage->Mark(old.bounds);
  damage->Mark(now.bounds);
}

}  // namespace

void TileDamage::Reset(int width, int height) {
  width_ = width;
  height_ = height;
  columns_ = (width + kTile - 1) / kTile;
  rows_ = (height + kTile - 1) / kTile;
  marked_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
  count_ = 0;
}

void TileDamage::Mark(const SDL_Rect& box) {
  int left = std::max(box.x, 0), top = std::max(box.y, 0);
  int right = std::min(box.x + box.w, width_), bottom = std::min(box.y + box.h, height_);
  if (right <= left || bottom <= top) return;
  for (int row = top / kTile; row <= (bottom - 1) / kTile; ++row) {
    std::uint8_t* tile = marked_.data() + static_cast<std::size_t>(row) * columns_;
    for (int column = left / kTile; column <= (right - 1) / kTile; ++column) {
      count_ += tile[column] == 0;
      tile[column] = 1;
    }
  }
}

void TileDamage::MarkAll() { Mark(SDL_Rect{0, 0, width_, height_}); }

void TileDamage::Rects(std::vector<SDL_Rect>* out) {
  out->clear();
  open_.clear();
  for (int row = 0; row < rows_; ++row) {
    const std::uint8_t* tile = marked_.data() + static_cast<std::size_t>(row) * columns_;
    const int top = row * kTile, bottom = std::min(top + kTile, height_);
    std::size_t kept = 0;  // open rectangles carried on to this row, compacted at the front
    std::size_t next = 0;  // the next open rectangle of the row above to try
    for (int column = 0; column < columns_;) {
      if (!tile[column]) {
        ++column;
        continue;
      }
      int end = column;
      while (end < columns_ && tile[end]) ++end;
      const int left = column * kTile, right = std::min(end * kTile, width_);
      // The open rectangles lie left to right: skip those left of this run.
      while (next < open_.size() && (*out)[open_[next]].x < left) ++next;
      SDL_Rect* above = next < open_.size() ? &(*out)[open_[next]] : nullptr;
      if (above && above->x == left && above->w == right - left) {
        above->h = bottom - above->y;
        open_[kept++] = open_[next++];
      } else {
        out->push_back(SDL_Rect{left, top, right - left, bottom - top});
        open_.insert(open_.begin() + static_cast<std::ptrdiff_t>(kept++), static_cast<int>(out->size() - 1));
        ++next;
      }
      column = end;
    }
    open_.resize(kept);
  }
}

void MarkChanges(const FrameList& before, const FrameList& after, TileDamage* damage) {
  const std::vector<Command>& old = before.Commands();
  const std::vector<Command>& now = after.Commands();
  std::size_t i = 0, j = 0;
  int failedLooks = 0;  // in a row: when everything moves (a slide) looking ahead finds nothing
  while (i < old.size() && j < now.size() && damage->Count() < damage->Total()) {
    if (before.SameCommand(i, after, j)) {
      ++i;
      ++j;
      failedLooks = 0;
      continue;
    }
    bool resynced = false;
    for (std::size_t k = 1; k <= kLookAhead && failedLooks < kFailedLooks && !resynced; ++k) {
      if (i + k < old.size() && before.SameCommand(i + k, after, j)) {
        for (; k > 0; --k) damage->Mark(old[i++].bounds);  // these vanished
        resynced = true;
      } else if (j + k < now.size() && before.SameCommand(i, after, j + k)) {
        for (; k > 0; --k) damage->Mark(now[j++].bounds);  // these appeared
        resynced = true;
      }
    }
    if (!resynced) {
      ++failedLooks;
      MarkPair(old[i++], now[j++], damage);
    }
  }
  for (; i < old.size(); ++i) damage->Mark(old[i].bounds);
  for (; j < now.size(); ++j) damage->Mark(now[j].bounds);
}

}  // namespace sdlp
