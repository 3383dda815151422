// Drawing on the real SDL renderers, read back pixel by pixel: the blend formulas, box edges,
// sub-pictures and fractional, scaled and turned blits.
#include "platform.h"
#include "platform_test_support.h"
#include "sdl_core.h"

#include <png.h>

#include <cmath>

namespace {

using zktest::Near;
using zktest::PixelAt;
using zktest::Rgb;

// Paints a known background, draws over it and reads single pixels back, comparing them through
// Near with formulas computed here or with fixed colours. The Renderers tests run once on the
// software renderer and once on OpenGL; the SoftwareRenderer tests at the end add window scaling,
// exact coverage of turned pictures and clipping. The blend mode stays selected from one draw to
// the next, so a test that changes it returns to kBlendNone before it paints a background or ends.
// Three plain tests between them use no fixture and check packed colours and return values without
// a started platform.
constexpr double kPi = 3.14159265358979323846;

int Round(double v) { return static_cast<int>(std::lround(v)); }
// Only the upper end needs holding, since sums of colours and strengths here are never negative.
int Clamp255(double v) { return v > 255 ? 255 : Round(v); }

// The formulas the game relies on, computed exactly; renderers may differ from them by one.
Rgb AlphaOver(Rgb src, double opacity, Rgb dst) {
  // The opacity splits the result between the two colours: {191, 191, 31} at 100 / 255 over {10,
  // 20, 30} gives 74.9 + 6.1 = 81 for red, 87 for green and 30 for blue.
  return Rgb{Round(src.r * opacity + dst.r * (1 - opacity)), Round(src.g * opacity + dst.g * (1 - opacity)),
             Round(src.b * opacity + dst.b * (1 - opacity))};
}
// Unlike AlphaOver, this keeps the background whole and adds the scaled source: the same colours
// at 100 / 255 give 10 + 74.9, so 85 for red, then 95 and 42.
Rgb AddOnto(Rgb src, double strength, Rgb dst) {
  return Rgb{Clamp255(dst.r + src.r * strength), Clamp255(dst.g + src.g * strength),
             Clamp255(dst.b + src.b * strength)};
}

class Renderers : public zktest::PlatformTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam can already name
  // the renderer for the base class.
  Renderers() : PlatformTest(GetParam()) {}
};

// The parameter also becomes the end of the test's name, so a renderer added here needs a name of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Sdl, Renderers, ::testing::Values("software", "opengl"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// One box drawn in src over a background of dst; what labels the case in a failure message.
struct BoxCase {
  const char* what;
  // The param is an opacity for kBlendAlpha and a strength for kBlendAdd, both out of 255;
  // kBlendNone covers fully even with 0.
  int mode, param;
  Rgb src, dst, expected;
};

