// The row kernels written once over SIMD registers: 128 bits, and 256 where the including file is
// built for AVX2. Included only by the path files, each built for its own instruction set.
#pragma once

#include <cstdint>

#include "pixel_rows_paths.h"

#if defined(__SSE2__)

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace sdlp {
// Internal linkage on purpose: the SSE2 and AVX2 files each keep their own copy of everything
// here, built for their own instruction set, so the linker can never give one path the other's
// code. For the same reason this uses nothing of the standard library.
namespace {

// A register holds pixels as bytes, or half as many pixels as 16-bit lanes (a pixel's four lanes
// in channel order blue, green, red, top), where the products of the blends fit. Its operations
// come as one overload per register width.
inline __m128i Lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline __m128i Pack8(__m128i lo, __m128i hi) { return _mm_packus_epi16(lo, hi); }
inline __m128i Add16(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
inline __m128i Mul16(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }
inline __m128i MulHigh16(__m128i a, __m128i b) { return _mm_mulhi_epu16(a, b); }
inline __m128i TopLanes(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
inline __m128i AddSat8(__m128i a, __m128i b) { return _mm_adds_epu8(a, b); }
inline __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
inline __m128i AndNot(__m128i a, __m128i b) { return _mm_andnot_si128(a, b); }
inline __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
inline __m128i Xor(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
inline unsigned EqualBytes(__m128i a, __m128i b) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
}
// Every 64 bits of the register set to `lanes`.
template <class R> R Splat(std::uint64_t lanes);
template <> inline __m128i Splat<__m128i>(std::uint64_t lanes) { return _mm_set1_epi64x(static_cast<long long>(lanes)); }

#if defined(__AVX2__)
inline __m256i Lo16(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
inline __m256i Hi16(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
inline __m256i Pack8(__m256i lo, __m256i hi) { return _mm256_packus_epi16(lo, hi); }
inline __m256i Add16(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
inline __m256i Mul16(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
inline __m256i MulHigh16(__m256i a, __m256i b) { return _mm256_mulhi_epu16(a, b); }
inline __m256i TopLanes(__m256i v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
inline __m256i AddSat8(__m256i a, __m256i b) { return _mm256_adds_epu8(a, b); }
inline __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
inline __m256i AndNot(__m256i a, __m256i b) { return _mm256_andnot_si256(a, b); }
inline __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
inline __m256i Xor(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
inline unsigned EqualBytes(__m256i a, __m256i b) {
  return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
}
template <> inline __m256i Splat<__m256i>(std::uint64_t lanes) {
  return _mm256_set1_epi64x(static_cast<long long>(lanes));
}
#endif

// Blocks of pixels one step works on: a whole register, then the last pixels of a row, read and
// written exactly (never past the row's end). kAlphas marks each pixel's top byte in EqualBytes.
struct Pixels4 {
  using Reg = __m128i;
  static constexpr int kCount = 4;
  static constexpr unsigned kAlphas = 0x8888u;
  static Reg Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(std::uint32_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};
struct Pixels2 {
  using Reg = __m128i;
  static constexpr int kCount = 2;
  static constexpr unsigned kAlphas = 0x88u;
  static Reg Load(const std::uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
  static void Store(std::uint32_t* p, Reg v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
};
struct Pixels1 {
  using Reg = __m128i;
  static constexpr int kCount = 1;
  static constexpr unsigned kAlphas = 0x8u;
  static Reg Load(const std::uint32_t* p) { return _mm_cvtsi32_si128(static_cast<int>(*p)); }
  static void Store(std::uint32_t* p, Reg v) { *p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)); }
};
#if defined(__AVX2__)
struct Pixels8 {
  using Reg = __m256i;
  static constexpr int kCount = 8;
  static constexpr unsigned kAlphas = 0x88888888u;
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

constexpr std::uint64_t kTopBytes = 0xFF000000FF000000u;     // as pixels
constexpr std::uint64_t kColourLanes = 0x0000FFFFFFFFFFFFu;  // as lanes: a pixel's colour lanes
constexpr std::uint64_t kLanes1 = 0x0001000100010001u;
constexpr std::uint64_t Lanes(int value) { return static_cast<std::uint64_t>(value) * kLanes1; }
constexpr std::uint64_t Pixels(std::uint32_t pixel) { return pixel * 0x0000000100000001u; }

// Div255 of each lane: (v + (v >> 8)) >> 8 with v = x + 128 < 65536 is exactly (v * 257) >> 16.
template <class R> R Div255Lanes(R x) { return MulHigh16(Add16(x, Splat<R>(Lanes(128))), Splat<R>(Lanes(257))); }

// Whether every pixel of the block has the top byte `alpha` (0 or 255).
template <class B> bool AllAlphas(typename B::Reg pixels, std::uint64_t alpha) {
  return (EqualBytes(pixels, Splat<typename B::Reg>(alpha * kLanes1 * 0x101u)) & B::kAlphas) == B::kAlphas;
}

// The target's top byte with the source's colour: what a solid pixel leaves.
template <class R> R KeepTop(R target, R source) {
  return Or(And(target, Splat<R>(kTopBytes)), AndNot(Splat<R>(kTopBytes), source));
}

// Weights for the lanes of a pixel: its alpha in the colour lanes, 0 in the top lane, so that the
// target's top byte comes through every blend unchanged. Unfaded, and faded (Div255(alpha * fade)).
template <class R> R OwnAlpha(R source) { return And(TopLanes(source), Splat<R>(kColourLanes)); }
template <class R> R FadedAlpha(R source, R fade) { return Div255Lanes(Mul16(OwnAlpha(source), fade)); }

// Source over target, each lane Div255(s * a + t * (255 - a)), a = weights(source lanes).
template <class R, class Weights> R Mix(R source, R target, Weights weights) {
  auto mix = [weights](R s, R t) {
    R a = weights(s);
    return Div255Lanes(Add16(Mul16(s, a), Mul16(t, Xor(a, Splat<R>(Lanes(255))))));
  };
  return Pack8(mix(Lo16(source), Lo16(target)), mix(Hi16(source), Hi16(target)));
}

// Target plus source, each lane min(255, t + Div255(s * a)), a = weights(source lanes).
template <class R, class Weights> R AddOnto(R source, R target, Weights weights) {
  auto scaled = [weights](R s) { return Div255Lanes(Mul16(s, weights(s))); };
  return AddSat8(target, Pack8(scaled(Lo16(source)), scaled(Hi16(source))));
}

template <class Wide> void OverRowIn(std::uint32_t* to, const std::uint32_t* from, int count) {
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    R source = B::Load(from + i);
    if (AllAlphas<B>(source, 0)) return;  // clear: the target stays as it is
    R target = B::Load(to + i);
    B::Store(to + i, AllAlphas<B>(source, 255) ? KeepTop(target, source)
                                               : Mix(source, target, [](R s) { return OwnAlpha(s); }));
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
    if (AllAlphas<B>(source, 0)) return;
    R fade = Splat<R>(Lanes(alpha));
    B::Store(to + i, Mix(source, B::Load(to + i), [fade](R s) { return FadedAlpha(s, fade); }));
  });
}

template <class Wide> void AddRowIn(std::uint32_t* to, const std::uint32_t* from, int count, int alpha) {
  if (alpha == 0) return;
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    R source = B::Load(from + i);
    if (AllAlphas<B>(source, 0)) return;
    R fade = Splat<R>(Lanes(alpha));
    B::Store(to + i, AddOnto(source, B::Load(to + i), [fade](R s) { return FadedAlpha(s, fade); }));
  });
}

template <class Wide> void FillRowIn(std::uint32_t* to, int count, std::uint32_t colour) {
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    B::Store(to + i, KeepTop(B::Load(to + i), Splat<R>(Pixels(colour))));
  });
}

// The boxes blend a source register of the colour at fixed weights (0 in the top lane, so the
// colour's own top byte never shows).
template <class Wide> void FillOverRowIn(std::uint32_t* to, int count, std::uint32_t colour, int alpha) {
  if (alpha == 0) return;
  if (alpha == 255) {
    FillRowIn<Wide>(to, count, colour);
    return;
  }
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    R weight = Splat<R>(Lanes(alpha) & kColourLanes);
    B::Store(to + i, Mix(Splat<R>(Pixels(colour)), B::Load(to + i), [weight](R) { return weight; }));
  });
}

template <class Wide> void FillAddRowIn(std::uint32_t* to, int count, std::uint32_t colour, int alpha) {
  if (alpha == 0) return;
  EachBlock<Wide>(count, [=](auto block, int i) {
    using B = decltype(block);
    using R = typename B::Reg;
    R weight = Splat<R>(Lanes(alpha) & kColourLanes);
    B::Store(to + i, AddOnto(Splat<R>(Pixels(colour)), B::Load(to + i), [weight](R) { return weight; }));
  });
}

template <class Wide> constexpr PixelRowKernels KernelsIn(const char* name) {
  return {name,           OverRowIn<Wide>,     OverRowFadedIn<Wide>, AddRowIn<Wide>,
          FillRowIn<Wide>, FillOverRowIn<Wide>, FillAddRowIn<Wide>};
}

}  // namespace
}  // namespace sdlp

#endif  // __SSE2__
