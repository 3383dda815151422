// The row kernels of pixel_rows.h: the plain path (one pixel at a time, the reference every other
// path must match byte for byte) and the choice of path, made once on first use.
#include "pixel_rows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "pixel_rows_paths.h"

namespace sdlp {
namespace {

inline std::uint32_t Channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

// The loop stops before bit 24, so the source's top byte never reaches the result. The two weights
// add up to 255, which keeps each sum within 65025, the range where Div255 is exact. Source 200
// over target 100 at alpha 128: 25600 + 12700 = 38300, giving 150.
inline std::uint32_t Mix(std::uint32_t source, std::uint32_t target, std::uint32_t alpha) {
  std::uint32_t result = target & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    result |= Div255(Channel(source, shift) * alpha + Channel(target, shift) * (255 - alpha)) << shift;
  return result;
}

// The clamp has to come before the shift: target 200 plus source 200 at alpha 128 is 200 + 100 =
// 300, and its ninth bit would otherwise spill into the next channel.
inline std::uint32_t Add(std::uint32_t source, std::uint32_t target, std::uint32_t alpha) {
  std::uint32_t result = target & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    result |= std::min<std::uint32_t>(255, Channel(target, shift) + Div255(Channel(source, shift) * alpha)) << shift;
  return result;
}

void PlainOverRow(std::uint32_t* to, const std::uint32_t* from, int count) {
  for (int i = 0; i < count; ++i) to[i] = Mix(from[i], to[i], from[i] >> 24);
}

void PlainOverRowFaded(std::uint32_t* to, const std::uint32_t* from, int count, int alpha) {
  // Two alphas multiply and are scaled back to a byte: 128 faded by 128 is 16384, giving 64. An
  // alpha outside 0..255 would break the range that Div255 and Mix rely on.
  for (int i = 0; i < count; ++i) to[i] = Mix(from[i], to[i], Div255((from[i] >> 24) * static_cast<std::uint32_t>(alpha)));
}

void PlainAddRow(std::uint32_t* to, const std::uint32_t* from, int count, int alpha) {
  for (int i = 0; i < count; ++i) to[i] = Add(from[i], to[i], Div255((from[i] >> 24) * static_cast<std::uint32_t>(alpha)));
}

void PlainFillRow(std::uint32_t* to, int count, std::uint32_t colour) {
  for (int i = 0; i < count; ++i) to[i] = (to[i] & 0xFF000000u) | (colour & 0xFFFFFFu);
}

// Each pixel is read from below before its place in the target is written, so both may be the same
// row. The top byte kept is that of below, not the one the target held.
void PlainFillOverRow(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour, int alpha) {
  for (int i = 0; i < count; ++i) to[i] = Mix(colour, below[i], static_cast<std::uint32_t>(alpha));
}

void PlainFillAddRow(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour, int alpha) {
  for (int i = 0; i < count; ++i) to[i] = Add(colour, below[i], static_cast<std::uint32_t>(alpha));
}

// Filled by position, in the field order of PixelRowKernels. Several neighbours share a signature,
// so swapping them would still compile.
constexpr PixelRowKernels kPlain = {"plain",      PlainOverRow,     PlainOverRowFaded, PlainAddRow,
                                    PlainFillRow, PlainFillOverRow, PlainFillAddRow};

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // may run before the constructors that would otherwise do this
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// The paths this build and this CPU can take, narrowest first; null where one is missing.
std::array<const PixelRowKernels*, 3> Paths() {
  // The CPU check comes first, so the AVX2 table is offered only where its code can run.
  return {&kPlain, Sse2PixelRows(), CpuHasAvx2() ? Avx2PixelRows() : nullptr};
}

// The last path present wins, so the order of Paths matters: plain, sse2, null gives sse2.
// Starting from the plain table keeps the result from being null.
const PixelRowKernels* Widest() {
  const PixelRowKernels* widest = &kPlain;
  for (const PixelRowKernels* path : Paths())
    if (path) widest = path;
  return widest;
}

// Chosen on first use; the tables are constants, so any thread may read whichever it sees.
std::atomic<const PixelRowKernels*> chosen{nullptr};

const PixelRowKernels& Kernels() {
  const PixelRowKernels* kernels = chosen.load(std::memory_order_relaxed);
  // Threads that meet here together each work out the same table, so no lock is needed.
  if (!kernels) {
    kernels = Widest();
    chosen.store(kernels, std::memory_order_relaxed);
  }
  return *kernels;
}

}  // namespace

void OverRow(std::uint32_t* to, const std::uint32_t* from, int count) { Kernels().overRow(to, from, count); }

void OverRowFaded(std::uint32_t* to, const std::uint32_t* from, int count, int alpha) {
  Kernels().overRowFaded(to, from, count, alpha);
}

void AddRow(std::uint32_t* to, const std::uint32_t* from, int count, int alpha) {
  Kernels().addRow(to, from, count, alpha);
}

void FillRow(std::uint32_t* to, int count, std::uint32_t colour) { Kernels().fillRow(to, count, colour); }

void FillOverRow(std::uint32_t* to, int count, std::uint32_t colour, int alpha) {
  Kernels().fillOverRow(to, to, count, colour, alpha);
}

void FillAddRow(std::uint32_t* to, int count, std::uint32_t colour, int alpha) {
  Kernels().fillAddRow(to, to, count, colour, alpha);
}

// The rows must be identical or fully apart: the wide paths load up to eight pixels before
// storing, so a partial overlap could give different bytes from path to path.
void FillOverRowFrom(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour, int alpha) {
  Kernels().fillOverRow(to, below, count, colour, alpha);
}

void FillAddRowFrom(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour, int alpha) {
  Kernels().fillAddRow(to, below, count, colour, alpha);
}

const char* PixelRowPath() { return Kernels().name; }

void ForcePlainPixelRows(bool plain) { UsePixelRowPath(plain ? "plain" : nullptr); }

// The choice holds for the whole process until the next call.
bool UsePixelRowPath(const char* name) {
  if (!name) {
    chosen.store(Widest(), std::memory_order_relaxed);
    return true;
  }
  for (const PixelRowKernels* path : Paths()) {
    // The null test must precede strcmp, as a missing path has no name to read.
    if (path && std::strcmp(path->name, name) == 0) {
      chosen.store(path, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

}  // namespace sdlp
