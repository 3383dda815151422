// The AVX2 path of the row kernels, eight pixels a step. This file alone is built for AVX2 (see
// CMakeLists.txt); pixel_rows.cpp takes it only where the CPU has AVX2.
#include "pixel_rows_simd.h"

namespace sdlp {

#if defined(__AVX2__)
namespace {
constexpr PixelRowKernels kAvx2 = KernelsIn<Pixels8>("avx2");
}  // namespace
const PixelRowKernels* Avx2PixelRows() { return &kAvx2; }
#else
const PixelRowKernels* Avx2PixelRows() { return nullptr; }
#endif

}  // namespace sdlp
