// The row kernels written once over SIMD registers: 128 bits, and 256 where the including file is
// built for AVX2. Included only by the path files, each built for its own instruction set.
#pragma once

#include <cstdint>

#include "pixel_rows_paths.h"

#if defined(__SSE2__)

#include <emmintrin.h>
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace sdlp {
// Internal linkage on purpose: the SSE2 and AVX2 files each keep their own copy of everything
// here, built for their own instruction set, so the linker can never give one path the other's
// code. For the same reason this uses nothing of the standard library.
namespace {

// A register holds pixels as bytes, or as 16-bit lanes where the products of the blends fit
// (see Even and Odd). Its operations come as one overload per register width.
inline __m128i Add16(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
inline __m128i Mul16(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }
inline __m128i MulHigh16(__m128i a, __m128i b) { return _mm_mulhi_epu16(a, b); }
template <int N> __m128i Right16(__m128i v) { return _mm_srli_epi16(v, N); }
template <int N> __m128i Left32(__m128i v) { return _mm_slli_epi32(v, N); }
template <int N> __m128i Right32(__m128i v) { return _mm_srli_epi32(v, N); }
inline __m128i AddSat8(__m128i a, __m128i b) { return _mm_adds_epu8(a, b); }
inline __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
inline __m128i AndNot(__m128i a, __m128i b) { return _mm_andnot_si128(a, b); }
inline __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
inline __m128i Xor(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
// Whether v has none, or all, of the bits of mask: one instruction from SSE4.1 on.
#if defined(__SSE4_1__)
inline bool NoneOf(__m128i v, __m128i mask) { return _mm_testz_si128(v, mask); }
inline bool AllOf(__m128i v, __m128i mask) { return _mm_testc_si128(v, mask); }
#else
inline bool NoneOf(__m128i v, __m128i mask) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), _mm_setzero_si128())) == 0xFFFF;
}
inline bool AllOf(__m128i v, __m128i mask) { return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), mask)) == 0xFFFF; }
#endif
// Every 64 bits of the register set to `lanes`.
template <class R> R Splat(std::uint64_t lanes);
template <> inline __m128i Splat<__m128i>(std::uint64_t lanes) { return _mm_set1_epi64x(static_cast<long long>(lanes)); }

