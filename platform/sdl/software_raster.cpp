// The software rasteriser's walk over a frame's commands: each clipped to the rectangle being
// drawn, band by band, leaving out what later opaque commands hide; boxes filled here, pictures
// handed to the blitters.
#include "software_raster.h"

#include "pixel_rows.h"
#include "platform.h"

#include <algorithm>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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

// Rows of one band: 800 x 32 pixels (100 KB) stay in the cache while every command passes over them.
constexpr int kBandRows = 32;
// A wide picture's columns are tried for solid ground in pieces of this many.
constexpr int kCoverPiece = 32;

// Columns [from, to) of a band that later commands cover with opaque pixels from its top row to
// its bottom one: what lies below there is never seen.
struct Columns {
  int from, to;
};

// The covered columns of one band, kept sorted and apart (touching pieces joined).
class Cover {
 public:
  void Reset() { pieces_.clear(); }
  bool Hides(int from, int to) const {
    for (const Columns& piece : pieces_)
      if (piece.from <= from && to <= piece.to) return true;
    return false;
  }
  bool Whole(const SDL_Rect& band) const { return Hides(band.x, band.x + band.w); }
  void Add(int from, int to) {
    auto at = std::find_if(pieces_.begin(), pieces_.end(), [&](const Columns& p) { return p.to >= from; });
    auto last = at;
    while (last != pieces_.end() && last->from <= to) {
      from = std::min(from, last->from);
      to = std::max(to, last->to);
      ++last;
    }
    at = pieces_.erase(at, last);
    pieces_.insert(at, Columns{from, to});
  }

 private:
  std::vector<Columns> pieces_;
};

// Blended at full strength (or not at all), a solid pixel comes out as itself.
bool Opaque(const Command& command) {
  return command.blendMode == kBlendNone || (command.blendMode == kBlendAlpha && command.blendParam == 255);
}

// The rectangle of a blit's picture that lands on `area`; false unless it lies wholly inside the
// picture's pixels.
bool PictureUnder(const Command& command, const SDL_Rect& area, SDL_Rect* under) {
  const PictureData& picture = *command.picture;
  *under = SDL_Rect{command.source.x + area.x - command.box.x, command.source.y + area.y - command.box.y, area.w,
                    area.h};
  return !picture.pixels.empty() && under->x >= 0 && under->y >= 0 && under->x + under->w <= picture.width &&
         under->y + under->h <= picture.height;
}

// Adds to `cover` the columns where the command leaves only opaque pixels on every row of the
// band; `area` is its part of the band.
void AddCover(const Command& command, const SDL_Rect& band, const SDL_Rect& area, Cover* cover) {
  if (area.y != band.y || area.h != band.h) return;
  if (command.op == Op::Wipe || command.op == Op::BlitOpaque || (command.op == Op::Fill && Opaque(command))) {
    cover->Add(area.x, area.x + area.w);
    return;
  }
  if (command.op != Op::Blit || !Opaque(command)) return;
  // The blit draws nothing outside the picture, so only a rectangle inside it can cover.
  const PictureData& picture = *command.picture;
  SDL_Rect under;
  if (!PictureUnder(command, area, &under)) return;
  AlphaMap::Class whole = picture.alpha.Classify(under);
  if (whole == AlphaMap::Solid) {
    cover->Add(area.x, area.x + area.w);
    return;
  }
  if (whole == AlphaMap::Clear || under.w <= 2 * kCoverPiece) return;
  // A wide picture (a frame around the board) is solid in parts: piece by piece.
  for (int x = under.x; x < under.x + under.w;) {
    int end = std::min(under.x + under.w, (x / kCoverPiece + 1) * kCoverPiece);
    SDL_Rect piece{x, under.y, end - x, under.h};
    if (picture.alpha.Classify(piece) == AlphaMap::Solid) cover->Add(area.x + x - under.x, area.x + end - under.x);
    x = end;
  }
}

