// Text masks and their colouring, pixel by pixel; see text_pixels.h.
#include "text_pixels.h"

#include <algorithm>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sdlp {
namespace {

// floor(x / 255) for 0 <= x < 65536, without dividing.
inline unsigned Div255(unsigned x) { return (x + 1u + (x >> 8)) >> 8; }

// The union of glyph coverage a and edge coverage e, and the glyphs' brightness in it:
// (255 a + alpha / 2) / alpha rounded down. Single-precision division is exact here: the quotient
// of integers below 2^16 by a divisor below 256 lies at least 1/255 below the next integer, far
// more than a float's rounding at 255. No branch: glyph rims make the pattern unpredictable.
inline void Pair(unsigned a, unsigned e, std::uint8_t* out) {
  const unsigned alpha = a + Div255(e * (255u - a) + 127u);
  const float divisor = static_cast<float>(alpha | (alpha == 0u));
  const unsigned grey = static_cast<unsigned>(static_cast<float>(255u * a + alpha / 2u) / divisor);
  out[0] = static_cast<std::uint8_t>(alpha);
  out[1] = static_cast<std::uint8_t>(alpha ? grey : 255u);
}

#if defined(__SSE2__)
// Four coverage bytes as 32-bit lanes.
inline __m128i Lanes(const std::uint8_t* bytes) {
  std::int32_t four;
  std::memcpy(&four, bytes, sizeof four);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
}

// Four pixels of Pair, the same arithmetic on 32-bit lanes (every product fits 16 bits, so the
// 16-bit multiply serves).
inline void Pairs4(const std::uint8_t* fill, const std::uint8_t* edge, std::uint8_t* out) {
  const __m128i one = _mm_set1_epi32(1), c127 = _mm_set1_epi32(127), c255 = _mm_set1_epi32(255);
  const __m128i a = Lanes(fill);
  const __m128i e = edge ? Lanes(edge) : _mm_setzero_si128();
  const __m128i t = _mm_add_epi32(_mm_mullo_epi16(e, _mm_sub_epi32(c255, a)), c127);
  const __m128i alpha = _mm_add_epi32(a, _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(t, one), _mm_srli_epi32(t, 8)), 8));
  const __m128i none = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
  const __m128i numerator = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(a, 8), a), _mm_srli_epi32(alpha, 1));
  const __m128 divisor = _mm_cvtepi32_ps(_mm_or_si128(alpha, _mm_and_si128(none, one)));
  __m128i grey = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(numerator), divisor));
  grey = _mm_or_si128(_mm_andnot_si128(none, grey), _mm_and_si128(none, c255));
  // Coverage and brightness side by side as 16-bit values, packed without signed saturation.
  const __m128i pairs = _mm_sub_epi32(_mm_or_si128(alpha, _mm_slli_epi32(grey, 8)), _mm_set1_epi32(0x8000));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                   _mm_xor_si128(_mm_packs_epi32(pairs, pairs), _mm_set1_epi16(static_cast<short>(0x8000))));
}

// Pair over [from, to) in steps of 16 pixels, then 4; returns the first column it left. Most of a
// text is clear or solid glyph, where Pair comes down to the edge's coverage with black inside it
// (clear) or to full coverage and brightness (solid): sixteen such pixels need no division.
int PairsBy4(const std::uint8_t* fill, const std::uint8_t* edge, int from, int to, std::uint8_t* out) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
  int x = from;
  for (; x + 16 <= to; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fill + (x - from)));
    const __m128i solid = _mm_cmpeq_epi8(a, full), clear = _mm_cmpeq_epi8(a, zero);
    if (_mm_movemask_epi8(_mm_or_si128(solid, clear)) != 0xFFFF) {
      for (int k = 0; k < 16; k += 4) Pairs4(fill + (x - from) + k, edge ? edge + x + k : nullptr, out + 2 * (x + k));
      continue;
    }
    const __m128i e = edge ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(edge + x)) : zero;
    const __m128i alpha = _mm_or_si128(solid, e);
    const __m128i grey = _mm_or_si128(solid, _mm_cmpeq_epi8(e, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi8(alpha, grey));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 16), _mm_unpackhi_epi8(alpha, grey));
  }
  for (; x + 4 <= to; x += 4) Pairs4(fill + (x - from), edge ? edge + x : nullptr, out + 2 * x);
  return x;
}
#else
int PairsBy4(const std::uint8_t*, const std::uint8_t*, int from, int, std::uint8_t*) { return from; }
#endif

