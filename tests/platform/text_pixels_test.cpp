// A text's mask and colouring against the plain divisions they stand for, on every coverage pair
// and brightness, on rows mixing clear, solid and rim pixels, on rows where the glyphs sit inset in
// the edge or are missing, and on colourings of every length.
#include "text_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The rounding the masks were first made with: plain integer division.
void PlainPair(unsigned a, unsigned e, std::uint8_t* out) {
  const unsigned alpha = a + (e * (255u - a) + 127u) / 255u;
  out[0] = static_cast<std::uint8_t>(alpha);
  out[1] = static_cast<std::uint8_t>(alpha ? (255u * a + alpha / 2u) / alpha : 255u);
}

TEST(TextPixels, EveryCoveragePairComposesAsByDivision) {
  // One row per glyph coverage, one column per edge coverage: whole rows take the wide path, and
  // a row of one pixel the pixel-by-pixel one that ends rows.
  std::vector<std::uint8_t> fill(256), edge(256);
  std::vector<std::uint8_t> out(512), expected(2);
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned e = 0; e < 256; ++e) {
      fill[e] = static_cast<std::uint8_t>(a);
      edge[e] = static_cast<std::uint8_t>(e);
    }
    sdlp::ComposeMaskRow(fill.data(), 0, 256, edge.data(), 256, out.data());
    for (unsigned e = 0; e < 256; ++e) {
      PlainPair(a, e, expected.data());
      ASSERT_EQ(out[2 * e], expected[0]) << "coverage of glyph " << a << ", edge " << e;
      ASSERT_EQ(out[2 * e + 1], expected[1]) << "brightness of glyph " << a << ", edge " << e;
      std::uint8_t single[2];
      sdlp::ComposeMaskRow(&fill[e], 0, 1, &edge[e], 1, single);
      ASSERT_EQ(single[0], expected[0]) << "one pixel: coverage of glyph " << a << ", edge " << e;
      ASSERT_EQ(single[1], expected[1]) << "one pixel: brightness of glyph " << a << ", edge " << e;
    }
  }
}

// Glyph rows are mostly clear or solid with rims between, which take different paths: rows mixing
// all three, of every length and inset, against the divisions.
TEST(TextPixels, RowsOfClearSolidAndRimPixels) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> expected(2);
  for (int width = 1; width <= 80; ++width) {
    for (int inset = 0; inset < 4 && inset < width; ++inset) {
      const int fillWidth = width - inset;
      std::vector<std::uint8_t> fill(static_cast<std::size_t>(fillWidth)), edge(static_cast<std::size_t>(width)),
          out(2u * static_cast<std::size_t>(width));
      for (int x = 0; x < fillWidth; ++x) {
        const unsigned kind = random() % 8u;  // mostly clear or solid, as in a text
        fill[x] = static_cast<std::uint8_t>(kind < 3 ? 0u : kind < 6 ? 255u : random() % 256u);
      }
      for (int x = 0; x < width; ++x) edge[x] = static_cast<std::uint8_t>(random() % 2u ? 0u : random() % 256u);
      sdlp::ComposeMaskRow(fill.data(), inset, fillWidth, edge.data(), width, out.data());
      for (int x = 0; x < width; ++x) {
        PlainPair(x >= inset ? fill[x - inset] : 0u, edge[x], expected.data());
        ASSERT_EQ(out[2 * x], expected[0]) << "coverage, width " << width << ", inset " << inset << ", column " << x;
        ASSERT_EQ(out[2 * x + 1], expected[1]) << "brightness, width " << width << ", inset " << inset << ", column " << x;
      }
    }
  }
}

TEST(TextPixels, GlyphsInsetInTheEdgeOrMissing) {
  struct Case {
    const char* name;
    bool hasFill, hasEdge;
    int fillFrom, fillWidth;
  };
  const Case cases[] = {
      {"inset by the edge", true, true, 3, 4},
      {"reaching the row's end", true, true, 6, 4},
      {"row above the glyphs", false, true, 3, 4},
      {"font without an edge", true, false, 0, 10},
  };
  const int width = 10;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> fill(10), edge(width);
    for (int i = 0; i < 10; ++i) fill[i] = static_cast<std::uint8_t>(200 - 10 * i);
    for (int i = 0; i < width; ++i) edge[i] = static_cast<std::uint8_t>(25 * i);
    std::vector<std::uint8_t> out(2 * width), expected(2);
    sdlp::ComposeMaskRow(c.hasFill ? fill.data() : nullptr, c.fillFrom, c.fillWidth, c.hasEdge ? edge.data() : nullptr,
                         width, out.data());
    for (int x = 0; x < width; ++x) {
      bool inFill = c.hasFill && x >= c.fillFrom && x < c.fillFrom + c.fillWidth;
      PlainPair(inFill ? 200u - 10u * (x - c.fillFrom) : 0u, c.hasEdge ? 25u * x : 0u, expected.data());
      EXPECT_EQ(out[2 * x], expected[0]) << c.name << ", column " << x;
      EXPECT_EQ(out[2 * x + 1], expected[1]) << c.name << ", column " << x;
    }
  }
}

// Every coverage and brightness pair in each colour, coloured in calls of many lengths: ones short
// of the eight-pixel steps (the pixel-by-pixel path alone), and longer ones ending at every
// remainder, which start at every offset into those steps. No call may write past its count.
TEST(TextPixels, ColouringRoundsEveryPairToNearest) {
  const unsigned colours[] = {0x000000u, 0xFFFFFFu, 0x3F3F3Fu /* the game's shadow */, 0xFFBF3Fu,
                              0x7F8081u, 0x010203u, 0xFEFDFCu};
  struct Lengths {
    const char* name;
    std::size_t shortest, longest;
  };
  const Lengths walks[] = {{"pixel by pixel", 1, 7}, {"in steps with a rest", 8, 41}};
  std::vector<std::uint8_t> mask;
  for (unsigned coverage = 0; coverage < 256; ++coverage) {
    for (unsigned grey = 0; grey < 256; ++grey) {
      mask.push_back(static_cast<std::uint8_t>(coverage));
      mask.push_back(static_cast<std::uint8_t>(grey));
    }
  }
  const std::size_t pixels = mask.size() / 2;
  const std::uint32_t untouched = 0xDEADBEEFu;
  std::vector<std::uint32_t> out(pixels + 1);
  for (unsigned colour : colours) {
    for (const Lengths& walk : walks) {
      std::fill(out.begin(), out.end(), untouched);
      std::size_t length = walk.shortest;
      for (std::size_t at = 0; at < pixels; at += length, length = length == walk.longest ? walk.shortest : length + 1) {
        const std::size_t count = std::min(length, pixels - at);
        sdlp::ColourMask(mask.data() + 2 * at, count, colour, out.data() + at);
        ASSERT_EQ(out[at + count], untouched) << walk.name << ": written past a call of " << count << " pixels";
      }
      for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned coverage = mask[2 * i], grey = mask[2 * i + 1];
        auto channel = [&](int shift) { return (((colour >> shift) & 255u) * grey + 127u) / 255u << shift; };
        const std::uint32_t expected = coverage << 24 | channel(16) | channel(8) | channel(0);
        ASSERT_EQ(out[i], expected) << walk.name << std::hex << ": colour " << colour << std::dec << ", coverage "
                                    << coverage << ", brightness " << grey;
      }
    }
  }
}

}  // namespace
