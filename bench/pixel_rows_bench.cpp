// The row kernels on each path this CPU has (plain, sse2, avx2), on a row as wide as the window
// (800 pixels) and a sprite's row (32); items_per_second counts pixels, so G/s is pixels per ns.
//
//   pixel_rows_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixel_rows.h"

namespace {

using Row = std::vector<std::uint32_t>;

// A row through a jewel: clear corners, a partly clear rim of two pixels, solid inside; repeated
// along wider rows.
Row SpriteRow(int count) {
  Row row(static_cast<std::size_t>(count));
  for (int x = 0; x < count; ++x) {
    int edge = x % 32 < 16 ? x % 32 : 31 - x % 32;  // 0 at either side of the sprite
    std::uint32_t alpha = edge < 4 ? 0 : edge == 4 ? 96 : edge == 5 ? 200 : 255;
    row[x] = alpha << 24 | static_cast<std::uint32_t>(x * 2654435761u) >> 8;
  }
  return row;
}

// Every pixel partly clear: the blend itself, with no block to skip or copy.
Row SoftRow(int count) {
  Row row = SpriteRow(count);
  for (int x = 0; x < count; ++x) row[x] = (row[x] & 0xFFFFFFu) | static_cast<std::uint32_t>(1 + x * 37 % 253) << 24;
  return row;
}

struct Case {
  const char* name;
  Row (*source)(int count);
  void (*run)(std::uint32_t* to, const std::uint32_t* from, int count);
};

const Case kCases[] = {
    {"OverRow/sprite", SpriteRow, [](std::uint32_t* to, const std::uint32_t* from, int n) { sdlp::OverRow(to, from, n); }},
    {"OverRow/soft", SoftRow, [](std::uint32_t* to, const std::uint32_t* from, int n) { sdlp::OverRow(to, from, n); }},
    {"OverRowFaded/sprite", SpriteRow,
     [](std::uint32_t* to, const std::uint32_t* from, int n) { sdlp::OverRowFaded(to, from, n, 160); }},
    {"AddRow/sprite", SpriteRow, [](std::uint32_t* to, const std::uint32_t* from, int n) { sdlp::AddRow(to, from, n, 100); }},
    {"FillRow", SpriteRow, [](std::uint32_t* to, const std::uint32_t*, int n) { sdlp::FillRow(to, n, 0x203040); }},
    {"FillOverRow", SpriteRow, [](std::uint32_t* to, const std::uint32_t*, int n) { sdlp::FillOverRow(to, n, 0x203040, 128); }},
    {"FillAddRow", SpriteRow, [](std::uint32_t* to, const std::uint32_t*, int n) { sdlp::FillAddRow(to, n, 0x203040, 100); }},
    {"FillOverRowFrom", SoftRow,
     [](std::uint32_t* to, const std::uint32_t* below, int n) { sdlp::FillOverRowFrom(to, below, n, 0x000000, 128); }},
};

void RunCase(benchmark::State& state, const Case& c, const char* path, int count) {
  sdlp::UsePixelRowPath(path);
  Row source = c.source(count), target(static_cast<std::size_t>(count), 0xFF336699u);
  for (auto _ : state) {
    c.run(target.data(), source.data(), count);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
  sdlp::UsePixelRowPath(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Each kernel and width on every path side by side.
  for (const Case& c : kCases) {
    for (int count : {800, 32}) {
      for (const char* path : {"plain", "sse2", "avx2"}) {
        if (!sdlp::UsePixelRowPath(path)) continue;
        benchmark::RegisterBenchmark((std::string(c.name) + "/" + std::to_string(count) + "/" + path).c_str(),
                                     [&c, path, count](benchmark::State& state) { RunCase(state, c, path, count); });
      }
    }
  }
  sdlp::UsePixelRowPath(nullptr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
