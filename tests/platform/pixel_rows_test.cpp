// The row kernels on every path this CPU has: byte for byte the plain path's results on every
// channel value, on edge and random rows of any length and alignment, and hand-computed values.
#include "pixel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Pixel = std::uint32_t;
using Row = std::vector<Pixel>;

// One call of a kernel; the fills over the target ignore `from`, the fills from below take it as
// the row below, and the unfaded blend ignores `alpha`.
using RunKernel = void (*)(Pixel* to, const Pixel* from, int count, Pixel colour, int alpha);

struct Kernel {
  const char* name;
  RunKernel run;
  bool fill;  // takes a colour, not a source row
  bool takesAlpha;
  bool fromBelow = false;  // a fill over the row `from`, written to the target
};

const Kernel kKernels[] = {
    {"OverRow", [](Pixel* to, const Pixel* from, int n, Pixel, int) { sdlp::OverRow(to, from, n); }, false, false},
    {"OverRowFaded", [](Pixel* to, const Pixel* from, int n, Pixel, int a) { sdlp::OverRowFaded(to, from, n, a); }, false, true},
    {"AddRow", [](Pixel* to, const Pixel* from, int n, Pixel, int a) { sdlp::AddRow(to, from, n, a); }, false, true},
    {"FillRow", [](Pixel* to, const Pixel*, int n, Pixel colour, int) { sdlp::FillRow(to, n, colour); }, true, false},
    {"FillOverRow", [](Pixel* to, const Pixel*, int n, Pixel colour, int a) { sdlp::FillOverRow(to, n, colour, a); }, true, true},
    {"FillAddRow", [](Pixel* to, const Pixel*, int n, Pixel colour, int a) { sdlp::FillAddRow(to, n, colour, a); }, true, true},
    {"FillOverRowFrom", [](Pixel* to, const Pixel* below, int n, Pixel colour, int a) { sdlp::FillOverRowFrom(to, below, n, colour, a); }, true, true, true},
    {"FillAddRowFrom", [](Pixel* to, const Pixel* below, int n, Pixel colour, int a) { sdlp::FillAddRowFrom(to, below, n, colour, a); }, true, true, true},
};

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Runs the kernel on copies of `target` from pixel `at` on, once on the plain path and once on
// `path`, and reports the first pixel where they differ, outside the row included.
::testing::AssertionResult SameAsPlain(const char* path, const Kernel& kernel, const Row& target, int at,
                                       const std::uint32_t* from, int count, std::uint32_t colour, int alpha) {
  Row plain = target, tested = target;
  sdlp::UsePixelRowPath("plain");
  kernel.run(plain.data() + at, from, count, colour, alpha);
  sdlp::UsePixelRowPath(path);
  kernel.run(tested.data() + at, from, count, colour, alpha);
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (plain[i] == tested[i]) continue;
    int x = static_cast<int>(i) - at;
    return ::testing::AssertionFailure()
           << kernel.name << " count " << count << " colour " << Hex(colour) << " alpha " << alpha << ": pixel " << x
           << (x < 0 || x >= count ? " (outside the row)" : "") << " source "
           << ((kernel.fill && !kernel.fromBelow) || x < 0 || x >= count ? std::string("-") : Hex(from[x]))
           << " target " << Hex(target[i])
           << ": plain " << Hex(plain[i]) << ", " << path << " " << Hex(tested[i]);
  }
  return ::testing::AssertionSuccess();
}

// Bytes where the formulas have their edges half the time, any byte otherwise.
class Inputs {
 public:
  std::uint32_t Byte() {
    static const std::uint32_t kEdges[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
    std::uint32_t any = random_() & 0xFFu;
    return random_() % 2 ? any : kEdges[any % 9];
  }
  std::uint32_t Pixel(std::uint32_t alpha) { return alpha << 24 | Byte() << 16 | Byte() << 8 | Byte(); }
  std::uint32_t Pixel() { return Pixel(Byte()); }
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  Row Any(int count) {
    Row row(static_cast<std::size_t>(count));
    for (std::uint32_t& pixel : row) pixel = Pixel();
    return row;
  }
  // Like a sprite's row: runs of clear, solid and partly clear pixels.
  Row Sprite(int count) {
    Row row;
    while (static_cast<int>(row.size()) < count) {
      int kind = Below(3), length = 1 + Below(24);
      for (int i = 0; i < length && static_cast<int>(row.size()) < count; ++i)
        row.push_back(Pixel(kind == 0 ? 0 : kind == 1 ? 255 : Byte()));
    }
    return row;
  }

 private:
  std::mt19937 random_{20261219};
};

class PixelRowPaths : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!sdlp::UsePixelRowPath(GetParam())) GTEST_SKIP() << "this CPU or build has no " << GetParam() << " path";
  }
  void TearDown() override { sdlp::UsePixelRowPath(nullptr); }
  Inputs inputs_;
};

