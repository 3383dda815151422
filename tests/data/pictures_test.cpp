// The packaged pictures: every one decodes with the size and layout the game draws it with, and is
// transparent or opaque where the game needs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "data_files.h"

namespace datatest {
namespace {

const Picture& Load(const std::string& name) {
  static std::map<std::string, Picture> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    Picture p;
    DecodePicture(ReadMember(name), &p);
    it = cache.emplace(name, std::move(p)).first;
  }
  return it->second;
}

// Counts pixels of the box (x0, y0)-(x1, y1) (exclusive) that satisfy pred(alpha).
template <class Pred>
int CountAlpha(const Picture& p, int x0, int y0, int x1, int y1, Pred pred) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += pred(p.Alpha(x, y)) ? 1 : 0;
  }
  return n;
}

double Luminance(const std::uint8_t* px) { return 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]; }

struct SizeCase {
  const char* name;
  int minWidth, maxWidth, minHeight, maxHeight;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class PictureSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureSize, DecodesWithItsSize) {
  const SizeCase& c = GetParam();
  Picture p;
  ASSERT_TRUE(DecodePicture(ReadMember(c.name), &p)) << c.name << " is missing or not a PNG";
  EXPECT_GE(p.width, c.minWidth);
  EXPECT_LE(p.width, c.maxWidth);
  EXPECT_GE(p.height, c.minHeight);
  EXPECT_LE(p.height, c.maxHeight);
}

// The title is drawn at y 80 and must end before the menu at y 250.
INSTANTIATE_TEST_SUITE_P(Members, PictureSize,
                         ::testing::Values(SizeCase{"graphics\\parts.png", 224, 224, 32, 32},
                                           SizeCase{"graphics\\check.png", 64, 64, 64, 64},
                                           SizeCase{"graphics\\frame.png", 800, 800, 600, 600},
                                           SizeCase{"graphics\\title.png", 800, 800, 140, 170},
                                           SizeCase{"graphics\\cursor.png", 64, 64, 32, 32},
                                           SizeCase{"graphics\\rouletteframe.png", 320, 1024, 278, 1024},
                                           SizeCase{"graphics\\nukeran.png", 240, 240, 80, 80},
                                           SizeCase{"graphics\\wait.png", 200, 1024, 120, 1024}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           std::string n = info.param.name + 9;  // after "graphics\"
                           return n.substr(0, n.find('.'));
                         });

TEST(Parts, EmptyCellIsFullyTransparentSoTheTilesShow) {
  const Picture& p = Load("graphics\\parts.png");
  ASSERT_EQ(p.width, 224);
  EXPECT_EQ(CountAlpha(p, 0, 0, 32, 32, [](int a) { return a != 0; }), 0);
}

TEST(Parts, EachJewelIsSolidInTheMiddleAndStaysInsideItsCell) {
  const Picture& p = Load("graphics\\parts.png");
  ASSERT_EQ(p.width, 224);
  for (int s = 1; s <= 6; ++s) {
    SCOPED_TRACE("sprite " + std::to_string(s));
    EXPECT_EQ(p.Alpha(32 * s + 16, 16), 255);
    // Nothing on the sprite's border, so a neighbour never bleeds in when the board draws a
    // gliding jewel at a fractional position with filtering.
    const int x0 = 32 * s, x1 = x0 + 32;
    EXPECT_EQ(CountAlpha(p, x0, 0, x0 + 1, 32, [](int a) { return a != 0; }), 0);
    EXPECT_EQ(CountAlpha(p, x1 - 1, 0, x1, 32, [](int a) { return a != 0; }), 0);
    EXPECT_EQ(CountAlpha(p, x0, 0, x1, 1, [](int a) { return a != 0; }), 0);
    EXPECT_EQ(CountAlpha(p, x0, 31, x1, 32, [](int a) { return a != 0; }), 0);
    // A jewel covers a good part of its cell.
    EXPECT_GT(CountAlpha(p, 32 * s, 0, 32 * s + 32, 32, [](int a) { return a >= 128; }), 360);
  }
}

