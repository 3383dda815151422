// What this machine charges a 60 Hz program before it does any work: the CPU of one wake-up (an
// absolute clock_nanosleep, as the platform paces its frames) and of writing, or copying, one
// 800 x 600 picture after a frame's sleep, when the caches have gone cold. The benchmark script
// prints them beside the figures they bound; no game code is involved.
//
//   machine_floor        prints: wake_us=W write_ms=M copy_ms=C (medians)
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr long kFrameNs = 16'666'667;

double ThreadCpuUs() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Sleeps until the next frame's turn on an absolute schedule.
void NextTurn(timespec* turn) {
  turn->tv_nsec += kFrameNs;
  if (turn->tv_nsec >= 1'000'000'000) {
    turn->tv_nsec -= 1'000'000'000;
    ++turn->tv_sec;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, turn, nullptr);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const std::size_t pixels = 800 * 600;
  std::vector<std::uint32_t> picture(pixels, 1), source(pixels, 2);
  timespec turn;
  clock_gettime(CLOCK_MONOTONIC, &turn);

  // A wake-up: the CPU from one frame's turn to the next with nothing done in between.
  std::vector<double> wakes;
  double before = ThreadCpuUs();
  for (int frame = 0; frame < 181; ++frame) {
    NextTurn(&turn);
    double now = ThreadCpuUs();
    if (frame > 0) wakes.push_back(now - before);
    before = now;
  }

  // Each frame writes the whole picture (a fade frame's least), or copies a kept one into it.
  std::vector<double> writes, copies;
  std::uint32_t sum = 0;
  for (int frame = 0; frame < 120; ++frame) {
    NextTurn(&turn);
    double start = ThreadCpuUs();
    if (frame % 2 == 0) std::fill(picture.begin(), picture.end(), static_cast<std::uint32_t>(frame));
    else std::memcpy(picture.data(), source.data(), pixels * sizeof(std::uint32_t));
    sum += picture[static_cast<std::size_t>(frame) * 997 % pixels];
    (frame % 2 == 0 ? writes : copies).push_back((ThreadCpuUs() - start) / 1000.0);
  }
  std::printf("wake_us=%.1f write_ms=%.3f copy_ms=%.3f\n", Median(wakes), Median(writes), Median(copies));
  return sum == 0xFFFFFFFFu ? 1 : 0;  // keeps the writes
}
