// Test-only switches of the SDL platform (see test_hooks.h): a run that ends by itself after some
// loaded frames, a report of the frames presented and a log of each frame's CPU time, for
// benchmarks and tests of the real program.
#include "test_hooks.h"

#include <SDL.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
  std::string cpuLogPath;  // empty: no log
  struct Frame {
    long long presentUs, cpuNs;
    bool loaded;
  };
  std::vector<Frame> frames;
  long long previousCpuNs = 0;
};

FrameHooks g_hooks;

long long Microseconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

void Report() {
  std::fprintf(stderr, "zakurimo-frames: presented=%lld loaded_at_us=%lld first_loaded_60s=%lld\n", g_hooks.presented,
               g_hooks.loaded > 0 ? Microseconds(g_hooks.firstLoaded) : -1LL, g_hooks.inFirstMinute);
}

long long ThreadCpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

void WriteCpuLog() {
  std::FILE* f = std::fopen(g_hooks.cpuLogPath.c_str(), "w");
  if (!f) {
    std::perror(g_hooks.cpuLogPath.c_str());
    return;
  }
  for (const FrameHooks::Frame& frame : g_hooks.frames) {
    std::fprintf(f, "%lld %lld %d\n", frame.presentUs, frame.cpuNs, frame.loaded ? 1 : 0);
  }
  std::fclose(f);
}

void ReadEnvironment() {
  g_hooks.read = true;
  if (const char* n = std::getenv("ZAKURIMO_EXIT_AFTER_LOADED_FRAMES")) g_hooks.exitAfter = std::atoll(n);
  const char* report = std::getenv("ZAKURIMO_REPORT_FRAMES");
  g_hooks.report = report && *report && *report != '0';
  // At exit, so that a run ended by a fatal error (exit(-1)) reports as well.
  if (g_hooks.report) std::atexit(Report);
  const char* log = std::getenv("ZAKURIMO_FRAME_CPU_LOG");
  if (log && *log) {
    g_hooks.cpuLogPath = log;
    // An hour of frames, so that growing the log never lands inside a measured frame.
    g_hooks.frames.reserve(60 * 60 * 60);
    std::atexit(WriteCpuLog);
  }
}

}  // namespace

void NoteFramePresented() {
  if (!g_hooks.read) ReadEnvironment();
  if (g_hooks.exitAfter <= 0 && !g_hooks.report && g_hooks.cpuLogPath.empty()) return;
  // First, so that the rest of this call counts to the next frame rather than to this one.
  long long cpuNs = ThreadCpuNanoseconds();
  Clock::time_point now = Clock::now();
  ++g_hooks.presented;
  // A frame counts as loaded when nothing was loading at it nor at the frame before, so the last
  // loading-screen frame (whose own pump finished the last load) does not count.
  bool loadedNow = PendingLoadCount() == 0;
  bool loadedFrame = loadedNow && g_hooks.previousLoaded;
  if (loadedFrame) {
    if (g_hooks.loaded++ == 0) g_hooks.firstLoaded = now;
    if (now - g_hooks.firstLoaded < std::chrono::seconds(60)) ++g_hooks.inFirstMinute;
  }
  g_hooks.previousLoaded = loadedNow;
  if (!g_hooks.cpuLogPath.empty()) {
    g_hooks.frames.push_back({Microseconds(now), cpuNs - g_hooks.previousCpuNs, loadedFrame});
    g_hooks.previousCpuNs = cpuNs;
  }
  if (g_hooks.exitAfter > 0 && g_hooks.loaded >= g_hooks.exitAfter && !g_hooks.quitSent) {
    // The next PumpWindowMessages reads it as a closed window.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    g_hooks.quitSent = true;
  }
}

}  // namespace sdlp
