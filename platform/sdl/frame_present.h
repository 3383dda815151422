// Turning the frame's command list into pixels on the display: PresentFrame (platform.h) and what
// the window and the tests need of it.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace sdlp {

// Draws what the frame has recorded so far into the back buffer without presenting it, so that
// the back buffer can be read back (the platform tests read pixels between drawing calls).
void DrawPendingFrame();
// The window's picture may be lost or out of date on the display (exposed, resized, focus or
// display changed): the next frame is drawn and sent whole.
void NoteWindowChanged();
// ShutdownPlatform, before the renderer goes: drops the frames and what presenting them holds.
void StopFrames();

// Tests: what each PresentFrame made, handed to an observer right after it was sent. On the
// software path the picture as drawn (PictureWidth x PictureHeight pixels); the rectangles sent to
// the display (none for an unchanged frame, the whole picture for a full one).
struct PresentedPicture {
  const std::uint32_t* pixels = nullptr;  // nullptr on a hardware renderer
  int pitch = 0, width = 0, height = 0;   // pitch in pixels
  const SDL_Rect* sent = nullptr;
  int sentCount = 0;
};
typedef void (*FrameObserver)(const PresentedPicture& picture, void* context);
void ObservePresentedFrames(FrameObserver observer, void* context);  // nullptr: none
// Tests: draws the frame presented last once more from its whole list, unclipped, as a full redraw
// would, into `pixels` (PictureWidth x PictureHeight, rows one after the other). False on a
// hardware renderer or for a list that drew over what was there before.
bool DrawPresentedFrameWhole(std::uint32_t* pixels);

}  // namespace sdlp
