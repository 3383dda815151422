// When a frame may leave out SDL's event pump: on X11 a pump reads the display connection four
// times even when nothing came (a fifth of a resting frame's CPU), so while the game rests and
// nothing waits from the display, the frame only takes what SDL queued by itself.
#include "sdl_core.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <poll.h>
#endif

namespace sdlp {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's XEventsQueued, from the library SDL loaded for its X11 driver (the program itself does
// not link Xlib). QueuedAfterFlush sends what Xlib holds back, then counts the events in Xlib's
// queue, those XCB has read from the connection without handing them on, and what the connection
// has to read, and hands XCB's on to Xlib's queue. A wait for an answer through Xlib (the software
// path's send) hands on what came meanwhile by itself; one through XCB alone (a GL driver's)
// leaves it in XCB's queue, where neither Xlib's queue nor the connection shows it.
using EventsQueued = int (*)(Display*, int);
#endif

// Pumps in a row that found no event before any is left out: events come in runs (a pointer
// moving), and the pumps after one take the rest.
constexpr int kQuietPumps = 2;
// Every this many frames a pump runs all the same, for SDL's own upkeep (the screen saver kept
// off, a quit signal, a focus change it holds back).
constexpr int kPumpEvery = 8;

struct Quiet {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  void* xlib = nullptr;  // SDL_LoadObject's handle, unloaded when the pump stops
  EventsQueued eventsQueued = nullptr;
#endif
  int fd = -1;
  int quietPumps = 0;
  // Something talked to the display since Xlib's count last looked into XCB's queue: until it
  // looks again, the connection and Xlib's queue may not show all that came.
  bool talked = true;
  int leftOut = 0;  // frames since the last pump
};

Quiet g_quiet;

}  // namespace

void StopEventPump() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (g_quiet.xlib) SDL_UnloadObject(g_quiet.xlib);
#endif
  g_quiet = Quiet{};
}

void StartEventPump(SDL_Window* window) {
  StopEventPump();
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return;
  // Without Xlib's own count every frame pumps, as on the other drivers.
  g_quiet.xlib = SDL_LoadObject("libX11.so.6");
  if (!g_quiet.xlib) return;
  g_quiet.eventsQueued = reinterpret_cast<EventsQueued>(SDL_LoadFunction(g_quiet.xlib, "XEventsQueued"));
  if (!g_quiet.eventsQueued) return;
  g_quiet.display = info.info.x11.display;
  g_quiet.fd = ConnectionNumber(g_quiet.display);
#else
  (void)window;
#endif
}

bool MayLeaveOutPump() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!g_quiet.display || g_quiet.quietPumps < kQuietPumps || g_quiet.leftOut + 1 >= kPumpEvery) return false;
  if (g_quiet.talked) {
    // The dearer count, once after each talk: it empties XCB's queue into Xlib's.
    if (g_quiet.eventsQueued(g_quiet.display, QueuedAfterFlush) != 0) return false;
    g_quiet.talked = false;
  } else {
    // Events Xlib has read already, then anything waiting on the connection.
    if (QLength(g_quiet.display) != 0) return false;
    pollfd connection{g_quiet.fd, POLLIN, 0};
    if (poll(&connection, 1, 0) != 0) return false;
  }
  ++g_quiet.leftOut;
  return true;
#else
  return false;
#endif
}

void NotePumped(bool foundEvents) {
  // SDL's pump talks to the display itself, as much as it reads.
  g_quiet.talked = true;
  g_quiet.leftOut = 0;
  g_quiet.quietPumps = foundEvents ? 0 : g_quiet.quietPumps + 1;
}

void NoteDisplayTalked() { g_quiet.talked = true; }

}  // namespace sdlp