#if defined(__AVX2__)
inline __m256i Add16(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
inline __m256i Mul16(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
inline __m256i MulHigh16(__m256i a, __m256i b) { return _mm256_mulhi_epu16(a, b); }
template <int N> __m256i Right16(__m256i v) { return _mm256_srli_epi16(v, N); }
template <int N> __m256i Left32(__m256i v) { return _mm256_slli_epi32(v, N); }
template <int N> __m256i Right32(__m256i v) { return _mm256_srli_epi32(v, N); }
inline __m256i AddSat8(__m256i a, __m256i b) { return _mm256_adds_epu8(a, b); }
inline __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
inline __m256i AndNot(__m256i a, __m256i b) { return _mm256_andnot_si256(a, b); }
inline __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
inline __m256i Xor(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
inline bool NoneOf(__m256i v, __m256i mask) { return _mm256_testz_si256(v, mask); }
inline bool AllOf(__m256i v, __m256i mask) { return _mm256_testc_si256(v, mask); }
template <> inline __m256i Splat<__m256i>(std::uint64_t lanes) {
  return _mm256_set1_epi64x(static_cast<long long>(lanes));
}
#endif

// Blocks of pixels one step works on: a whole register, then the last pixels of a row, read and
// written exactly (never past the row's end). Alphas() holds the top byte of each of its pixels.
struct Pixels4 {
  using Reg = __m128i;
  static constexpr int kCount = 4;
  static Reg Alphas() { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }
  static Reg Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(std::uint32_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};
struct Pixels2 {
  using Reg = __m128i;
  static constexpr int kCount = 2;
  static Reg Alphas() { return _mm_set_epi32(0, 0, static_cast<int>(0xFF000000u), static_cast<int>(0xFF000000u)); }
  static Reg Load(const std::uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
  static void Store(std::uint32_t* p, Reg v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
};
struct Pixels1 {
  using Reg = __m128i;
  static constexpr int kCount = 1;
  static Reg Alphas() { return _mm_set_epi32(0, 0, 0, static_cast<int>(0xFF000000u)); }
  static Reg Load(const std::uint32_t* p) { return _mm_cvtsi32_si128(static_cast<int>(*p)); }
  static void Store(std::uint32_t* p, Reg v) { *p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)); }
};
#if defined(__AVX2__)
struct Pixels8 {
  using Reg = __m256i;
  static constexpr int kCount = 8;
  static Reg Alphas() { return _mm256_set1_epi32(static_cast<int>(0xFF000000u)); }
  static Reg Load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(std::uint32_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
};
#endif

// Calls step(block, i) along a row of count pixels: blocks of Wide, then of 4, 2 and 1.
template <class Wide, class Step>
inline void EachBlock(int count, Step step) {
  int i = 0;
  for (; i + Wide::kCount <= count; i += Wide::kCount) step(Wide{}, i);
  if constexpr (Wide::kCount > 4) {
    if (count - i >= 4) {
      step(Pixels4{}, i);
      i += 4;
    }
  }
  if (count - i >= 2) {
    step(Pixels2{}, i);
    i += 2;
  }
  if (count - i >= 1) step(Pixels1{}, i);
}

constexpr std::uint64_t kTopBytes = 0xFF000000FF000000u;
constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFu;
constexpr std::uint64_t kOddBytes = 0xFF00FF00FF00FF00u;
constexpr std::uint64_t Lanes(int value) { return static_cast<std::uint64_t>(value) * 0x0001000100010001u; }
constexpr std::uint64_t Pixels(std::uint32_t pixel) { return pixel * 0x0000000100000001u; }

// Whether every pixel of the block is clear (alpha 0), or solid (alpha 255).
template <class B> bool AllClear(typename B::Reg pixels) { return NoneOf(pixels, B::Alphas()); }
template <class B> bool AllSolid(typename B::Reg pixels) { return AllOf(pixels, B::Alphas()); }

// The target's top byte with the source's colour: what a solid pixel leaves.
template <class R> R KeepTop(R target, R source) {
  return Or(And(target, Splat<R>(kTopBytes)), AndNot(Splat<R>(kTopBytes), source));
}

// Pixels as 16-bit lanes, without moving them across the register: the even bytes (blue, red)
// and the odd ones (green, top), each in the low byte of its lane.
template <class R> R Even(R pixels) { return And(pixels, Splat<R>(kEvenBytes)); }
template <class R> R Odd(R pixels) { return Right16<8>(pixels); }

// Div255 of each lane, as pixel_rows.h does it: (v + (v >> 8)) >> 8 with v = x + 128 < 65536,
// which is exactly (v * 257) >> 16. The odd lanes' results go straight back to the odd bytes:
// (v + (v >> 8)) & 0xFF00. Mixing both forms spreads the work over more of the CPU's units.
template <class R> R Div255Lanes(R x) { return MulHigh16(Add16(x, Splat<R>(Lanes(128))), Splat<R>(Lanes(257))); }
template <class R> R Div255ToOdd(R x) {
  R v = Add16(x, Splat<R>(Lanes(128)));
  return And(Add16(v, Right16<8>(v)), Splat<R>(kOddBytes));
}

// A blend's alpha for each pixel: a in the low lane of its 32 bits, 0 in the high one. Spread by
// Weights over the lanes, it leaves the top lane weight 0, so the target's top byte comes through
// every blend unchanged.
template <class R> R OwnAlpha(R source) { return Right32<24>(source); }
template <class R> R FadedAlpha(R source, R fade) { return Div255Lanes(Mul16(OwnAlpha(source), fade)); }
template <class R> struct Weights {
  explicit Weights(R alpha) : even(Or(alpha, Left32<16>(alpha))), odd(alpha) {}
  R even, odd;
};

// The blends below are the inner loops' whole work: left to itself, the compiler calls them once a
// block instead of inlining them.
#define ZK_BLEND inline __attribute__((always_inline))

// Source over target, each channel Div255(s * a + t * (255 - a)).
template <class R> ZK_BLEND R MixSum(R source, R target, R weight) {
  return Add16(Mul16(source, weight), Mul16(target, Xor(weight, Splat<R>(Lanes(255)))));
}
template <class R> ZK_BLEND R Mix(R source, R target, R alpha) {
  Weights<R> w(alpha);
  return Or(Div255Lanes(MixSum(Even(source), Even(target), w.even)),
            Div255ToOdd(MixSum(Odd(source), Odd(target), w.odd)));
}

// Target plus source, each channel min(255, t + Div255(s * a)).
template <class R> ZK_BLEND R AddOnto(R source, R target, R alpha) {
  Weights<R> w(alpha);
  return AddSat8(target, Or(Div255Lanes(Mul16(Even(source), w.even)), Div255ToOdd(Mul16(Odd(source), w.odd))));
}

template <class Wide> void OverRowIn(std::uint32_t* to, const std::uint32_t* from, int count) {
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    R source = B::Load(from + i);
    if (AllClear<B>(source)) return;  // the target stays as it is
    R target = B::Load(to + i);
    B::Store(to + i, AllSolid<B>(source) ? KeepTop(target, source)
                                               : Mix(source, target, OwnAlpha(source)));
  });
}

template <class Wide> void OverRowFadedIn(std::uint32_t* to, const std::uint32_t* from, int count, int alpha) {
  if (alpha == 0) return;
  if (alpha == 255) {  // Div255(a * 255) is a
    OverRowIn<Wide>(to, from, count);
    return;
  }
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    R source = B::Load(from + i);
    if (AllClear<B>(source)) return;
    B::Store(to + i, Mix(source, B::Load(to + i), FadedAlpha(source, Splat<R>(Lanes(alpha)))));
  });
}

template <class Wide> void AddRowIn(std::uint32_t* to, const std::uint32_t* from, int count, int alpha) {
  if (alpha == 0) return;
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    R source = B::Load(from + i);
    if (AllClear<B>(source)) return;
    B::Store(to + i, AddOnto(source, B::Load(to + i), FadedAlpha(source, Splat<R>(Lanes(alpha)))));
  });
}

