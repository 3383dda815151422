// The frame CPU log of the test hooks (ZAKURIMO_FRAME_CPU_LOG), which the benchmarks read: written
// at exit with one line per frame, each counting the main thread's CPU of that frame alone, never
// the pacing sleep.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"
#include "platform_test_support.h"

namespace {

constexpr int kFrames = 12;
constexpr long long kBusyNs = 3'000'000;  // each frame's own work

long long ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// In a child process, since the log is written at exit: kFrames paced frames of kBusyNs of work.
void RunFramesAndExit(const std::string& log) {
  setenv("ZAKURIMO_FRAME_CPU_LOG", log.c_str(), 1);
  ConfigureDisplay(800, 600, 32, 60);
  if (StartupPlatform() != 0) _exit(3);
  for (int i = 0; i < kFrames; ++i) {
    PumpWindowMessages();
    long long until = ThreadCpuNs() + kBusyNs;
    while (ThreadCpuNs() < until) {
    }
    PresentFrame();
  }
  ShutdownPlatform();
  std::exit(0);
}

struct Line {
  long long presentUs, cpuNs;
  int loaded;
};

TEST(FrameLog, OneLinePerFrameWithItsOwnCpuAndNoSleep) {
  std::string log = zktest::EnterScratchFolder() + "/frames.txt";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) RunFramesAndExit(log);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  std::ifstream in(log);
  std::vector<Line> lines;
  for (std::string text; std::getline(in, text);) {
    Line line{};
    std::istringstream fields(text);
    ASSERT_TRUE(fields >> line.presentUs >> line.cpuNs >> line.loaded) << text;
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFrames));
  // Paced at 60 Hz: the frames lie about 16.7 ms apart on average (one held up on a busy machine
  // is followed by one sooner, catching up with the schedule) ...
  EXPECT_GT(lines.back().presentUs - lines.front().presentUs, (kFrames - 1) * 12'000LL);
  std::vector<long long> cpu;
  for (int i = 1; i < kFrames; ++i) {
    SCOPED_TRACE(i);
    // ... but each counts its own work (and the pump and present) ...
    EXPECT_GE(lines[i].cpuNs, kBusyNs);
    cpu.push_back(lines[i].cpuNs);
    // Nothing is loading here: every frame after the first counts as loaded.
    EXPECT_EQ(lines[i].loaded, 1);
  }
  // ... and not the wait for the deadline, which would add some 13 ms to every frame. Judged by
  // the median: one frame preempted on a busy machine, under the sanitizers, may take longer.
  std::nth_element(cpu.begin(), cpu.begin() + cpu.size() / 2, cpu.end());
  EXPECT_LT(cpu[cpu.size() / 2], 2 * kBusyNs + 2'000'000);
  EXPECT_EQ(lines[0].loaded, 0);
}

}  // namespace