TEST_P(Renderers, BoxesFollowTheBlendFormulas) {
  const BoxCase cases[] = {
      {"no blending is opaque", kBlendNone, 0, {191, 191, 31}, {10, 20, 30}, {191, 191, 31}},
      {"alpha 100", kBlendAlpha, 100, {191, 191, 31}, {10, 20, 30}, AlphaOver({191, 191, 31}, 100 / 255.0, {10, 20, 30})},
      {"additive 100", kBlendAdd, 100, {191, 191, 31}, {10, 20, 30}, AddOnto({191, 191, 31}, 100 / 255.0, {10, 20, 30})},
      {"additive clamps at 255", kBlendAdd, 255, {191, 191, 31}, {200, 200, 200}, {255, 255, 231}},
      {"highlight: additive 100 over a button face", kBlendAdd, 100, {63, 191, 255}, {0, 64, 128},
       AddOnto({63, 191, 255}, 100 / 255.0, {0, 64, 128})},
      {"shadow grey at alpha 192", kBlendAlpha, 192, {63, 63, 63}, {255, 255, 255},
       AlphaOver({63, 63, 63}, 192 / 255.0, {255, 255, 255})},
      {"fade at 0 leaves the picture", kBlendAlpha, 0, {0, 0, 0}, {200, 100, 50}, {200, 100, 50}},
      {"fade at 128", kBlendAlpha, 128, {0, 0, 0}, {200, 100, 50}, AlphaOver({0, 0, 0}, 128 / 255.0, {200, 100, 50})},
      {"fade at 255 is black", kBlendAlpha, 255, {0, 0, 0}, {200, 100, 50}, {0, 0, 0}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Blending is off for the background, so dst arrives unchanged whatever was selected before.
    SelectBlend(kBlendNone, 0);
    FillBox(0, 0, 800, 600, PackRgb(c.dst.r, c.dst.g, c.dst.b));
    SelectBlend(c.mode, c.param);
    FillBox(0, 0, 800, 600, PackRgb(c.src.r, c.src.g, c.src.b));
    SelectBlend(kBlendNone, 0);
    // The centre and the very last pixel: a box to 800 x 600 has to reach (799, 599).
    EXPECT_TRUE(Near(PixelAt(400, 300), c.expected));
    EXPECT_TRUE(Near(PixelAt(799, 599), c.expected));
  }
}

// Here the picture brings an alpha of its own, which multiplies with the param of the blend mode.
struct PictureCase {
  const char* what;
  int mode, param, pictureAlpha;
  Rgb expected;
};

TEST_P(Renderers, PicturesFollowTheBlendFormulasWithTheirOwnAlpha) {
  const Rgb src{255, 128, 0}, dst{0, 64, 255};
  // With 128 for both, the opacity is 0.502 * 0.502 = 0.252, which turns dst into about {64, 80,
  // 191}. The clamping case adds {255, 128, 0} to {0, 64, 255} and reaches 255, 192 and 255.
  const PictureCase cases[] = {
      {"no blending, opaque", kBlendNone, 0, 255, src},
      {"no blending uses the picture's alpha", kBlendNone, 0, 128, AlphaOver(src, 128 / 255.0, dst)},
      {"no blending, fully transparent", kBlendNone, 0, 0, dst},
      {"alpha 128", kBlendAlpha, 128, 255, AlphaOver(src, 128 / 255.0, dst)},
      {"alpha 128 times the picture's 128", kBlendAlpha, 128, 128, AlphaOver(src, 128 / 255.0 * 128 / 255.0, dst)},
      {"additive 100", kBlendAdd, 100, 255, AddOnto(src, 100 / 255.0, dst)},
      {"additive 100 times the picture's 128", kBlendAdd, 100, 128, AddOnto(src, 100 / 255.0 * 128 / 255.0, dst)},
      {"additive 255 clamps", kBlendAdd, 255, 255, {255, 192, 255}},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.what);
    int picture = LoadPicture("p" + std::to_string(c.pictureAlpha) + ".png", zktest::SolidPng(8, 8, src, c.pictureAlpha));
    SelectBlend(kBlendNone, 0);
    FillBox(0, 0, 800, 600, PackRgb(dst.r, dst.g, dst.b));
    SelectBlend(c.mode, c.param);
    EXPECT_EQ(BlitImage(100, 100, picture, 1), 0);
    SelectBlend(kBlendNone, 0);
    // The tolerance is 2 here, as the picture's alpha and the param can each bring a rounding of
    // their own.
    EXPECT_TRUE(Near(PixelAt(100, 100), c.expected, 2));
    EXPECT_TRUE(Near(PixelAt(107, 107), c.expected, 2));
    EXPECT_TRUE(Near(PixelAt(108, 100), dst));  // nothing beyond the picture
    ReleaseHandle(picture);
  }
}

TEST_P(Renderers, OpaqueBlitReplacesWhatLiesBelow) {
  // The picture is half transparent, but a last argument of 0 in BlitImage ignores its alpha. With
  // 1, the same blit would mix to about {128, 0, 127}.
  int picture = LoadPicture("half.png", zktest::SolidPng(4, 4, {255, 0, 0}, 128));
  FillBox(0, 0, 800, 600, PackRgb(0, 0, 255));
  BlitImage(10, 10, picture, 0);
  EXPECT_TRUE(Near(PixelAt(11, 11), {255, 0, 0}));
}

