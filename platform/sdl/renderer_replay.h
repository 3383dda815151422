// A frame's commands drawn through SDL_Renderer: the path of hardware renderers, which draw whole
// frames on the graphics device.
#pragma once

#include "frame_commands.h"

namespace sdlp {

// Draws the list's commands from `from` on, in order, into the renderer's back buffer. 0, or -1
// when any of them could not be drawn.
int ReplayThroughRenderer(const FrameList& list, std::size_t from);

}  // namespace sdlp
