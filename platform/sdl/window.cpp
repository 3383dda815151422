// The window: display settings, start-up and shut-down of the whole SDL platform, the per-frame
// event pump (standing still while the window is inactive) and the pacing of the frames.
#include "frame_present.h"
#include "platform.h"
#include "sdl_core.h"
#include "text_format.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#if defined(__linux__)
#include <time.h>

#include <cerrno>
#endif

#if defined(ZK_HAVE_WINDOW_ICON)
#include "window_icon.h"
#endif

namespace sdlp {
namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  int width = 800, height = 600, refreshRate = 60;
  std::string caption;  // UTF-8
  bool windowed = true;
  bool resizable = false;
  int iconNumber = 0;
};

struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  Uint32 windowId = 0;
  bool started = false;
  bool closed = false;
  // Activity, from the window's own events: until it first gains focus it counts as active, so a
  // display without a window manager (no focus ever given) cannot stall the game.
  bool focused = false, everFocused = false, minimized = false, hidden = false;
  // Pacing: vsync where the display runs at the requested rate, else frames scheduled against an
  // absolute start time (no drift).
  bool vsync = false;
  bool software = false;  // the software renderer, drawing into the window's surface
  bool scheduled = false;
  Clock::time_point scheduleStart;
  long long framesScheduled = 0;
  Clock::time_point lastPresent;
};

Settings g_settings;
WindowState g_state;

bool IsInvisibleDriver(const char* driver) {
  return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

bool ActiveNow() {
  return !g_state.minimized && !g_state.hidden && (g_state.focused || !g_state.everFocused);
}

// Vsync only when the display's rate is the requested one: a 144 Hz monitor, a display that reports
// no rate (0) or an invisible driver get the timed wait instead.
bool DisplayMatchesRate() {
  if (IsInvisibleDriver(SDL_GetCurrentVideoDriver())) return false;
  int index = g_state.window ? SDL_GetWindowDisplayIndex(g_state.window) : 0;
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) != 0) return false;
  return mode.refresh_rate > 0 && std::abs(mode.refresh_rate - g_settings.refreshRate) <= 1;
}

bool IsSoftware(const SDL_RendererInfo& info) {
  return (info.flags & SDL_RENDERER_SOFTWARE) || SDL_strcasecmp(info.name, "software") == 0;
}

void UpdateVsync() {
  SDL_RendererInfo info;
  if (!g_state.renderer || SDL_GetRendererInfo(g_state.renderer, &info) != 0 || IsSoftware(info)) return;
  bool want = DisplayMatchesRate();
  if (want == g_state.vsync) return;
  if (SDL_RenderSetVSync(g_state.renderer, want ? 1 : 0) == 0) g_state.vsync = want;
  g_state.scheduled = false;
}

void ApplyIcon() {
#if defined(ZK_HAVE_WINDOW_ICON)
  if (!g_state.window || g_settings.iconNumber != 101) return;
  PixelBytes pixels;
  int width = 0, height = 0;
  if (!DecodePng(kWindowIconPng, kWindowIconPngSize, &pixels, &width, &height)) return;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_BGRA32);
  if (!surface) return;
  SDL_SetWindowIcon(g_state.window, surface);
  SDL_FreeSurface(surface);
#endif
}

void HandleEvent(const SDL_Event& event) {
  NoteInputEvent(event);
  if (event.type == SDL_QUIT) {
    g_state.closed = true;
    return;
  }
  if (event.type != SDL_WINDOWEVENT || event.window.windowID != g_state.windowId) return;
  // Any of them may have cost the window its picture (exposed, resized, shown again) or changed
  // how it is shown: the next frame goes out whole.
  NoteWindowChanged();
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      g_state.closed = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      g_state.focused = g_state.everFocused = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      g_state.focused = false;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      g_state.minimized = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      g_state.minimized = false;
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      g_state.hidden = true;
      break;
    case SDL_WINDOWEVENT_SHOWN:
      g_state.hidden = false;
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      UpdateVsync();
      break;
    default:
      break;
  }
}

// Mesa's CPU rasteriser counts as "accelerated" to SDL, yet costs some 80 MB and 150 ms to load
// and draws no faster than SDL's own software renderer; so hardware drawing is used only where a
// graphics device is there to do it.
bool GraphicsHardwarePresent() {
#if defined(__linux__)
  const char* forcedSoftware = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forcedSoftware && *forcedSoftware && std::strcmp(forcedSoftware, "0") != 0) return false;
  std::error_code error;
  if (std::filesystem::exists("/dev/nvidiactl", error)) return true;
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
#else
  return true;
