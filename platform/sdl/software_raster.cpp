// The software rasteriser's walk over a frame's commands: each clipped to the rectangle being
// drawn, boxes filled here, pictures handed to the blitters.
#include "software_raster.h"

#include "pixel_rows.h"
#include "platform.h"

#include <algorithm>

namespace sdlp {
namespace {

void FillArea(const Canvas& canvas, const SDL_Rect& area, std::uint32_t colour, const Blend& blend) {
  for (int y = area.y; y < area.y + area.h; ++y) {
    std::uint32_t* row = canvas.Row(y) + area.x;
    switch (blend.mode) {
      case kBlendAlpha:
        FillOverRow(row, area.w, colour, blend.param);
        break;
      case kBlendAdd:
        FillAddRow(row, area.w, colour, blend.param);
        break;
      default:
        FillRow(row, area.w, colour);
        break;
    }
  }
}

}  // namespace

namespace {

// Rows of one band: 800 x 32 pixels (100 KB) stay in the cache while every command passes over them.
constexpr int kBandRows = 32;

void RasteriseBand(const FrameList& list, std::size_t from, const Canvas& canvas, const SDL_Rect& within) {
  const std::vector<Command>& commands = list.Commands();
  for (auto command = commands.begin() + static_cast<std::ptrdiff_t>(from); command != commands.end(); ++command) {
    SDL_Rect area;
    if (!SDL_IntersectRect(&command->bounds, &within, &area)) continue;
    const Blend blend{command->blendMode, command->blendParam};
    switch (command->op) {
      case Op::Wipe:
        FillArea(canvas, area, 0, Blend{kBlendNone, 0});
        break;
      case Op::Fill:
        FillArea(canvas, area, command->colour, blend);
        break;
      case Op::Blit:
        BlitSpans(*command->picture, command->source, command->box.x, command->box.y, blend, canvas, area);
        break;
      case Op::BlitOpaque:
        BlitOpaqueRows(*command->picture, command->source, command->box.x, command->box.y, canvas, area);
        break;
      case Op::Transform: {
        const Turn& turn = list.TurnOf(*command);
        BlitTransformed(*command->picture, command->source, turn.target, turn.angle, blend, canvas, area);
        break;
      }
    }
  }
}

}  // namespace

// Band by band, each command clipped to the band: drawn whole, every command would pass over the
// whole picture in memory in turn (a wipe, the background, the jewels, a fade's overlay), and a
// full frame would cost its memory traffic several times over. The pixels come out the same.
void Rasterise(const FrameList& list, std::size_t from, const Canvas& canvas, const SDL_Rect& clip) {
  SDL_Rect whole{0, 0, canvas.width, canvas.height}, within;
  if (!SDL_IntersectRect(&clip, &whole, &within)) return;
  for (int top = within.y; top < within.y + within.h; top += kBandRows) {
    SDL_Rect band{within.x, top, within.w, std::min(kBandRows, within.y + within.h - top)};
    RasteriseBand(list, from, canvas, band);
  }
}

}  // namespace sdlp