TEST(Parts, KindsDifferInSilhouetteAndInColour) {
  // Players who cannot tell the hues apart still see the shapes.
  const Picture& p = Load("graphics\\parts.png");
  ASSERT_EQ(p.width, 224);
  double meanColour[7][3] = {};
  for (int s = 1; s <= 6; ++s) {
    int n = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (p.Alpha(32 * s + x, y) < 200) continue;
        for (int k = 0; k < 3; ++k) meanColour[s][k] += p.Pixel(32 * s + x, y)[k];
        ++n;
      }
    }
    for (double& c : meanColour[s]) c /= n;
  }
  for (int a = 1; a <= 6; ++a) {
    for (int b = a + 1; b <= 6; ++b) {
      SCOPED_TRACE("sprites " + std::to_string(a) + " and " + std::to_string(b));
      int differ = 0;
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) differ += (p.Alpha(32 * a + x, y) >= 128) != (p.Alpha(32 * b + x, y) >= 128);
      }
      EXPECT_GT(differ, 60) << "silhouettes too alike";
      const double dist = std::hypot(meanColour[a][0] - meanColour[b][0], meanColour[a][1] - meanColour[b][1],
                                     meanColour[a][2] - meanColour[b][2]);
      EXPECT_GT(dist, 40.0) << "colours too alike";
    }
  }
}

TEST(Check, IsAnOpaqueCheckerOfFourBoardCells) {
  const Picture& p = Load("graphics\\check.png");
  ASSERT_EQ(p.width, 64);
  EXPECT_EQ(CountAlpha(p, 0, 0, 64, 64, [](int a) { return a != 255; }), 0);
  auto mean = [&](int cx, int cy) {
    double sum = 0;
    for (int y = cy; y < cy + 32; ++y) {
      for (int x = cx; x < cx + 32; ++x) sum += Luminance(p.Pixel(x, y));
    }
    return sum / 1024.0;
  };
  // Diagonal cells alike, neighbouring cells apart: the grid lines up with the 32-pixel cells.
  EXPECT_NEAR(mean(0, 0), mean(32, 32), 1.0);
  EXPECT_NEAR(mean(32, 0), mean(0, 32), 1.0);
  EXPECT_GT(std::fabs(mean(0, 0) - mean(32, 0)), 3.0);
  // Dark enough for the white dialog texts drawn straight over the board.
  EXPECT_LT(std::max(mean(0, 0), mean(32, 0)), 80.0);
}

TEST(Frame, BoardWindowIsTransparentAndTheRestOpaque) {
  const Picture& p = Load("graphics\\frame.png");
  ASSERT_EQ(p.width, 800);
  ASSERT_EQ(p.height, 600);
  EXPECT_EQ(CountAlpha(p, 32, 64, 768, 512, [](int a) { return a != 0; }), 0);
  int notOpaque = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const bool window = x >= 32 && x < 768 && y >= 64 && y < 512;
      if (!window && p.Alpha(x, y) != 255) ++notOpaque;
    }
  }
  EXPECT_EQ(notOpaque, 0);
}

TEST(Frame, HudTextsSitOnCalmDarkAreas) {
  // "ステージ %d" at (32, 14) and "スコア %08d" at (474, 14), 36 pixels high, white with a shadow.
  const Picture& p = Load("graphics\\frame.png");
  ASSERT_EQ(p.width, 800);
  const int boxes[2][4] = {{32, 14, 216, 52}, {474, 14, 748, 52}};
  for (const auto& b : boxes) {
    double lo = 255, hi = 0;
    for (int y = b[1]; y < b[3]; ++y) {
      for (int x = b[0]; x < b[2]; ++x) {
        lo = std::min(lo, Luminance(p.Pixel(x, y)));
        hi = std::max(hi, Luminance(p.Pixel(x, y)));
      }
    }
    EXPECT_LT(hi, 70.0) << "bright detail behind the HUD text at x " << b[0];
    EXPECT_LT(hi - lo, 30.0) << "busy detail behind the HUD text at x " << b[0];
  }
}

TEST(Title, LeavesTheVersionTextAndTheEdgesClear) {
  const Picture& p = Load("graphics\\title.png");
  ASSERT_EQ(p.width, 800);
  const int total = p.width * p.height;
  EXPECT_GT(CountAlpha(p, 0, 0, 800, p.height, [](int a) { return a >= 200; }), total / 10) << "no logo";
  // "Ver.1.13" is printed at (600, 160): picture (600, 80), 36 pixels high, 8 half-width letters.
  const int versionBox = 144 * 36;
  EXPECT_LT(CountAlpha(p, 600, 80, 744, std::min(116, p.height), [](int a) { return a >= 128; }), versionBox / 20);
  EXPECT_EQ(p.Alpha(0, 0), 0);
  EXPECT_EQ(p.Alpha(799, p.height - 1), 0);
}

TEST(Cursor, ArrowTipAndFingertipAreWhereTheGameDrawsThem) {
  const Picture& p = Load("graphics\\cursor.png");
  ASSERT_EQ(p.width, 64);
  EXPECT_GE(p.Alpha(0, 0), 128) << "the arrow's tip is its top-left pixel";
  // The hand is drawn 7 pixels left of the pointer: its topmost ink is the fingertip, at x 7.
  int top = -1;
  for (int y = 0; y < 32 && top < 0; ++y) {
    for (int x = 32; x < 64; ++x) {
      if (p.Alpha(x, y) >= 128) top = y;
    }
  }
  ASSERT_GE(top, 0);
  EXPECT_LE(top, 1);
  int left = 64, right = -1;
  for (int x = 32; x < 64; ++x) {
    if (p.Alpha(x, top) >= 128) left = std::min(left, x - 32), right = std::max(right, x - 32);
  }
  EXPECT_NEAR((left + right) / 2.0, 7.0, 1.5);
}

