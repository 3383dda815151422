// A fade's veil: the picture under a translucent fill over the whole picture, kept between frames,
// so that a fade over a scene that stands still costs a copy and a blend a frame, not the scene.
#pragma once

#include "frame_commands.h"
#include "software_raster.h"

namespace sdlp {

// Draws `list` whole into `canvas` from its first command, in the colours Rasterise would give
// (the unused top byte of a pixel may differ: it comes from the kept picture). When the commands
// under its veil are those under the veil of `presented` (the frame presented last), the picture
// under the veil is drawn once and kept.
void RasteriseWhole(const FrameList& list, const FrameList& presented, const Canvas& canvas);
// Forgets the kept picture and frees it (the frames are dropped, or a frame drew without it).
void DropVeilLayer();
// Tests: whether a picture under a veil is kept now.
bool HoldsVeilLayer();

}  // namespace sdlp
