// PresentFrame: the frame's command list drawn (by the software rasteriser into the window's
// surface, or into a picture of its own that a resized window shows scaled; a hardware renderer
// replays it whole) and sent to the display in its turn. On the software path a frame draws and
// sends only the tiles where its list differs from the one presented last, and nothing at all
// when the lists are the same: the window still shows the rest. A frame drawn whole under a fade's
// veil draws the scene below it once for the whole fade (veil_layer).
#include "frame_present.h"

#include "frame_commands.h"
#include "frame_damage.h"
#include "platform.h"
#include "renderer_replay.h"
#include "sdl_core.h"
#include "software_raster.h"
#include "test_hooks.h"
#include "veil_layer.h"

#include <vector>

namespace sdlp {
namespace {

// Beyond this share of the tiles (a fade, a slide) a frame is drawn and sent whole, in one piece.
constexpr int kWholePercent = 60;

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
  TileDamage damage;
  std::vector<SDL_Rect> rects;  // what this frame draws and sends; kept to spare an allocation
  FrameObserver observer = nullptr;
  void* observerContext = nullptr;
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

// The software path's canvas: the window's surface, else the own picture. False on a hardware
// renderer.
bool ChooseCanvas(Canvas* canvas, bool* direct) {
  if (!SoftwareRenderer()) return false;
  *direct = WindowCanvas(canvas);
  if (!*direct) *canvas = OwnCanvas();
  return true;
}

// Puts the own picture into the window through the renderer, scaled and letterboxed (the
// renderer's logical size), ready for SDL_RenderPresent; only `rects` of it changed.
void ShowScaled(const std::vector<SDL_Rect>& rects) {
  SDL_Renderer* renderer = Renderer();
  bool fresh = !g_output.texture;
  if (fresh) {
    g_output.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         PictureWidth(), PictureHeight());
    if (!g_output.texture) return;
    SDL_SetTextureBlendMode(g_output.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(g_output.texture, SDL_ScaleModeNearest);
  }
  const int pitch = PictureWidth() * 4;
  if (fresh) {
    SDL_UpdateTexture(g_output.texture, nullptr, g_output.picture.data(), pitch);
  } else {
    for (const SDL_Rect& rect : rects)
      SDL_UpdateTexture(g_output.texture, &rect, g_output.picture.data() + rect.y * PictureWidth() + rect.x, pitch);
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, g_output.texture, nullptr, nullptr);
}

// A list that starts by covering the whole picture is drawn from its start; one that draws over
// what was there goes on from what DrawPendingFrame has drawn already.
std::size_t FirstToDraw() {
  const FrameList& frame = RecordingFrame();
  return frame.SelfContained() ? 0 : std::min(g_output.drawnUpTo, frame.Size());
}

bool SameCanvas(const Canvas& a, const Canvas& b) {
  return a.pixels == b.pixels && a.pitch == b.pitch && a.width == b.width && a.height == b.height;
}

// Whether the canvas still holds the last presented frame, drawn from its own list alone, with
// nothing since that could have changed it or what the display shows; and the new list makes
// its picture alone too. Only then may a frame draw less than the whole.
bool MayDrawLess(const Canvas& canvas, bool direct) {
  return !g_output.windowChanged && g_output.drawnUpTo == 0 && direct == g_output.lastDirect &&
         SameCanvas(canvas, g_output.lastCanvas) && PresentedFrame().SelfContained() &&
         (RecordingRepeatsPresented() || RecordingFrame().SelfContained());
}

// The rectangles of the recording frame to draw and send: none when its list is the last one,
// the changed tiles when few changed, else the whole picture.
void ChooseRects(bool drawLess) {
  g_output.rects.clear();
  if (drawLess) {
    if (RecordingRepeatsPresented() || RecordingFrame().SameAs(PresentedFrame())) return;
    g_output.damage.Reset(PictureWidth(), PictureHeight());
    MarkChanges(PresentedFrame(), RecordingFrame(), &g_output.damage);
    if (g_output.damage.Count() * 100 <= g_output.damage.Total() * kWholePercent) {
      g_output.damage.Rects(&g_output.rects);
      return;
    }
  }
  g_output.rects.push_back(WholePicture());
}

void Observe(const Canvas& canvas, bool software) {
  if (!g_output.observer) return;
  PresentedPicture presented;
  if (software) {
    presented.pixels = canvas.pixels;
    presented.pitch = canvas.pitch;
    presented.width = canvas.width;
    presented.height = canvas.height;
  }
  presented.sent = g_output.rects.data();
  presented.sentCount = static_cast<int>(g_output.rects.size());
  g_output.observer(presented, g_output.observerContext);
}

// The frame is presented: its list becomes the one to compare the next with.
void FinishFrame() {
  NoteFramePresented();
  FinishRecording();
  g_output.drawnUpTo = 0;
}

int PresentSoftware() {
  Canvas canvas;
  bool direct = false;
  ChooseCanvas(&canvas, &direct);
  bool drawLess = MayDrawLess(canvas, direct);
  ChooseRects(drawLess);
  const std::vector<SDL_Rect>& rects = g_output.rects;
  if (rects.empty()) {
    // The same picture as the last: nothing to draw or send, only the frame's turn to wait for.
    WaitForFrameTurn();
    FinishFrame();
    Observe(canvas, true);
    return 0;
  }
  std::size_t from = drawLess ? 0 : FirstToDraw();
  const SDL_Rect whole = WholePicture();
  if (from == 0 && rects.size() == 1 && SDL_RectEquals(&rects[0], &whole)) {
    RasteriseWhole(RecordingFrame(), PresentedFrame(), canvas);
  } else {
    // Drawn in parts, the frame changes only where its list changed: no fade is going on.
    DropVeilLayer();
    for (const SDL_Rect& rect : rects) Rasterise(RecordingFrame(), from, canvas, rect);
  }
  if (!direct) ShowScaled(rects);
  WaitForFrameTurn();
  if (direct) SDL_UpdateWindowSurfaceRects(MainWindow(), rects.data(), static_cast<int>(rects.size()));
  else SDL_RenderPresent(Renderer());
  NoteDisplayTalked();
  g_output.lastCanvas = canvas;
  g_output.lastDirect = direct;
  g_output.windowChanged = false;
  FinishFrame();
  Observe(canvas, true);
  return 0;
}

int PresentThroughRenderer() {
  ReplayThroughRenderer(RecordingFrame(), FirstToDraw());
  WaitForFrameTurn();
  SDL_RenderPresent(Renderer());
  NoteFrameShown();
  NoteDisplayTalked();
  g_output.rects.assign(1, WholePicture());
  FinishFrame();
  Observe(Canvas{}, false);
  return 0;
}

}  // namespace

void DrawPendingFrame() {
  if (!Renderer()) return;
  Canvas canvas;
  bool direct = false;
  if (!ChooseCanvas(&canvas, &direct)) {
    ReplayThroughRenderer(RecordingFrame(), FirstToDraw());
  } else {
    Rasterise(RecordingFrame(), FirstToDraw(), canvas, WholePicture());
    if (!direct) ShowScaled(std::vector<SDL_Rect>{WholePicture()});
  }
  g_output.drawnUpTo = RecordingFrame().Size();
}

void NoteWindowChanged() { g_output.windowChanged = true; }

void StopFrames() {
  ClearFrames();
  DropVeilLayer();
  if (g_output.texture) SDL_DestroyTexture(g_output.texture);
  FrameObserver observer = g_output.observer;
  void* context = g_output.observerContext;
  g_output = Output{};
  g_output.observer = observer;
  g_output.observerContext = context;
}

void ObservePresentedFrames(FrameObserver observer, void* context) {
  g_output.observer = observer;
  g_output.observerContext = context;
}

bool DrawPresentedFrameWhole(std::uint32_t* pixels) {
  if (!Renderer() || !SoftwareRenderer() || !PresentedFrame().SelfContained()) return false;
  Canvas canvas{pixels, PictureWidth(), PictureWidth(), PictureHeight()};
  Rasterise(PresentedFrame(), 0, canvas, WholePicture());
  return true;
}

}  // namespace sdlp

int PresentFrame() {
  if (!sdlp::Renderer()) return -1;
  return sdlp::SoftwareRenderer() ? sdlp::PresentSoftware() : sdlp::PresentThroughRenderer();
}