TEST(RouletteFrame, PanelBacksTheSlotsAndTheStopLabel) {
  const Picture& p = Load("graphics\\rouletteframe.png");
  ASSERT_GE(p.width, 320);
  ASSERT_GE(p.height, 278);
  EXPECT_EQ(p.Alpha(160, 120), 255);
  // The slot row at x 80 to 240, y 64 to 95, and the label band, are solid so nothing of the board
  // shows between the jewels or behind "ストップ!!" (white text, its highlight box x 60 to 260).
  EXPECT_EQ(CountAlpha(p, 80, 64, 240, 96, [](int a) { return a != 255; }), 0);
  EXPECT_EQ(CountAlpha(p, 60, 140, 260, 180, [](int a) { return a != 255; }), 0);
  double hi = 0;
  for (int y = 140; y < 180; ++y) {
    for (int x = 100; x < 220; ++x) hi = std::max(hi, Luminance(p.Pixel(x, y)));
  }
  EXPECT_LT(hi, 90.0) << "the label band must be dark for the white label";
}

TEST(RouletteFrame, MarkerFitsItsBoxAndPointsDown) {
  const Picture& p = Load("graphics\\rouletteframe.png");
  ASSERT_GE(p.height, 278);
  // Nothing but the marker below the panel.
  EXPECT_EQ(CountAlpha(p, 24, 240, p.width, p.height, [](int a) { return a != 0; }), 0);
  EXPECT_EQ(CountAlpha(p, 0, 278, 24, p.height, [](int a) { return a != 0; }), 0);
  // Its widest row is near the top, its tip a narrow row at the bottom of the box.
  int widest = 0, widestRow = 0, lastRow = -1, lastWidth = 0;
  for (int y = 240; y < 278; ++y) {
    const int w = CountAlpha(p, 0, y, 24, y + 1, [](int a) { return a >= 128; });
    if (w > widest) widest = w, widestRow = y;
    if (w > 0) lastRow = y, lastWidth = w;
  }
  EXPECT_GE(widest, 16);
  EXPECT_LT(widestRow, 259);
  EXPECT_GE(lastRow, 274);
  EXPECT_LE(lastWidth, 6);
}

TEST(Nukeran, SixFramesOfAWalkThatCycles) {
  const Picture& p = Load("graphics\\nukeran.png");
  ASSERT_EQ(p.width, 240);
  auto difference = [&](int a, int b) {
    int n = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 40; ++x) n += std::abs(p.Alpha(40 * a + x, y) - p.Alpha(40 * b + x, y)) > 64;
    }
    return n;
  };
  int least = 1 << 30, most = 0;
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    EXPECT_GT(CountAlpha(p, 40 * n, 0, 40 * n + 40, 80, [](int a) { return a >= 128; }), 600);
    EXPECT_EQ(CountAlpha(p, 40 * n, 0, 40 * n + 1, 80, [](int a) { return a != 0; }), 0);
    EXPECT_EQ(CountAlpha(p, 40 * n + 39, 0, 40 * n + 40, 80, [](int a) { return a != 0; }), 0);
    EXPECT_GT(CountAlpha(p, 40 * n, 72, 40 * n + 40, 80, [](int a) { return a >= 128; }), 0) << "feet on the ground";
    const int d = difference(n, (n + 1) % 6);  // frame 5 leads back into frame 0
    least = std::min(least, d);
    most = std::max(most, d);
  }
  EXPECT_GT(least, 0);
  EXPECT_LT(most, least * 4) << "an uneven step in the cycle";
}

TEST(Wait, SignHasLetteringInItsPart) {
  const Picture& p = Load("graphics\\wait.png");
  ASSERT_GE(p.width, 200);
  EXPECT_EQ(p.Alpha(100, 30), 255);
  int dark = 0, light = 0;
  for (int y = 20; y < 80; ++y) {
    for (int x = 20; x < 180; ++x) {
      if (p.Alpha(x, y) < 255) continue;
      (Luminance(p.Pixel(x, y)) < 100 ? dark : light)++;
    }
  }
  EXPECT_GT(dark, 300) << "no lettering";
  EXPECT_GT(light, 3000) << "no signboard";
}

}  // namespace
}  // namespace datatest
