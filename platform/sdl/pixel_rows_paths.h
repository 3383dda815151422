// The kernel tables behind pixel_rows.h, one per path; pixel_rows.cpp chooses among them.
#pragma once

#include <cstdint>

namespace sdlp {

struct PixelRowKernels {
  const char* name;
  void (*overRow)(std::uint32_t* to, const std::uint32_t* from, int count);
  void (*overRowFaded)(std::uint32_t* to, const std::uint32_t* from, int count, int alpha);
  void (*addRow)(std::uint32_t* to, const std::uint32_t* from, int count, int alpha);
  void (*fillRow)(std::uint32_t* to, int count, std::uint32_t colour);
  // The boxes read the pixels below from `below`: `to` itself, or a row apart from it.
  void (*fillOverRow)(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour, int alpha);
  void (*fillAddRow)(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour, int alpha);
};

// Null where this build has no such path (not x86, or the file not built for the instruction set).
const PixelRowKernels* Sse2PixelRows();
// The same; the caller checks that the CPU has AVX2 before taking it.
const PixelRowKernels* Avx2PixelRows();

}  // namespace sdlp
