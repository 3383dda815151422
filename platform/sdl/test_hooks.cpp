// Test-only switches of the SDL platform (see test_hooks.h): a run that ends by itself after some
// loaded frames, and a report of the frames presented, for benchmarks and tests of the real program.
#include "test_hooks.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform.h"

namespace sdlp {
namespace {

using Clock = std::chrono::steady_clock;

struct FrameHooks {
  bool read = false;
  long long exitAfter = 0;  // 0: never
  bool report = false;
  bool quitSent = false;
  bool previousLoaded = false;
  long long presented = 0, loaded = 0, inFirstMinute = 0;
  Clock::time_point firstLoaded;
};

FrameHooks g_hooks;

long long Microseconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

void Report() {
  std::fprintf(stderr, "zakurimo-frames: presented=%lld loaded_at_us=%lld first_loaded_60s=%lld\n", g_hooks.presented,
               g_hooks.loaded > 0 ? Microseconds(g_hooks.firstLoaded) : -1LL, g_hooks.inFirstMinute);
}

void ReadEnvironment() {
  g_hooks.read = true;
  if (const char* n = std::getenv("ZAKURIMO_EXIT_AFTER_LOADED_FRAMES")) g_hooks.exitAfter = std::atoll(n);
  const char* report = std::getenv("ZAKURIMO_REPORT_FRAMES");
  g_hooks.report = report && *report && *report != '0';
  // At exit, so that a run ended by a fatal error (exit(-1)) reports as well.
  if (g_hooks.report) std::atexit(Report);
}

}  // namespace

void NoteFramePresented() {
  if (!g_hooks.read) ReadEnvironment();
  if (g_hooks.exitAfter <= 0 && !g_hooks.report) return;
  Clock::time_point now = Clock::now();
  ++g_hooks.presented;
  // A frame counts as loaded when nothing was loading at it nor at the frame before, so the last
  // loading-screen frame (whose own pump finished the last load) does not count.
  bool loadedNow = PendingLoadCount() == 0;
  if (loadedNow && g_hooks.previousLoaded) {
    if (g_hooks.loaded++ == 0) g_hooks.firstLoaded = now;
    if (now - g_hooks.firstLoaded < std::chrono::seconds(60)) ++g_hooks.inFirstMinute;
  }
  g_hooks.previousLoaded = loadedNow;
  if (g_hooks.exitAfter > 0 && g_hooks.loaded >= g_hooks.exitAfter && !g_hooks.quitSent) {
    // The next PumpWindowMessages reads it as a closed window.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    g_hooks.quitSent = true;
  }
}

}  // namespace sdlp