TEST_P(Renderers, BoxEdgesRightAndBottomExclusive) {
  unsigned white = PackRgb(255, 255, 255);
  // Covers x 10 to 19 and y 10 to 14. The checks take the first and last pixel inside, then one
  // just past each of the four sides.
  FillBox(10, 10, 20, 15, white);
  EXPECT_TRUE(Near(PixelAt(10, 10), {255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(19, 14), {255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(20, 10), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(10, 15), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(9, 10), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(10, 9), {0, 0, 0}));

  FillBox(50, 50, 50, 60, white);  // no width: nothing
  EXPECT_TRUE(Near(PixelAt(50, 55), {0, 0, 0}));
}

TEST_P(Renderers, OutlineIsTheInsideBorderBlendedOnce) {
  // The far edges are exclusive as in FillBox, so the border runs along x 30 and 39 and y 30 and
  // 35.
  OutlineBox(30, 30, 40, 36, PackRgb(255, 255, 255));
  // The first entry spells out std::pair, and the bare braces after it take their type from that.
  // The points are the four corners, then one on each side.
  for (auto [x, y] : {std::pair{30, 30}, {39, 30}, {30, 35}, {39, 35}, {35, 30}, {35, 35}, {30, 33}, {39, 33}})
    EXPECT_TRUE(Near(PixelAt(x, y), {255, 255, 255})) << x << "," << y;
  // Two points inside the border, which must stay empty, then one just beyond each side.
  for (auto [x, y] : {std::pair{31, 31}, {38, 34}, {40, 30}, {30, 36}, {29, 30}, {30, 29}})
    EXPECT_TRUE(Near(PixelAt(x, y), {0, 0, 0})) << x << "," << y;

  // Corners and edges alike take the blend once.
  SelectBlend(kBlendAdd, 100);
  OutlineBox(100, 100, 110, 110, PackRgb(100, 100, 100));
  SelectBlend(kBlendNone, 0);
  // 100 * 100 / 255 is 39.2, so each channel reads 39; a corner drawn by both of its edges would
  // read about 78.
  Rgb once = AddOnto({100, 100, 100}, 100 / 255.0, {0, 0, 0});
  EXPECT_TRUE(Near(PixelAt(100, 100), once));
  EXPECT_TRUE(Near(PixelAt(109, 109), once));
  EXPECT_TRUE(Near(PixelAt(105, 100), once));
  EXPECT_TRUE(Near(PixelAt(100, 105), once));
}

// A 4 x 4 picture in four 2 x 2 quadrants: red, green / blue, white.
std::vector<std::uint8_t> QuadrantPng() {
  const Rgb colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Halving the coordinates picks the quadrant: (3, 0) gives 0 * 2 + 1 = 1, green, and (0, 2)
      // gives 1 * 2 + 0 = 2, blue.
      const Rgb& c = colours[(y / 2) * 2 + x / 2];
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                               static_cast<std::uint8_t>(c.b), 255});
    }
  }
  return zktest::RgbaPng(4, 4, rgba);
}