#if defined(__SSE2__)
// One channel of eight pixels: Div255(channel * grey + 127) on 16-bit lanes, where it fits
// (255 * 255 + 127 + 1 + 254 < 65536).
inline __m128i Tint8(__m128i grey, __m128i channel) {
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(grey, channel), _mm_set1_epi16(127));
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// ColourMask over whole steps of eight pixels; returns the pixels it coloured.
std::size_t ColourBy8(const std::uint8_t* mask, std::size_t count, unsigned red, unsigned green, unsigned blue,
                      std::uint32_t* out) {
  const __m128i r = _mm_set1_epi16(static_cast<short>(red)), g = _mm_set1_epi16(static_cast<short>(green)),
                b = _mm_set1_epi16(static_cast<short>(blue)), low = _mm_set1_epi16(0xFF);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 2 * i));
    const __m128i grey = _mm_srli_epi16(pairs, 8), alpha = _mm_and_si128(pairs, low);
    // Bytes B, G, R, A: blue and green side by side in 16 bits, red and alpha likewise.
    const __m128i blueGreen = _mm_or_si128(Tint8(grey, b), _mm_slli_epi16(Tint8(grey, g), 8));
    const __m128i redAlpha = _mm_or_si128(Tint8(grey, r), _mm_slli_epi16(alpha, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(blueGreen, redAlpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(blueGreen, redAlpha));
  }
  return i;
}
#else
std::size_t ColourBy8(const std::uint8_t*, std::size_t, unsigned, unsigned, unsigned, std::uint32_t*) { return 0; }
#endif

// Columns without glyphs: the edge alone, black wherever it covers.
void EdgeOnly(const std::uint8_t* edge, int from, int to, std::uint8_t* out) {
  for (int x = from; x < to; ++x) {
    const unsigned e = edge ? edge[x] : 0u;
    out[2 * x] = static_cast<std::uint8_t>(e);
    out[2 * x + 1] = static_cast<std::uint8_t>(e ? 0u : 255u);
  }
}

}  // namespace

// ORing is idempotent, so a row's last 16 bytes may overlap the ones before them.
void OrRow(const std::uint8_t* from, std::uint8_t* to, int count) {
#if defined(__SSE2__)
  if (count >= 16) {
    auto or16 = [&](int x) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(a, b));
    };
    for (int x = 0; x + 16 < count; x += 16) or16(x);
    or16(count - 16);
    return;
  }
#endif
  for (int x = 0; x < count; ++x) to[x] |= from[x];
}

void ComposeMaskRow(const std::uint8_t* fill, int fillFrom, int fillWidth, const std::uint8_t* edge, int width,
                    std::uint8_t* out) {
  const int from = fill ? fillFrom : width, to = fill ? fillFrom + fillWidth : width;
  EdgeOnly(edge, 0, from, out);
  for (int x = PairsBy4(fill, edge, from, to, out); x < to; ++x)
    Pair(fill[x - from], edge ? edge[x] : 0u, out + 2 * x);
  EdgeOnly(edge, to, width, out);
}

void ColourMask(const std::uint8_t* mask, std::size_t count, unsigned colour, std::uint32_t* out) {
  const unsigned red = (colour >> 16) & 255u, green = (colour >> 8) & 255u, blue = colour & 255u;
  const std::size_t done = ColourBy8(mask, count, red, green, blue, out);
  if (done == count) return;
  mask += 2 * done;
  out += done;
  count -= done;
  // Each channel's value at every brightness: (channel * grey + 127) / 255.
  std::array<std::uint32_t, 256> tinted;
  for (unsigned grey = 0; grey < 256; ++grey) {
    tinted[grey] = Div255(red * grey + 127u) << 16 | Div255(green * grey + 127u) << 8 | Div255(blue * grey + 127u);
  }
  for (std::size_t i = 0; i < count; ++i, mask += 2) out[i] = std::uint32_t{mask[0]} << 24 | tinted[mask[1]];
}

// The glyphs laid over their edge, moved in by the edge size: coverage is the union of the two,
// brightness the glyphs' share of it, so the anti-aliased rim between them blends from the colour
// to black as it should. `edge` is nullptr for a font without an edge.
TextMask ComposeMask(const Coverage* edge, const Coverage& fill, int inset) {
  TextMask mask;
  mask.width = edge ? edge->width : fill.width;
  mask.height = edge ? edge->height : fill.height;
  mask.pixels.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height) * 2u);
  const int fillWidth = std::max(0, std::min(fill.width, mask.width - inset));
  for (int y = 0; y < mask.height; ++y) {
    const int fy = y - inset;
    const std::uint8_t* fillRow = (fy >= 0 && fy < fill.height && fillWidth > 0)
                                      ? fill.pixels.data() + static_cast<std::size_t>(fy) * fill.width
                                      : nullptr;
    const std::uint8_t* edgeRow = edge ? edge->pixels.data() + static_cast<std::size_t>(y) * edge->width : nullptr;
    ComposeMaskRow(fillRow, inset, fillWidth, edgeRow, mask.width,
                   mask.pixels.data() + static_cast<std::size_t>(y) * mask.width * 2u);
  }
  return mask;
}

}  // namespace sdlp
