// When a frame may leave out SDL's event pump: on X11 a pump reads the display connection four
// times even when nothing came (a fifth of a resting frame's CPU), so while the game rests and
// the connection has nothing to read, the frame only takes what SDL queued by itself.
#include "sdl_core.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <poll.h>
#endif

namespace sdlp {
namespace {

// Pumps in a row that found no event, with nothing sent to the display, before any is left out:
// a call that talked to the display (a send, a cursor change, a pointer query after a move) may
// have left events in Xlib's connection buffer, which neither the connection nor Xlib's queue
// shows, and the pumps after it take them.
constexpr int kQuietPumps = 2;
// Every this many frames a pump runs all the same, for SDL's own upkeep (the screen saver kept
// off, a quit signal, a focus change it holds back).
constexpr int kPumpEvery = 8;

struct Quiet {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
#endif
  int fd = -1;
  int quietPumps = 0;
  int leftOut = 0;  // frames since the last pump
};

Quiet g_quiet;

}  // namespace

void StartEventPump(SDL_Window* window) {
  g_quiet = Quiet{};
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
    g_quiet.display = info.info.x11.display;
    g_quiet.fd = ConnectionNumber(g_quiet.display);
  }
#else
  (void)window;
#endif
}

void StopEventPump() { g_quiet = Quiet{}; }

bool MayLeaveOutPump() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (g_quiet.fd < 0 || g_quiet.quietPumps < kQuietPumps || g_quiet.leftOut + 1 >= kPumpEvery) return false;
  // Events Xlib has read already, then anything waiting on the connection.
  if (QLength(g_quiet.display) != 0) return false;
  pollfd connection{g_quiet.fd, POLLIN, 0};
  if (poll(&connection, 1, 0) != 0) return false;
  ++g_quiet.leftOut;
  return true;
#else
  return false;
#endif
}

void NotePumped(bool foundEvents) {
  g_quiet.leftOut = 0;
  g_quiet.quietPumps = foundEvents ? 0 : g_quiet.quietPumps + 1;
}

void NoteDisplayTalked() { g_quiet.quietPumps = 0; }

}  // namespace sdlp
