// Row kernels of the software rasteriser: one row of 32-bit pixels at a time. Pictures are BGRA
// in memory (0xAARRGGBB as a little-endian uint32, straight alpha); the target is XRGB/ARGB and
// keeps its top byte. Every path (plain, SSE2, wider where the CPU has it) gives the same bytes.
#pragma once

#include <cstdint>

namespace sdlp {

// x / 255 rounded to nearest, exact for 0 <= x <= 65025 (the product of two bytes).
inline std::uint32_t Div255(std::uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Source over target at the source's own alpha: t = Div255(s * a + t * (255 - a)) per channel.
void OverRow(std::uint32_t* to, const std::uint32_t* from, int count);
// The same at the source's alpha scaled by `alpha` (0..255): a = Div255(sourceAlpha * alpha).
void OverRowFaded(std::uint32_t* to, const std::uint32_t* from, int count, int alpha);
// Additive: t = min(255, t + Div255(s * a)) per channel, a = Div255(sourceAlpha * alpha).
void AddRow(std::uint32_t* to, const std::uint32_t* from, int count, int alpha);
// Boxes: one colour (0x00RRGGBB) copied, blended over at `alpha`, or added at `alpha`.
void FillRow(std::uint32_t* to, int count, std::uint32_t colour);
void FillOverRow(std::uint32_t* to, int count, std::uint32_t colour, int alpha);
void FillAddRow(std::uint32_t* to, int count, std::uint32_t colour, int alpha);
// The same two over the pixels of `below` (a row apart from `to`), into `to`: a copy and a blend
// in one pass.
void FillOverRowFrom(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour, int alpha);
void FillAddRowFrom(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour, int alpha);

// Which path the kernels took on this CPU ("plain", "sse2", "avx2"), for tests and benchmarks.
const char* PixelRowPath();
// Tests: forces the plain path (true) or the CPU's best (false), so the paths can be compared.
void ForcePlainPixelRows(bool plain);
// Tests and benchmarks: takes the named path if this build and CPU have it (else returns false and
// changes nothing); nullptr goes back to the CPU's best.
bool UsePixelRowPath(const char* name);

}  // namespace sdlp
