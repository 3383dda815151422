// The software rasteriser: a frame's commands drawn into 32-bit XRGB pixels, clipped to a
// rectangle. Every pixel comes out the same whatever the clip, so a frame may be redrawn in parts.
#pragma once

#include "frame_commands.h"

#include <cstddef>
#include <cstdint>

namespace sdlp {

// Rows of XRGB (or ARGB) pixels; the top byte is left as the drawing finds it, or copied from an
// opaque picture.
struct Canvas {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;  // pixels from one row to the next
  int width = 0, height = 0;
  std::uint32_t* Row(int y) const { return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch); }
};

// Draws the list's commands from `from` on, in order, changing only pixels inside `clip`.
void Rasterise(const FrameList& list, std::size_t from, const Canvas& canvas, const SDL_Rect& clip);
// The same for the commands [from, to) alone.
void RasteriseRange(const FrameList& list, std::size_t from, std::size_t to, const Canvas& canvas,
                    const SDL_Rect& clip);

// Picture pixels (BGRA, straight alpha) over a row of the canvas under the blend; clear pixels
// change nothing.
void BlendRow(std::uint32_t* to, const std::uint32_t* from, int count, const Blend& blend);

// The blitters, each drawing only inside `area` (a rectangle within the canvas).
// A picture rectangle with its top-left corner at (x, y), by its runs of solid and partly clear
// pixels where the picture has them (clear pixels untouched), under the blend.
void BlitSpans(const PictureData& picture, const SDL_Rect& source, int x, int y, const Blend& blend,
               const Canvas& canvas, const SDL_Rect& area);
// The same replacing what lies below, clear pixels too.
void BlitOpaqueRows(const PictureData& picture, const SDL_Rect& source, int x, int y, const Canvas& canvas,
                    const SDL_Rect& area);
// A picture rectangle scaled to `target` and turned by `angle` about the target's centre: each
// pixel whose centre falls inside takes the source pixel under it (nearest), blended.
void BlitTransformed(const PictureData& picture, const SDL_Rect& source, const SDL_FRect& target, double angle,
                     const Blend& blend, const Canvas& canvas, const SDL_Rect& area);

}  // namespace sdlp