TEST_P(Renderers, SubPicturesShowTheirRectangleOnly) {
  int picture = LoadPicture("quad.png", QuadrantPng());
  // Columns 2 and 3 of rows 0 and 1, the green quadrant. Red, blue and white border on it, so a
  // rectangle that is off by one shows a wrong colour.
  int green = MakeSubImage(2, 0, 2, 2, picture);
  ASSERT_NE(green, -1);
  BlitImage(100, 100, green, 1);
  EXPECT_TRUE(Near(PixelAt(100, 100), {0, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(101, 101), {0, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(102, 100), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(100, 102), {0, 0, 0}));

  // A sub-picture of a sub-picture, and a part blit clipped to the sub-picture's own area.
  int lower = MakeSubImage(0, 2, 4, 2, picture);
  // The offset counts from the corner of lower, not of the whole picture: (2, 0) there is (2, 2)
  // in the picture, the white quadrant.
  int white = MakeSubImage(2, 0, 2, 2, lower);
  BlitImage(200, 200, white, 1);
  EXPECT_TRUE(Near(PixelAt(200, 200), {255, 255, 255}));
  // Asks for columns 1 to 4 and rows -1 to 2 of a 2 x 2 part, so only column 1 of rows 0 and 1
  // exists. What is cut leaves a gap instead of moving the rest: row -1 would fall on y 300, so
  // row 0 still lands on y 301.
  BlitImagePart(300, 300, 1, -1, 4, 4, green);
  EXPECT_TRUE(Near(PixelAt(300, 301), {0, 255, 0}));  // cut: column 1 row 0 of the green part
  EXPECT_TRUE(Near(PixelAt(300, 300), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(301, 301), {0, 0, 0}));    // the picture's white never leaks in
  EXPECT_TRUE(Near(PixelAt(300, 303), {0, 0, 0}));

  // Outside the picture: refused.
  EXPECT_EQ(MakeSubImage(3, 0, 2, 2, picture), -1);
  // An empty rectangle is refused as well, as are a negative corner and a handle that names no
  // picture.
  EXPECT_EQ(MakeSubImage(0, 0, 0, 2, picture), -1);
  EXPECT_EQ(MakeSubImage(-1, 0, 2, 2, picture), -1);
  EXPECT_EQ(MakeSubImage(0, 0, 1, 1, 12345), -1);

  // The pixels are shared: the sub-picture still draws after its picture is released.
  ReleaseHandle(picture);
  // Green was drawn elsewhere before; after the wipe, the pixel checked below can only come from
  // the next blit.
  WipeBackBuffer();
  EXPECT_EQ(BlitImage(10, 10, green, 1), 0);
  EXPECT_TRUE(Near(PixelAt(10, 10), {0, 255, 0}));
  // The released handle itself no longer draws, although its pixels live on in the sub-picture.
  EXPECT_EQ(BlitImage(10, 10, picture, 1), -1);
}

TEST_P(Renderers, FractionalPositionsDrawAtTheCoveredPixels) {
  int picture = LoadPicture("quad.png", QuadrantPng());
  // Spans x 10.25 to 12.25 and y 20.25 to 22.25. The pixel centres 10.5 and 11.5 lie inside and
  // 12.5 does not, so the picture stays two pixels wide, without a blended edge.
  EXPECT_EQ(BlitImagePartAtFloat(10.25f, 20.25f, 0, 0, 2, 2, picture), 0);
  EXPECT_TRUE(Near(PixelAt(10, 20), {255, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(11, 21), {255, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(12, 20), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(10, 22), {0, 0, 0}));
  // Whole numbers as floats land where the integer blit does.
  BlitImagePartAtFloat(50.0f, 60.0f, 2, 2, 2, 2, picture);
  BlitImagePart(70, 60, 2, 2, 2, 2, picture);
  EXPECT_TRUE(Near(PixelAt(50, 60), {255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(70, 60), {255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(52, 60), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(72, 60), {0, 0, 0}));
  // A glide that stalls a hair short of its cell (float steps of a fifth never quite arrive) is
  // drawn on the cell, on every renderer.
  BlitImagePartAtFloat(99.99997f, 119.99997f, 2, 2, 2, 2, picture);
  EXPECT_TRUE(Near(PixelAt(100, 120), {255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(101, 121), {255, 255, 255}));
  // Cutting off the fraction would start the picture at 99, which this check rules out.
  EXPECT_TRUE(Near(PixelAt(99, 119), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(102, 120), {0, 0, 0}));
}

// 4 x 2: row 0 red with a yellow first pixel, row 1 blue.
std::vector<std::uint8_t> MarkerPng() {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The single yellow pixel tells a half turn from a flip: turned, it ends at the bottom
      // right; flipped top to bottom, it would be at the bottom left.
      if (y == 0 && x == 0) rgba.insert(rgba.end(), {255, 255, 0, 255});
      else if (y == 0) rgba.insert(rgba.end(), {255, 0, 0, 255});
      else rgba.insert(rgba.end(), {0, 0, 255, 255});
    }
  }
  return zktest::RgbaPng(4, 2, rgba);
}

TEST_P(Renderers, TurnedBlitsTurnAboutTheCentre) {
  int marker = LoadPicture("marker.png", MarkerPng());
  // Unturned: centred on (100, 100), so x 98..101 and y 99..100.
  BlitImageRotated(100, 100, 1.0, 0.0, marker);
  // Yellow, red and blue fix the orientation, and the three black checks fix the left, right and
  // top edges.
  EXPECT_TRUE(Near(PixelAt(98, 99), {255, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(101, 99), {255, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(98, 100), {0, 0, 255}));
  EXPECT_TRUE(Near(PixelAt(97, 99), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(102, 99), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(98, 98), {0, 0, 0}));

  // Pi: upside down, the first pixel now at the bottom right.
  BlitImageRotatedAtFloat(200.0f, 100.0f, 1.0, kPi, marker);
  // The half turn brings the blue row to the top, and the red row below it now runs backwards,
  // ending in yellow.
  EXPECT_TRUE(Near(PixelAt(198, 99), {0, 0, 255}));
  EXPECT_TRUE(Near(PixelAt(201, 99), {0, 0, 255}));
  EXPECT_TRUE(Near(PixelAt(198, 100), {255, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(201, 100), {255, 255, 0}));

  // Scale 2 about (300, 100): x 296..303, y 98..101, the first pixel now 2 x 2.
  BlitImageRotated(300, 100, 2.0, 0.0, marker);
  EXPECT_TRUE(Near(PixelAt(296, 98), {255, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(297, 99), {255, 255, 0}));
  // The opposite corner of the enlarged picture; the two checks after it lie one pixel beyond its
  // right and bottom edges.
  EXPECT_TRUE(Near(PixelAt(303, 101), {0, 0, 255}));
  EXPECT_TRUE(Near(PixelAt(304, 100), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(300, 102), {0, 0, 0}));
}

TEST_P(Renderers, WipeClearsToBlackAndOnlyTheBackBufferIsATarget) {
  FillBox(0, 0, 800, 600, PackRgb(255, 255, 255));
  EXPECT_EQ(WipeBackBuffer(), 0);
  EXPECT_TRUE(Near(PixelAt(0, 0), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(799, 599), {0, 0, 0}));
  // Selecting the back buffer succeeds, while another number is refused with -1.
  EXPECT_EQ(SelectRenderTarget(kBackBuffer), 0);
  EXPECT_EQ(SelectRenderTarget(3), -1);
}

TEST(Colours, PackRgbKeepsEachChannel) {
  EXPECT_EQ(PackRgb(0, 0, 0), 0u);
  // Red is the high byte and blue the low one: 255, 191 and 63 are FF, BF and 3F.
  EXPECT_EQ(PackRgb(255, 191, 63), 0xFFBF3Fu);
  // 300 is held to FF and -5 to 00, so an excess in one channel cannot spill into its neighbour.
  EXPECT_EQ(PackRgb(300, -5, 63), 0xFF003Fu);  // out of range: held to 0..255
  EXPECT_NE(PackRgb(1, 2, 3), PackRgb(3, 2, 1));
}

TEST(Blend, UnknownModesAreRefused) {
  // Needs no started platform, since the call only selects a mode for later drawing.
  EXPECT_EQ(SelectBlend(7, 0), -1);
  EXPECT_EQ(SelectBlend(kBlendAlpha, 128), 0);
  // Ends on kBlendNone, so no blend mode carries over into the tests that follow.
  EXPECT_EQ(SelectBlend(kBlendNone, 0), 0);
}

// Uses no fixture, so nothing has started the platform: each of these calls must return -1 instead
// of reaching for a renderer that is not there.
TEST(Drawing, NothingDrawsBeforeStartUp) {
  EXPECT_EQ(FillBox(0, 0, 10, 10, 0), -1);
  EXPECT_EQ(WipeBackBuffer(), -1);
  EXPECT_EQ(PresentFrame(), -1);
  EXPECT_EQ(LoadImageToHandle("nothing.png", 1), -1);
}

}  // namespace

namespace {

using zktest::Near;
using zktest::PixelAt;

// For checks on the software renderer alone, among them the exact pixels that a turned picture
// covers.
class SoftwareRenderer : public zktest::PlatformTest {
 protected:
  SoftwareRenderer() : PlatformTest("software") {}
};

TEST_F(SoftwareRenderer, DrawsIntoTheWindowUnscaledAndScaled) {
  // Makes sure the software path is really in use, as the checks below would prove nothing about
  // it otherwise.
  ASSERT_TRUE(sdlp::SoftwareRenderer());
  int picture = LoadPicture("half.png", zktest::SolidPng(4, 4, {255, 0, 0}, 128));
  // A scaled window: the picture drawn at its own size, then shown twice as large.
  SDL_SetWindowSize(sdlp::MainWindow(), 1600, 1200);
  // Lets the platform handle the new window size before anything is drawn at it.
  PumpWindowMessages();
  FillBox(0, 0, 800, 600, PackRgb(0, 0, 255));
  EXPECT_EQ(BlitImage(10, 10, picture, 1), 0);
  // Picture pixel 10 fills window pixels 20 and 21, while 19 still belongs to picture pixel 9 and
  // stays blue. Red at alpha 128 over blue gives {128, 0, 127}.
  EXPECT_TRUE(Near(PixelAt(21, 21), {128, 0, 127}));  // read back in window pixels: picture (10, 10) at twice
  EXPECT_TRUE(Near(PixelAt(19, 19), {0, 0, 255}));
  // Back at the picture's size: straight into the window again.
  SDL_SetWindowSize(sdlp::MainWindow(), 800, 600);
  PumpWindowMessages();
  FillBox(0, 0, 800, 600, PackRgb(0, 0, 255));
  EXPECT_EQ(BlitImage(10, 10, picture, 1), 0);
  EXPECT_TRUE(Near(PixelAt(11, 11), {128, 0, 127}));
}

// Turned and scaled at fractional centres: exactly the pixels whose centres fall inside the turned
// picture are drawn (those within a hair of its edge may go either way).
TEST_F(SoftwareRenderer, TurnedPicturesCoverThePixelsWhoseCentresFallInside) {
  // The centre of the turn in pixels, with the angle in radians.
  struct Case {
    float x, y;
    double scale, angle;
  };
  const Case cases[] = {{100.3f, 100.7f, 1.0, 0.5},  {200.5f, 100.5f, 1.0, kPi}, {300.25f, 100.75f, 1.5, 2.0},
                        {400.1f, 100.9f, 0.75, -1.0}, {500.0f, 100.0f, 2.0, 0.0}, {600.6f, 100.2f, 1.0, kPi / 2}};
  int picture = LoadPicture("red.png", zktest::SolidPng(10, 6, {255, 0, 0}));
  for (const Case& c : cases) {
    // Each case starts from black, so no red from an earlier one can pass for coverage.
    WipeBackBuffer();
    ASSERT_EQ(BlitImageRotatedAtFloat(c.x, c.y, c.scale, c.angle, picture), 0);
    // A block of 60 x 60 around the centre is ample: the largest picture, 20 x 12 at scale 2,
    // reaches less than 12 pixels from its centre at any angle.
    const int left = static_cast<int>(c.x) - 30, top = static_cast<int>(c.y) - 30;
    std::vector<std::uint32_t> pixels = zktest::ReadPixels(left, top, 60, 60);
    const double halfW = 10 * c.scale / 2, halfH = 6 * c.scale / 2;
    for (int row = 0; row < 60; ++row) {
      for (int column = 0; column < 60; ++column) {
        // Pixels are judged by their centres, hence the 0.5.
        double dx = left + column + 0.5 - c.x, dy = top + row + 0.5 - c.y;
        // Turned back into the picture's frame.
        double u = dx * std::cos(c.angle) + dy * std::sin(c.angle), v = dy * std::cos(c.angle) - dx * std::sin(c.angle);
        // The distance to the nearest edge, positive inside and negative outside. At scale 2 about
        // (500, 100), pixel (509, 105) is 9.5 and 5.5 away from the centre against halves of 10
        // and 6, so the margin is 0.5 and it must be red; (510, 100) gives -0.5 and must not.
        double margin = std::min(halfW - std::abs(u), halfH - std::abs(v));
        // On the edge itself rounding decides. In the second case pixel column 205 lies exactly 5
        // from the centre, which is half the width.
        if (std::abs(margin) < 1e-3) continue;
        // An exact comparison without the top byte: a pixel blended at the edge would not count as
        // red.
        bool red = (pixels[row * 60 + column] & 0xFFFFFFu) == 0xFF0000u;
        ASSERT_EQ(red, margin > 0) << "centre " << c.x << "," << c.y << " angle " << c.angle << " scale " << c.scale
                                   << ": pixel " << left + column << "," << top + row;
      }
    }
  }
}

TEST_F(SoftwareRenderer, BlitsClipAtEveryEdge) {
  int picture = LoadPicture("green.png", zktest::SolidPng(16, 16, {0, 255, 0}));
  // Four positions that overlap a corner of the screen, then three that lie wholly outside it.
  for (auto [x, y] : {std::pair{-8, -8}, {792, -8}, {-8, 592}, {792, 592}, {-100, 300}, {900, 300}, {300, 700}}) {
    // A blit that is cut, or not visible at all, still counts as a success.
    EXPECT_EQ(BlitImage(x, y, picture, 1), 0) << x << "," << y;
    EXPECT_EQ(BlitImagePartAtFloat(static_cast<float>(x), static_cast<float>(y), 0, 0, 16, 16, picture), 0);
  }
  // From -8, a picture of 16 pixels leaves 0 to 7 on the screen.
  EXPECT_TRUE(Near(PixelAt(0, 0), {0, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(7, 7), {0, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(8, 8), {0, 0, 0}));
  // From 792 and 592 the picture would run to 807 and 607; it is cut at the last pixel, and 791
  // and 591 lie just before it.
  EXPECT_TRUE(Near(PixelAt(799, 599), {0, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(791, 591), {0, 0, 0}));
}

}  // namespace