void Draw(const FrameList& list, const Command& command, const Canvas& canvas, const SDL_Rect& area) {
  const Blend blend{command.blendMode, command.blendParam};
  switch (command.op) {
    case Op::Wipe:
      FillArea(canvas, area, 0, Blend{kBlendNone, 0});
      break;
    case Op::Fill:
      FillArea(canvas, area, command.colour, blend);
      break;
    case Op::Blit:
      // A solid rectangle without a blend is its picture's rows as they are.
      if (blend.mode == kBlendNone && command.picture->alpha.Classify(command.source) == AlphaMap::Solid)
        BlitOpaqueRows(*command.picture, command.source, command.box.x, command.box.y, canvas, area);
      else
        BlitSpans(*command.picture, command.source, command.box.x, command.box.y, blend, canvas, area);
      break;
    case Op::BlitOpaque:
      BlitOpaqueRows(*command.picture, command.source, command.box.x, command.box.y, canvas, area);
      break;
    case Op::Transform: {
      const Turn& turn = list.TurnOf(command);
      BlitTransformed(*command.picture, command.source, turn.target, turn.angle, blend, canvas, area);
      break;
    }
  }
}

// The commands of one Rasterise, sorted into the bands they reach, and the scratch of the walk.
// Main thread only; grows to the largest frame and stays.
struct Bands {
  std::vector<SDL_Rect> area;              // per command from `from`: its part of the clip (w 0: none)
  std::vector<std::uint32_t> first;        // per band: where its commands start in `commands`; then the end
  std::vector<std::uint32_t> commands;     // command indices, band after band, in list order
  std::vector<std::uint32_t> drawn;        // one band's commands to draw, last first
  Cover cover;
};

Bands g_bands;

// A command's part of the clip, cut to the rows of one band it reaches.
SDL_Rect InBand(const SDL_Rect& clipped, const SDL_Rect& band) {
  int top = std::max(clipped.y, band.y), bottom = std::min(clipped.y + clipped.h, band.y + band.h);
  return SDL_Rect{clipped.x, top, clipped.w, bottom - top};
}

// The bands (counted from the clip's top row) that a command's part of the clip reaches.
void BandsReached(const SDL_Rect& area, int clipTop, int* firstBand, int* lastBand) {
  *firstBand = (area.y - clipTop) / kBandRows;
  *lastBand = (area.y + area.h - 1 - clipTop) / kBandRows;
}

// Asks the cache for `height` rows of `width` pixels from `first` on, `pitch` pixels apart.
void FetchRows(const std::uint32_t* first, int pitch, int width, int height) {
#if defined(__SSE__)
  for (int y = 0; y < height; ++y) {
    const char* row = reinterpret_cast<const char*>(first + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch));
    for (int byte = 0; byte < width * 4; byte += 64) _mm_prefetch(row + byte, _MM_HINT_T0);
  }
#else
  (void)first;
  (void)pitch;
  (void)width;
  (void)height;
#endif
}

// Asks for the picture rows a blit will read in its part of the band, all of the band's at once:
// pictures lie far apart in memory and a small part of each is drawn a frame, so read in turn
// each row would wait for memory by itself.
void FetchSource(const Command& command, const SDL_Rect& area) {
  SDL_Rect under;
  if ((command.op != Op::Blit && command.op != Op::BlitOpaque) || !command.picture ||
      !PictureUnder(command, area, &under))
    return;
  const PictureData& picture = *command.picture;
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(picture.pixels.data());
  FetchRows(pixels + static_cast<std::size_t>(under.y) * picture.width + under.x, picture.width, under.w, under.h);
}

