// Text masks and their colouring, pixel by pixel; see text_pixels.h.
#include "text_pixels.h"

#include <array>

namespace sdlp {
namespace {

// floor(x / 255) for 0 <= x < 65536, without dividing.
inline unsigned Div255(unsigned x) { return (x + 1u + (x >> 8)) >> 8; }

inline std::uint8_t Coverage(std::uint32_t pixel) { return static_cast<std::uint8_t>(pixel >> 24); }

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

// Columns without glyphs: the edge alone, black wherever it covers.
void EdgeOnly(const std::uint32_t* edge, int from, int to, std::uint8_t* out) {
  for (int x = from; x < to; ++x) {
    const unsigned e = edge ? Coverage(edge[x]) : 0u;
    out[2 * x] = static_cast<std::uint8_t>(e);
    out[2 * x + 1] = static_cast<std::uint8_t>(e ? 0u : 255u);
  }
}

}  // namespace

void ComposeMaskRow(const std::uint32_t* fill, int fillFrom, int fillWidth, const std::uint32_t* edge, int width,
                    std::uint8_t* out) {
  const int from = fill ? fillFrom : width, to = fill ? fillFrom + fillWidth : width;
  EdgeOnly(edge, 0, from, out);
  for (int x = from; x < to; ++x) Pair(Coverage(fill[x - from]), edge ? Coverage(edge[x]) : 0u, out + 2 * x);
  EdgeOnly(edge, to, width, out);
}

void ColourMask(const std::uint8_t* mask, std::size_t count, unsigned colour, std::uint32_t* out) {
  // Each channel's value at every brightness: (channel * grey + 127) / 255.
  std::array<std::uint32_t, 256> tinted;
  const unsigned red = (colour >> 16) & 255u, green = (colour >> 8) & 255u, blue = colour & 255u;
  for (unsigned grey = 0; grey < 256; ++grey) {
    tinted[grey] = Div255(red * grey + 127u) << 16 | Div255(green * grey + 127u) << 8 | Div255(blue * grey + 127u);
  }
  for (std::size_t i = 0; i < count; ++i, mask += 2) out[i] = std::uint32_t{mask[0]} << 24 | tinted[mask[1]];
}

}  // namespace sdlp
