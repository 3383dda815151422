// PresentFrame: the frame's command list drawn (by the software rasteriser into the window's
// surface, or into a picture of its own that a resized window shows scaled; a hardware renderer
// replays it) and sent to the display in its turn. On the software path a frame whose list is the
// one presented last is neither drawn nor sent: the window still shows it.
#include "frame_present.h"

#include "frame_commands.h"
#include "platform.h"
#include "renderer_replay.h"
#include "sdl_core.h"
#include "software_raster.h"
#include "test_hooks.h"

#include <vector>

namespace sdlp {
namespace {

struct Output {
  // A scaled window's picture, drawn here and shown through the renderer's scaling.
  std::vector<std::uint32_t> picture;
  SDL_Texture* texture = nullptr;
  // Commands of the recording frame that DrawPendingFrame has drawn already.
  std::size_t drawnUpTo = 0;
  // What the last frame went into; another canvas (a new window surface) holds nothing of it.
  Canvas lastCanvas;
  bool lastDirect = false;
  // The window's picture may be lost (an expose, a resize): draw and send the next frame whole.
  bool windowChanged = true;
};

Output g_output;

SDL_Rect WholePicture() { return SDL_Rect{0, 0, PictureWidth(), PictureHeight()}; }

// The window's surface as the canvas: unscaled (the window the picture's size) and 32-bit XRGB or
// ARGB, whose pixels are the pictures' BGRA bytes on a little-endian machine.
bool WindowCanvas(Canvas* canvas) {
  SDL_Surface* surface = MainWindow() ? SDL_GetWindowSurface(MainWindow()) : nullptr;
  if (!surface || surface->w != PictureWidth() || surface->h != PictureHeight() || SDL_MUSTLOCK(surface))
    return false;
  Uint32 format = surface->format->format;
  if (SDL_BYTEORDER != SDL_LIL_ENDIAN || (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888))
    return false;
  *canvas = Canvas{static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, surface->w, surface->h};
  return true;
}

Canvas OwnCanvas() {
  std::size_t size = static_cast<std::size_t>(PictureWidth()) * static_cast<std::size_t>(PictureHeight());
  if (g_output.picture.size() != size) g_output.picture.assign(size, 0);
  return Canvas{g_output.picture.data(), PictureWidth(), PictureWidth(), PictureHeight()};
}

// Puts the own picture into the window through the renderer, scaled and letterboxed (the
// renderer's logical size), ready for SDL_RenderPresent.
void ShowScaled() {
  SDL_Renderer* renderer = Renderer();
  if (!g_output.texture) {
    g_output.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         PictureWidth(), PictureHeight());
    if (!g_output.texture) return;
    SDL_SetTextureBlendMode(g_output.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(g_output.texture, SDL_ScaleModeNearest);
  }
  SDL_UpdateTexture(g_output.texture, nullptr, g_output.picture.data(), PictureWidth() * 4);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, g_output.texture, nullptr, nullptr);
}

// Draws the recording frame's commands from `from` on into the back buffer. True when the window's
// surface took them (sent with SDL_UpdateWindowSurface), false when the renderer holds the frame.
bool Draw(std::size_t from, const Canvas& canvas, bool direct) {
  if (!SoftwareRenderer()) {
    ReplayThroughRenderer(RecordingFrame(), from);
    return false;
  }
  Rasterise(RecordingFrame(), from, canvas, WholePicture());
  if (!direct) ShowScaled();
  return direct;
}

// The software path's canvas: the window's surface, else the own picture. False on a hardware
// renderer.
bool ChooseCanvas(Canvas* canvas, bool* direct) {
  if (!SoftwareRenderer()) return false;
  *direct = WindowCanvas(canvas);
  if (!*direct) *canvas = OwnCanvas();
  return true;
}

bool SameCanvas(const Canvas& a, const Canvas& b) {
  return a.pixels == b.pixels && a.pitch == b.pitch && a.width == b.width && a.height == b.height;
}

// Whether the canvas still holds the last presented frame, drawn from its own list alone, with
// nothing since that could have changed it or what the display shows.
bool CanvasHoldsLastFrame(const Canvas& canvas, bool direct) {
  return !g_output.windowChanged && g_output.drawnUpTo == 0 && direct == g_output.lastDirect &&
         SameCanvas(canvas, g_output.lastCanvas) && PresentedFrame().SelfContained();
}

// The frame is presented: its list becomes the one to compare the next with.
void FinishFrame() {
  NoteFramePresented();
  PresentedFrame().Swap(RecordingFrame());
  RecordingFrame().Clear();
  g_output.drawnUpTo = 0;
}

// A list that starts by covering the whole picture is drawn from its start; one that draws over
// what was there goes on from what DrawPendingFrame has drawn already.
std::size_t FirstToDraw() {
  const FrameList& frame = RecordingFrame();
  return frame.SelfContained() ? 0 : std::min(g_output.drawnUpTo, frame.Size());
}

}  // namespace

void DrawPendingFrame() {
  if (!Renderer()) return;
  Canvas canvas;
  bool direct = false;
  ChooseCanvas(&canvas, &direct);
  Draw(FirstToDraw(), canvas, direct);
  g_output.drawnUpTo = RecordingFrame().Size();
}

void NoteWindowChanged() { g_output.windowChanged = true; }

void StopFrames() {
  ClearFrames();
  if (g_output.texture) SDL_DestroyTexture(g_output.texture);
  g_output = Output{};
}

}  // namespace sdlp

int PresentFrame() {
  using namespace sdlp;
  if (!Renderer()) return -1;
  Canvas canvas;
  bool direct = false;
  bool software = ChooseCanvas(&canvas, &direct);
  if (software && CanvasHoldsLastFrame(canvas, direct) && RecordingFrame().SelfContained() &&
      RecordingFrame().SameAs(PresentedFrame())) {
    // The same picture as the last: nothing to draw or send, only the frame's turn to wait for.
    WaitForFrameTurn();
    FinishFrame();
    return 0;
  }
  direct = Draw(FirstToDraw(), canvas, direct);
  WaitForFrameTurn();
  if (direct) SDL_UpdateWindowSurface(MainWindow());
  else SDL_RenderPresent(Renderer());
  NoteFrameShown();
  g_output.lastCanvas = canvas;
  g_output.lastDirect = direct;
  g_output.windowChanged = false;
  FinishFrame();
  return 0;
}