#endif
}

SDL_Renderer* CreateSoftwareRenderer(SDL_Window* window) {
  // The window's pixels go straight to the display, not through a GL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

bool CreateWindowAndRenderer() {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (g_settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!g_settings.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  g_state.window = SDL_CreateWindow(g_settings.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    g_settings.width, g_settings.height, flags);
  if (!g_state.window) return false;
  g_state.windowId = SDL_GetWindowID(g_state.window);
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);  // SDL_RENDER_DRIVER picks one by name
  bool vsync = DisplayMatchesRate();
  if (named && *named) {
    if (SDL_strcasecmp(named, "software") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    g_state.renderer = SDL_CreateRenderer(g_state.window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  } else if (GraphicsHardwarePresent()) {
    g_state.renderer =
        SDL_CreateRenderer(g_state.window, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  }
  if (!g_state.renderer) g_state.renderer = CreateSoftwareRenderer(g_state.window);
  if (!g_state.renderer) return false;
  // The software renderer reports vsync whether asked or not, and never waits: only a hardware
  // renderer that was asked for it paces by the vertical blank.
  SDL_RendererInfo info;
  g_state.software = SDL_GetRendererInfo(g_state.renderer, &info) == 0 && IsSoftware(info);
  g_state.vsync = vsync && !g_state.software;
  SDL_RenderSetLogicalSize(g_state.renderer, g_settings.width, g_settings.height);
  return true;
}

void DestroyWindowAndRenderer() {
  if (g_state.renderer) SDL_DestroyRenderer(g_state.renderer);
  if (g_state.window) SDL_DestroyWindow(g_state.window);
  g_state = WindowState{};
}

}  // namespace

SDL_Renderer* Renderer() { return g_state.renderer; }
SDL_Window* MainWindow() { return g_state.window; }
bool SoftwareRenderer() { return g_state.software; }

int PictureWidth() { return g_settings.width; }
int PictureHeight() { return g_settings.height; }

void MapWindowToPicture(int windowX, int windowY, int winW, int winH, int picW, int picH, int* pictureX,
                        int* pictureY) {
  if (winW <= 0 || winH <= 0 || picW <= 0 || picH <= 0) {
    *pictureX = windowX;
    *pictureY = windowY;
    return;
  }
  double scale = std::min(static_cast<double>(winW) / picW, static_cast<double>(winH) / picH);
  int viewW = static_cast<int>(std::floor(picW * scale)), viewH = static_cast<int>(std::floor(picH * scale));
  int offsetX = (winW - viewW) / 2, offsetY = (winH - viewH) / 2;
  *pictureX = static_cast<int>(std::floor((windowX - offsetX) / scale));
  *pictureY = static_cast<int>(std::floor((windowY - offsetY) / scale));
}

}  // namespace sdlp

int ConfigureDisplay(int width, int height, int /*colourBits*/, int refreshRate) {
  if (width <= 0 || height <= 0) return -1;
  sdlp::g_settings.width = width;
  sdlp::g_settings.height = height;
  sdlp::g_settings.refreshRate = refreshRate > 0 ? refreshRate : 60;
  if (sdlp::g_state.renderer) SDL_RenderSetLogicalSize(sdlp::g_state.renderer, width, height);
  return 0;
}

int ApplyWindowCaption(const char16_t* caption) {
  sdlp::g_settings.caption.clear();
  if (caption) {
    int length = 0;
    while (caption[length]) ++length;
    sdlp::g_settings.caption = Utf16ToUtf8(caption, length);
  }
  if (sdlp::g_state.window) SDL_SetWindowTitle(sdlp::g_state.window, sdlp::g_settings.caption.c_str());
  sdlp::NoteDisplayTalked();
  return 0;
}

int SetWindowedFlag(int windowed) {
  sdlp::g_settings.windowed = windowed != 0;
  if (sdlp::g_state.window)
    SDL_SetWindowFullscreen(sdlp::g_state.window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  sdlp::NoteDisplayTalked();
  return 0;
}

int SetWindowIconNumber(int iconNumber) {
  sdlp::g_settings.iconNumber = iconNumber;
  sdlp::ApplyIcon();
  return 0;
}

int AllowWindowResize() {
  sdlp::g_settings.resizable = true;
  if (sdlp::g_state.window) SDL_SetWindowResizable(sdlp::g_state.window, SDL_TRUE);
  sdlp::NoteDisplayTalked();
  return 0;
}

int StartupPlatform() {
  using namespace sdlp;
  if (g_state.started) return 0;
  // Tools find the window by its class; the caption is UTF-8, which they cannot match. SDL reads
  // the class from the environment when the video driver starts (a user's own setting stays).
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", "zakurimo", 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "zakurimo", 0);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "zakurimo: SDL video: %s\n", SDL_GetError());
    return -1;
  }
  // Without a display SDL falls back to an invisible window; a player would see nothing, so that
  // counts as a failure unless the driver was asked for by name (as the tests do).
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (IsInvisibleDriver(SDL_GetCurrentVideoDriver()) && !(requested && *requested)) {
    std::fprintf(stderr, "zakurimo: no display (SDL chose the %s video driver)\n", SDL_GetCurrentVideoDriver());
    SDL_Quit();
    return -1;
  }
  if (!CreateWindowAndRenderer()) {
    std::fprintf(stderr, "zakurimo: window: %s\n", SDL_GetError());
    DestroyWindowAndRenderer();
    SDL_Quit();
    return -1;
  }
  ApplyIcon();
  g_state.started = true;
  StartInput();
  StartAudio();  // falls back to silence by itself; never fatal
  SeedRandom();
  SDL_ShowWindow(g_state.window);
  StartEventPump(g_state.window);
  return 0;
}

int ShutdownPlatform() {
  using namespace sdlp;
  ShutdownLoader();
  if (!g_state.started) return 0;
  StopFrames();
  StopText();
  StopAudio();
  StopInput();
  StopEventPump();
  DestroyWindowAndRenderer();
  SDL_Quit();
  return 0;
}

int PumpWindowMessages() {
  using namespace sdlp;
  if (!g_state.started) return -1;
  FinishReadyLoads();
  BeginInputFrame();
  SDL_Event event;
  if (MayLeaveOutPump()) {
    // Nothing came from the display: only what SDL queued itself (a quit the program pushed).
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(event);
  } else {
    bool found = false;
    while (SDL_PollEvent(&event)) {
      HandleEvent(event);
      found = true;
    }
    NotePumped(found);
  }
  bool waited = false;
  while (!g_state.closed && !ActiveNow()) {
    waited = true;
    // A bounded wait, so background loads still finish while the game stands still.
    if (SDL_WaitEventTimeout(&event, 50)) {
      HandleEvent(event);
      while (SDL_PollEvent(&event)) HandleEvent(event);
    }
    FinishReadyLoads();
  }
  if (waited) g_state.scheduled = false;  // start the frame schedule afresh, no catching up
  return g_state.closed ? -1 : 0;
}

WindowHandle QueryTopWindow() { return reinterpret_cast<WindowHandle>(sdlp::g_state.window); }

namespace sdlp {
namespace {

// One absolute wait on CLOCK_MONOTONIC, the clock steady_clock reads on Linux: no second clock
// read, and a thread held up between reading the clock and going to sleep still wakes on time.
void SleepUntil(Clock::time_point when) {
#if defined(__linux__)
  long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
#else
  std::this_thread::sleep_until(when);
#endif
}

}  // namespace

bool PacedByVsync() { return g_state.vsync; }

void WaitForFrameTurn() {
  if (g_state.vsync) {
    // The vertical blank paces; the short floor keeps a display that stops blocking (hidden,
    // occluded) from running the game at full speed.
    auto floor = std::chrono::nanoseconds(750'000'000LL / g_settings.refreshRate);
    if (g_state.scheduled) SleepUntil(g_state.lastPresent + floor);
    return;
  }
  Clock::time_point now = Clock::now();
  long long rate = g_settings.refreshRate;
  auto deadline = [&](long long frame) {
    return g_state.scheduleStart + std::chrono::nanoseconds(frame * 1'000'000'000LL / rate);
  };
  if (!g_state.scheduled) {
    g_state.scheduled = true;
    g_state.scheduleStart = now;
    g_state.framesScheduled = 0;
  }
  ++g_state.framesScheduled;
  // Far behind (a stall, a debugger): start a new schedule rather than rushing to catch up.
  if (now - deadline(g_state.framesScheduled) > std::chrono::milliseconds(100)) {
    g_state.scheduleStart = now;
    g_state.framesScheduled = 0;
  } else {
    SleepUntil(deadline(g_state.framesScheduled));
  }
}

void NoteFrameShown() {
  if (!g_state.vsync) return;
  g_state.lastPresent = Clock::now();
  g_state.scheduled = true;
}

}  // namespace sdlp