// A box's colour, keeping the top byte of the pixels below (`below` is `to` itself or a row apart).
template <class Wide> void FillFromIn(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour) {
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    B::Store(to + i, KeepTop(B::Load(below + i), Splat<R>(Pixels(colour))));
  });
}

template <class Wide> void FillRowIn(std::uint32_t* to, int count, std::uint32_t colour) {
  FillFromIn<Wide>(to, to, count, colour);
}

// The pixels below as they are: a box at alpha 0.
template <class Wide> void CopyFromIn(std::uint32_t* to, const std::uint32_t* below, int count) {
  if (to == below) return;
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    B::Store(to + i, B::Load(below + i));
  });
}

// The boxes blend a register of the colour at one alpha (weight 0 on the top lane, so the colour's
// own top byte never shows) over the pixels below, into `to`.
template <class Wide>
void FillOverRowIn(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour, int alpha) {
  if (alpha == 0) {
    CopyFromIn<Wide>(to, below, count);
    return;
  }
  if (alpha == 255) {
    FillFromIn<Wide>(to, below, count, colour);
    return;
  }
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    B::Store(to + i, Mix(Splat<R>(Pixels(colour)), B::Load(below + i), Splat<R>(Pixels(static_cast<std::uint32_t>(alpha)))));
  });
}

template <class Wide>
void FillAddRowIn(std::uint32_t* to, const std::uint32_t* below, int count, std::uint32_t colour, int alpha) {
  if (alpha == 0) {
    CopyFromIn<Wide>(to, below, count);
    return;
  }
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    B::Store(to + i, AddOnto(Splat<R>(Pixels(colour)), B::Load(below + i), Splat<R>(Pixels(static_cast<std::uint32_t>(alpha)))));
  });
}

template <class Wide> constexpr PixelRowKernels KernelsIn(const char* name) {
  return {name,           OverRowIn<Wide>,     OverRowFadedIn<Wide>, AddRowIn<Wide>,
          FillRowIn<Wide>, FillOverRowIn<Wide>, FillAddRowIn<Wide>};
}

#undef ZK_BLEND

}  // namespace
}  // namespace sdlp

#endif  // __SSE2__