// Draws one band: from its last command back, each that later opaque ones leave any pixel of is
// kept, until the band is covered whole; then the kept ones in order.
void RasteriseBand(const FrameList& list, const Canvas& canvas, const SDL_Rect& band, const std::uint32_t* begin,
                   const std::uint32_t* end, std::size_t from) {
  const std::vector<Command>& commands = list.Commands();
  Bands& b = g_bands;
  b.cover.Reset();
  b.drawn.clear();
  for (const std::uint32_t* at = end; at != begin && !b.cover.Whole(band);) {
    --at;
    const SDL_Rect area = InBand(b.area[*at - from], band);
    if (b.cover.Hides(area.x, area.x + area.w)) continue;
    b.drawn.push_back(*at);
    AddCover(commands[*at], band, area, &b.cover);
  }
  for (auto at = b.drawn.rbegin(); at != b.drawn.rend(); ++at) FetchSource(commands[*at], InBand(b.area[*at - from], band));
  for (auto at = b.drawn.rbegin(); at != b.drawn.rend(); ++at)
    Draw(list, commands[*at], canvas, InBand(b.area[*at - from], band));
}

// Asks for the next band's rows while this one is drawn: the canvas has gone to the display since
// the last frame, and a band's first command would otherwise wait for each of its cache lines.
void FetchAhead(const Canvas& canvas, const SDL_Rect& rows) {
  FetchRows(canvas.Row(rows.y) + rows.x, canvas.pitch, rows.w, rows.h);
}

}  // namespace

// Band by band, each command clipped to the band: drawn whole, every command would pass over the
// whole picture in memory in turn (a wipe, the background, the jewels, a fade's overlay), and a
// full frame would cost its memory traffic several times over. The commands are sorted into the
// bands once, and in each band what later opaque commands cover is left out (the wipe under the
// background, the background under the frame): the pixels come out the same.
void Rasterise(const FrameList& list, std::size_t from, const Canvas& canvas, const SDL_Rect& clip) {
  RasteriseRange(list, from, list.Size(), canvas, clip);
}

void RasteriseRange(const FrameList& list, std::size_t from, std::size_t to, const Canvas& canvas,
                    const SDL_Rect& clip) {
  SDL_Rect whole{0, 0, canvas.width, canvas.height}, within;
  to = std::min(to, list.Size());
  if (!SDL_IntersectRect(&clip, &whole, &within) || from >= to) return;
  const std::vector<Command>& commands = list.Commands();
  const int bandCount = (within.h + kBandRows - 1) / kBandRows;
  Bands& b = g_bands;
  b.area.resize(to - from);
  b.first.assign(static_cast<std::size_t>(bandCount) + 2, 0);
  // Counted per band (shifted by one), summed into starts, then filled.
  for (std::size_t i = from; i < to; ++i) {
    SDL_Rect& area = b.area[i - from];
    if (!SDL_IntersectRect(&commands[i].bounds, &within, &area)) {
      area.w = 0;
      continue;
    }
    int firstBand, lastBand;
    BandsReached(area, within.y, &firstBand, &lastBand);
    for (int band = firstBand; band <= lastBand; ++band) ++b.first[static_cast<std::size_t>(band) + 2];
  }
  for (int band = 0; band < bandCount; ++band) b.first[band + 2] += b.first[band + 1];
  b.commands.resize(b.first[bandCount + 1]);
  for (std::size_t i = from; i < to; ++i) {
    const SDL_Rect& area = b.area[i - from];
    if (area.w <= 0) continue;
    int firstBand, lastBand;
    BandsReached(area, within.y, &firstBand, &lastBand);
    for (int band = firstBand; band <= lastBand; ++band) b.commands[b.first[static_cast<std::size_t>(band) + 1]++] = static_cast<std::uint32_t>(i);
  }
  // first[band + 1] now ends the band, so first[band] starts it.
  for (int band = 0; band < bandCount; ++band) {
    int top = within.y + band * kBandRows;
    SDL_Rect rows{within.x, top, within.w, std::min(kBandRows, within.y + within.h - top)};
    if (band + 1 < bandCount)
      FetchAhead(canvas, SDL_Rect{within.x, top + kBandRows, within.w, std::min(kBandRows, within.y + within.h - top - kBandRows)});
    RasteriseBand(list, canvas, rows, b.commands.data() + b.first[band], b.commands.data() + b.first[band + 1], from);
  }
}

}  // namespace sdlp
