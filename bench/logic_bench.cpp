// The game logic alone, over the recording platform with recording off: one title frame and one
// play frame (stage 6 board, pointer over the board) per iteration.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "frame_loop.h"
#include "game_state.h"
#include "recording_platform.h"
#include "startup.h"

namespace {

// Start-up in a scratch directory holding a data.bin, the title fade-in done.
void StartQuietly() {
  static bool inScratch = false;
  if (!inScratch) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zakurimo-bench";
    std::filesystem::create_directories(dir);
    if (chdir(dir.c_str()) != 0) std::perror("chdir");
    std::FILE* f = std::fopen("data.bin", "wb");
    if (f) std::fclose(f);
    inScratch = true;
  }
  rec::Reset();
  rec::SetRecording(false);
  g = GameState{};
  StartUpGame();
  for (int i = 0; i < 60; ++i) RunFrame();
}

void BM_TitleFrame(benchmark::State& state) {
  StartQuietly();
  rec::SetPointer(400, 270);
  for (auto _ : state) RunFrame();
}
BENCHMARK(BM_TitleFrame);

void BM_PlayFrame(benchmark::State& state) {
  StartQuietly();
  // Into stage 6 as the next-stage completion would, then past its fade and slide-in.
  g.stage = 5;
  g.scene = NextStage;
  g.fade = FadeFinished;
  for (int i = 0; i < 120; ++i) RunFrame();
  rec::SetPointer(300, 400);
  for (auto _ : state) RunFrame();
}
BENCHMARK(BM_PlayFrame);

}  // namespace

BENCHMARK_MAIN();