INSTANTIATE_TEST_SUITE_P(Wide, PixelRowPaths, ::testing::Values("sse2", "avx2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Each channel of pixel p = (v << 8) | w takes its own value pair from v and w, so that rows of
// 65536 pixels hold every (source, target) pair of bytes in every channel.
std::uint32_t Channels(int v, int top) {
  std::uint32_t u = static_cast<std::uint32_t>(v);
  return static_cast<std::uint32_t>(top) << 24 | (u ^ 0x5Au) << 16 | (255 - u) << 8 | u;
}

TEST_P(PixelRowPaths, MatchPlainOnEveryChannelValueAndAlpha) {
  const int kPairs = 65536;
  Row source(kPairs), target(kPairs);
  for (int p = 0; p < kPairs; ++p) {
    source[p] = Channels(p >> 8, 255);
    target[p] = Channels(p & 255, p >> 8);
  }
  for (int top = 0; top < 256; ++top) {
    // Every source alpha unfaded, and (at source alpha 255) every fade and additive strength.
    Row ownAlpha = source;
    for (std::uint32_t& pixel : ownAlpha) pixel = (pixel & 0xFFFFFFu) | static_cast<std::uint32_t>(top) << 24;
    for (const Kernel& kernel : kKernels) {
      if (kernel.fill) continue;
      ASSERT_TRUE(SameAsPlain(GetParam(), kernel, target, 0, ownAlpha.data(), kPairs, 0, 255));
      if (kernel.takesAlpha) {
        ASSERT_TRUE(SameAsPlain(GetParam(), kernel, target, 0, source.data(), kPairs, 0, top));
      }
    }
  }
  // The boxes: every colour channel at every alpha over every target channel (for those that fill
  // from below, over every channel of a row apart, its channels and top bytes unlike the target's).
  Row target256(256), below256(256);
  for (int t = 0; t < 256; ++t) {
    target256[t] = Channels(t, t);
    below256[t] = Channels(255 - t, t ^ 0x33);
  }
  for (const Kernel& kernel : kKernels) {
    if (!kernel.fill) continue;
    for (int colour = 0; colour < 256; ++colour)
      for (int alpha = 0; alpha < (kernel.takesAlpha ? 256 : 1); ++alpha) {
        ASSERT_TRUE(SameAsPlain(GetParam(), kernel, target256, 0, kernel.fromBelow ? below256.data() : nullptr, 256,
                                Channels(colour, 255 - colour), alpha));
      }
  }
}

TEST_P(PixelRowPaths, MatchPlainOnEdgeAndRandomRowsAtEveryAlpha) {
  // 519 pixels: whole AVX2 and SSE2 steps, then a tail of 4 + 2 + 1.
  const int kCount = 519;
  for (const Kernel& kernel : kKernels) {
    for (int alpha = 0; alpha < 256; ++alpha) {
      Row source = alpha % 2 ? inputs_.Sprite(kCount) : inputs_.Any(kCount);
      Row target = inputs_.Any(kCount + 8);
      ASSERT_TRUE(SameAsPlain(GetParam(), kernel, target, alpha % 8, source.data(), kCount, inputs_.Pixel(), alpha));
    }
  }
}

TEST_P(PixelRowPaths, MatchPlainAtEveryLengthAndAlignment) {
  // Source rows end where their allocation ends (so the sanitizer build sees any read past them);
  // target rows have pixels on both sides that must stay as they are.
  for (const Kernel& kernel : kKernels) {
    for (int count = 0; count <= 67; ++count) {
      for (int at = 0; at < 8; ++at) {
        Row sprite = inputs_.Sprite(count);
        int sourceAt = (at * 3 + count) % 8;
        Row source(static_cast<std::size_t>(sourceAt + count));
        std::copy(sprite.begin(), sprite.end(), source.begin() + sourceAt);
        Row target = inputs_.Any(at + count + 9);
        ASSERT_TRUE(SameAsPlain(GetParam(), kernel, target, at, source.data() + sourceAt, count, inputs_.Pixel(),
                                static_cast<int>(inputs_.Byte())));
      }
    }
  }
}

TEST(PixelRowDivide, Div255RoundsToNearest) {
  for (std::uint32_t x = 0; x <= 65025; ++x)
    ASSERT_EQ(sdlp::Div255(x), static_cast<std::uint32_t>(std::lround(x / 255.0))) << x;
}

struct HandCase {
  const char* what;
  int kernel;  // index into kKernels
  std::uint32_t target, source, colour;
  int alpha;
  std::uint32_t expected;
};

class PixelRowFormulas : public PixelRowPaths {};

INSTANTIATE_TEST_SUITE_P(Every, PixelRowFormulas, ::testing::Values("plain", "sse2", "avx2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(PixelRowFormulas, GiveTheHandComputedValues) {
  enum { Over, Faded, Add, Fill, FillOver, FillAdd, FillOverFrom, FillAddFrom };
  const HandCase cases[] = {
      {"255 over 0 at alpha 128 is 128 (32640 / 255 = 128.0), top byte kept", Over, 0xAB000000, 0x80FFFFFF, 0, 0, 0xAB808080},
      {"1 over 0 at alpha 128 rounds up (128 / 255 = 0.502)", Over, 0, 0x80010101, 0, 0, 0x00010101},
      {"1 over 0 at alpha 127 rounds down (127 / 255 = 0.498)", Over, 0, 0x7F010101, 0, 0, 0},
      {"255 over 0 at alpha 1 is 1", Over, 0xFF000000, 0x01FFFFFF, 0, 0, 0xFF010101},
      {"0 over 255 at alpha 254 leaves 1", Over, 0x00FFFFFF, 0xFE000000, 0, 0, 0x00010101},
      {"solid takes the source's colour, not its top byte", Over, 0x00ABCDEF, 0xFF123456, 0, 0, 0x00123456},
      {"clear leaves the target", Over, 0x77ABCDEF, 0x00123456, 0, 0, 0x77ABCDEF},
      {"solid faded to 128 is alpha 128", Faded, 0, 0xFFFFFFFF, 0, 128, 0x00808080},
      {"alpha 128 faded to 128 is 64 (16384 / 255 = 64.25)", Faded, 0, 0x80FFFFFF, 0, 128, 0x00404040},
      {"faded to 0 leaves the target", Faded, 0x12345678, 0xFFFFFFFF, 0, 0, 0x12345678},
      {"100 added to 100 is 200", Add, 0xAB646464, 0xFF646464, 0, 255, 0xABC8C8C8},
      {"200 added to 100 clamps at 255", Add, 0x00646464, 0xFFC8C8C8, 0, 255, 0x00FFFFFF},
      {"255 added at 128 adds 128", Add, 0x000A0A0A, 0xFFFFFFFF, 0, 128, 0x008A8A8A},
      {"100 at source alpha 128 adds 50 (12800 / 255 = 50.2)", Add, 0x00646464, 0x80646464, 0, 255, 0x00969696},
      {"a box keeps the target's top byte, not the colour's", Fill, 0xCC000000, 0, 0x55ABCDEF, 0, 0xCCABCDEF},
      {"white box at 128 over black", FillOver, 0xAB000000, 0, 0x00FFFFFF, 128, 0xAB808080},
      {"box at 255 is the colour", FillOver, 0x12345678, 0, 0xFF0080FF, 255, 0x120080FF},
      {"box at 0 leaves the target", FillOver, 0x12345678, 0, 0x00FFFFFF, 0, 0x12345678},
      {"100 added at 128 adds 50", FillAdd, 0x00C8C8C8, 0, 0x00646464, 128, 0x00FAFAFA},
      {"added box clamps at 255", FillAdd, 0x99010203, 0, 0x00FFFFFF, 255, 0x99FFFFFF},
      {"from below: white at 128 over the black below, its top byte", FillOverFrom, 0x12345678, 0xAB000000, 0x00FFFFFF, 128, 0xAB808080},
      {"from below: at 255 the colour with the top byte below", FillOverFrom, 0x12345678, 0xAB000000, 0x000080FF, 255, 0xAB0080FF},
      {"from below: at 0 the pixels below as they are", FillOverFrom, 0x12345678, 0xAB102030, 0x00FFFFFF, 0, 0xAB102030},
      {"from below: 100 added at 128 adds 50", FillAddFrom, 0x12345678, 0x01C8C8C8, 0x00646464, 128, 0x01FAFAFA},
      {"from below: added at 0 the pixels below as they are", FillAddFrom, 0x12345678, 0xAB102030, 0x00FFFFFF, 0, 0xAB102030},
  };
  // 37 pixels each: whole steps of every width and a tail.
  const int kCount = 37;
  for (const HandCase& c : cases) {
    Row target(kCount, c.target), source(kCount, c.source);
    kKernels[c.kernel].run(target.data(), source.data(), kCount, c.colour, c.alpha);
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(Hex(target[i]), Hex(c.expected)) << c.what << ", pixel " << i;
  }
}

TEST(PixelRowChoice, TakesTheWidestPathAndCanBeForced) {
#if defined(__x86_64__)
  const char* widest = __builtin_cpu_supports("avx2") ? "avx2" : "sse2";
#else
  const char* widest = "plain";
#endif
  EXPECT_STREQ(sdlp::PixelRowPath(), widest);
  sdlp::ForcePlainPixelRows(true);
  EXPECT_STREQ(sdlp::PixelRowPath(), "plain");
  EXPECT_FALSE(sdlp::UsePixelRowPath("avx9"));
  EXPECT_STREQ(sdlp::PixelRowPath(), "plain");
  sdlp::ForcePlainPixelRows(false);
  EXPECT_STREQ(sdlp::PixelRowPath(), widest);
}

}  // namespace
