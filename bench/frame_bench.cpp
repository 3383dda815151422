// CPU per frame of the whole game on the real SDL platform and its software renderer, paced as the
// game runs: the title and a stage 6 board at rest (frames that change nothing), the frames of a
// click's fall (a group removed every 20 frames: small changes) and the title during a fade
// (every frame changes the whole picture). Reports the main thread's CPU time ("CPU") and, in the
// _process variants, that of every thread (music mixing and the loader included). Uses the display
// in DISPLAY (run it under Xvfb), else SDL's dummy driver.
//
//   frame_bench [--data PATH/data.bin] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board.h"
#include "frame_loop.h"
#include "game_state.h"
#include "startup.h"

namespace {

namespace fs = std::filesystem;

void TitleAtRest() {
  // Back to the title as the play-to-title completion would, then past its fade-in.
  if (g.scene != Title) {
    g.scene = PlayToTitle;
    g.fade = FadeFinished;
  }
  for (int i = 0; i < 70; ++i) RunFrame();
}

void PlayAtRest() {
  // Into stage 6 as the next-stage completion would, then past its fade and slide-in.
  g.stage = 5;
  g.scene = NextStage;
  g.fade = FadeFinished;
  for (int i = 0; i < 120; ++i) RunFrame();
}

// What a click on a group does (the play rules' board zone): the group goes, its points pop up and
// are added to the score, the jewels above fall and the columns right of an emptied one close up.
// Groups are taken from the right, so that a fall changes a small part of the picture, as most
// clicks do. A new board once none is left.
void RemoveAGroup() {
  for (int c = 23; c >= 1; --c)
    for (int r = 1; r <= 14; ++r) {
      int kind = g.cells[CellIndex(r, c)];
      if (kind < 1 || kind > 5 || (g.cells[CellIndex(r + 1, c)] != kind && g.cells[CellIndex(r, c + 1)] != kind))
        continue;
      g.removedCount = 0;
      FloodRemove(r, c, kind);
      g.points = 40 * g.removedCount;
      g.score += g.points;  // and the score counts up to it, a new number every frame
      g.popupX = 32 * c + 16;
      g.popupY = 32 * r + 48;
      g.popupAlpha = 255;
      ApplyGravity();
      CloseEmptyColumns();
      return;
    }
  GenerateStage(g.stage);
}

void BM_TitleFrame(benchmark::State& state) {
  TitleAtRest();
  for (auto _ : state) RunFrame();
}

void BM_PlayFrame(benchmark::State& state) {
  PlayAtRest();
  for (auto _ : state) RunFrame();
}

void BM_ClickFallFrame(benchmark::State& state) {
  PlayAtRest();
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 20 == 0) RemoveAGroup();
    RunFrame();
  }
}

void BM_TitleFadeFrame(benchmark::State& state) {
  TitleAtRest();
  for (auto _ : state) {
    if (g.fade != FadeIn) {
      g.fade = FadeIn;
      g.fadeAlpha = 255;
    }
    RunFrame();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string data;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) data = argv[++i];
    else rest.push_back(argv[i]);
  }
  if (data.empty()) data = (fs::path(argv[0]).parent_path() / ".." / "data.bin").string();
  if (!fs::exists(data)) {
    std::fprintf(stderr, "frame_bench: no data.bin at %s (give --data)\n", data.c_str());
    return 2;
  }
  // The game reads data.bin and writes save.dat in its working directory: a scratch one.
  fs::path dir = fs::temp_directory_path() / ("zakurimo-frame-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::absolute(data), dir / "data.bin", fs::copy_options::overwrite_existing);
  fs::current_path(dir);

  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);

  if (StartUpGame() != 0) {
    std::fprintf(stderr, "frame_bench: the game did not start\n");
    return 2;
  }
  // 600 frames each: 10 s at 60 frames a second, since every frame is paced.
  benchmark::RegisterBenchmark("BM_TitleFrame", BM_TitleFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_PlayFrame", BM_PlayFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_ClickFallFrame", BM_ClickFallFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_TitleFadeFrame", BM_TitleFadeFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_TitleFrame_process", BM_TitleFrame)
      ->Iterations(600)
      ->MeasureProcessCPUTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_PlayFrame_process", BM_PlayFrame)
      ->Iterations(600)
      ->MeasureProcessCPUTime()
      ->Unit(benchmark::kMicrosecond);

  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ShutDownGame();
  std::error_code ignored;
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir, ignored);
  return 0;
}
