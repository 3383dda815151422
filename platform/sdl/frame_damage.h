// The damage between two frames: the tiles of the picture under the commands that appeared,
// vanished or changed from one command list to the next, as rectangles to redraw and send.
#pragma once

#include "frame_commands.h"

#include <cstdint>
#include <vector>

namespace sdlp {

class TileDamage {
 public:
  static constexpr int kTile = 32;
  // An empty grid over a picture of this size.
  void Reset(int width, int height);
  void Mark(const SDL_Rect& box);  // every tile the box touches
  void MarkAll();
  int Count() const { return count_; }
  int Total() const { return columns_ * rows_; }
  // The marked tiles as few rectangles, clipped to the picture: runs along each row of tiles,
  // rows with the same runs joined.
  void Rects(std::vector<SDL_Rect>* out);

 private:
  int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0, count_ = 0;
  std::vector<std::uint8_t> marked_;
  std::vector<int> open_;  // Rects: for each rectangle still growing downwards, its index in `out`
};

// Marks the bounds of every command of `before` and of `after` that the other list does not draw
// in the same order: lists are matched in order, a run of commands that appeared or vanished
// (a highlight box, a popup text) found by looking a few commands ahead. Of two blits in the same
// place that differ only in their pixels (a score's new number), only where the pixels differ.
void MarkChanges(const FrameList& before, const FrameList& after, TileDamage* damage);

}  // namespace sdlp
