// The SSE2 path of the row kernels, four pixels a step: every x86-64 CPU has it.
#include "pixel_rows_simd.h"

namespace sdlp {

#if defined(__SSE2__)
namespace {
constexpr PixelRowKernels kSse2 = KernelsIn<Pixels4>("sse2");
}  // namespace
const PixelRowKernels* Sse2PixelRows() { return &kSse2; }
#else
const PixelRowKernels* Sse2PixelRows() { return nullptr; }
#endif

}  // namespace sdlp
