// Frame pacing without vsync: 600 presents of the real SDL platform must take 10 s within 1 %,
// with no drift. Runs on SDL's dummy video driver unless SDL_VIDEODRIVER names another.
#include "platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// The optional first argument sets the number of presents. Exits with 0 when the total time is
// within 1 % of the expected time, 1 when it is not, and 2 when the platform fails to start.
int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  int frames = argc > 1 ? std::atoi(argv[1]) : 600;
  // atoi gives 0 for text that is not a number; falling back to 600 also keeps the division by
  // expected from dividing by zero.
  if (frames <= 0) frames = 600;
  ConfigureDisplay(800, 600, 32, 60);
  if (StartupPlatform() != 0) {
    std::fprintf(stderr, "pacing_bench: the platform did not start\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now(), last = start;
  double shortest = 1e9, longest = 0;
  for (int i = 0; i < frames; ++i) {
    PumpWindowMessages();
    WipeBackBuffer();
    FillBox(0, 0, 400, 300, PackRgb(255, 255, 255));
    PresentFrame();
    Clock::time_point now = Clock::now();
    double interval = std::chrono::duration<double, std::milli>(now - last).count();
    shortest = std::min(shortest, interval);
    longest = std::max(longest, interval);
    last = now;
  }
  // last holds the time of the final present, so the shutdown below is not counted.
  double seconds = std::chrono::duration<double>(last - start).count();
  double expected = frames / 60.0;
  // Signed, so a slow run is positive: 600 frames in 10.05 s give +0.5 %.
  double error = (seconds - expected) / expected * 100.0;
  ShutdownPlatform();
  std::printf("%d presents: %.4f s (expected %.4f s, %+.3f %%), intervals %.2f..%.2f ms\n", frames, seconds,
              expected, error, shortest, longest);
  return std::fabs(error) <= 1.0 ? 0 : 1;
}
