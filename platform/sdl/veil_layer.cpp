// A fade's veil kept apart: each of a fade's frames is its scene under a translucent fill over the
// whole picture, and the scene mostly stands still while the fill's alpha steps. Drawing the
// scene once and then, each frame, copying it and blending the fill over it gives the same pixels
// as drawing everything, for a fraction of the work.
#include "veil_layer.h"

#include "pixel_rows.h"
#include "platform.h"

#include <algorithm>
#include <vector>

namespace sdlp {
namespace {

constexpr std::size_t kNoVeil = static_cast<std::size_t>(-1);
// Rows copied and veiled together, so that the fill finds them still in the cache.
constexpr int kBandRows = 32;

// The scene under the veil, drawn. Main thread only; empty between fades.
struct Layer {
  std::vector<std::uint32_t> pixels;  // width x height, rows one after another
  int width = 0, height = 0;
  FrameList under;  // the commands drawn into `pixels`, keeping the pictures they name alive
  bool held = false;
};

Layer g_layer;

bool LetsThrough(const Command& command) {
  return command.blendMode == kBlendAdd || (command.blendMode == kBlendAlpha && command.blendParam < 255);
}

// The list's veil: its last fill over the whole picture that lets what lies below show through.
// A first command never is one: there is nothing below it to keep.
std::size_t VeilOf(const FrameList& list, int width, int height) {
  const std::vector<Command>& commands = list.Commands();
  for (std::size_t i = commands.size(); i-- > 1;) {
    const Command& c = commands[i];
    if (c.op == Op::Fill && LetsThrough(c) && c.bounds.x == 0 && c.bounds.y == 0 && c.bounds.w == width &&
        c.bounds.h == height)
      return i;
  }
  return kNoVeil;
}

// Draws the list's first `veil` commands into the layer, and keeps them to compare with.
void DrawUnder(const FrameList& list, std::size_t veil, int width, int height) {
  g_layer.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  g_layer.width = width;
  g_layer.height = height;
  Canvas layer{g_layer.pixels.data(), width, width, height};
  RasteriseRange(list, 0, veil, layer, SDL_Rect{0, 0, width, height});
  g_layer.under.CopyStart(list, veil, list.TurnsUsedBy(veil));
  g_layer.held = true;
}

bool HoldsUnder(const FrameList& list, std::size_t veil, const Canvas& canvas) {
  return g_layer.held && g_layer.width == canvas.width && g_layer.height == canvas.height &&
         g_layer.under.Size() == veil && list.SameStart(g_layer.under, veil);
}

}  // namespace

void RasteriseWhole(const FrameList& list, const FrameList& presented, const Canvas& canvas) {
  const SDL_Rect whole{0, 0, canvas.width, canvas.height};
  const std::size_t veil = VeilOf(list, canvas.width, canvas.height);
  // The layer starts from nothing: a list that draws over what was there cannot use it.
  if (veil == kNoVeil || !list.SelfContained()) {
    DropVeilLayer();
    Rasterise(list, 0, canvas, whole);
    return;
  }
  if (!HoldsUnder(list, veil, canvas)) {
    // Kept from a fade's second frame on, once the scene under the veil has stood still for a
    // frame: under a veil over a moving scene the layer would be drawn anew every frame, and a
    // veil that stays as it is (a dialog's) makes frames that change little or nothing.
    if (VeilOf(presented, canvas.width, canvas.height) != veil || !list.SameStart(presented, veil)) {
      DropVeilLayer();
      Rasterise(list, 0, canvas, whole);
      return;
    }
    DrawUnder(list, veil, canvas.width, canvas.height);
  }
  // The veil blended over the layer's rows straight into the canvas, then what lies on it (the
  // cursor) drawn band by band while the band is still in the cache.
  const Command& fill = list.Commands()[veil];
  for (int top = 0; top < canvas.height; top += kBandRows) {
    const int rows = std::min(kBandRows, canvas.height - top);
    for (int y = top; y < top + rows; ++y) {
      const std::uint32_t* below = g_layer.pixels.data() + static_cast<std::size_t>(y) * canvas.width;
      if (fill.blendMode == kBlendAdd) FillAddRowFrom(canvas.Row(y), below, canvas.width, fill.colour, fill.blendParam);
      else FillOverRowFrom(canvas.Row(y), below, canvas.width, fill.colour, fill.blendParam);
    }
    Rasterise(list, veil + 1, canvas, SDL_Rect{0, top, canvas.width, rows});
  }
}

bool HoldsVeilLayer() { return g_layer.held; }

void DropVeilLayer() {
  if (!g_layer.held && g_layer.pixels.empty()) return;
  g_layer = Layer{};
}

}  // namespace sdlp
