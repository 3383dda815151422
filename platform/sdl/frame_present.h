// Turning the frame's command list into pixels on the display: PresentFrame (platform.h) and what
// the window and the tests need of it.
#pragma once

namespace sdlp {

// Draws what the frame has recorded so far into the back buffer without presenting it, so that
// the back buffer can be read back (the platform tests read pixels between drawing calls).
void DrawPendingFrame();
// The window's picture may be lost or out of date on the display (exposed, resized, focus or
// display changed): the next frame is drawn and sent whole.
void NoteWindowChanged();
// ShutdownPlatform, before the renderer goes: drops the frames and what presenting them holds.
void StopFrames();

}  // namespace sdlp
