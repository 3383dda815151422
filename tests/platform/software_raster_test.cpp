// The software rasteriser against a model of the blend formulas, pixel for pixel over the whole
// picture: what later opaque commands cover is left out of a band, so scenes where covers are
// whole, partial, mid-band, partly clear or not opaque at all must still draw every pixel.
#include "platform.h"
#include "platform_test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  int handle = -1;
  std::uint8_t At(int x, int y, int channel) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + channel]; }
};

// An opaque ground in colours that change along both axes.
Picture Ground(int width, int height) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.rgba.insert(p.rgba.end(), {std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t(x ^ y), 255});
  return p;
}

// A frame: solid along its top and sides, a clear hole, and a half-clear stripe in the hole.
Picture Frame() {
  Picture p{400, 160, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int alpha = (y < 32 || x < 32 || x >= 360) ? 255 : (y >= 96 && y < 128 && x >= 100 && x < 200) ? 128 : 0;
      p.rgba.insert(p.rgba.end(), {std::uint8_t(200 - x / 4), std::uint8_t(30 + y), std::uint8_t(x * 3), std::uint8_t(alpha)});
    }
  return p;
}

// A jewel: a disc with a soft rim and a partly clear highlight, clear corners.
Picture Jewel() {
  Picture p{32, 32, {}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      int d2 = (2 * x - 31) * (2 * x - 31) + (2 * y - 31) * (2 * y - 31);  // four times the distance squared
      int alpha = d2 > 4 * 14 * 14 ? 0 : d2 > 4 * 12 * 12 ? 60 + (4 * 14 * 14 - d2) / 2 : (x > 8 && x < 14 && y > 8 && y < 14) ? 200 : 255;
      p.rgba.insert(p.rgba.end(), {std::uint8_t(40 + x * 6), 90, std::uint8_t(250 - y * 5), std::uint8_t(std::min(alpha, 255))});
    }
  return p;
}

// A wide line of "text": solid runs of 70 pixels, clear gaps of 120, soft edges between.
Picture Wide() {
  Picture p{300, 40, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int at = (x + y) % 200;
      int alpha = at < 5 ? 40 * (at + 1) : at < 75 ? 255 : at < 80 ? 250 - 40 * (at - 75) : 0;
      p.rgba.insert(p.rgba.end(), {std::uint8_t(x), std::uint8_t(255 - x), std::uint8_t(y * 6), std::uint8_t(alpha)});
    }
  return p;
}

enum Kind { kFill, kBlit, kOpaque, kPart };
enum { kGround, kFrame, kJewel, kWide, kPictures };

// One drawing call under a blend: a box (x, y, w, h in colour), or a picture (part: from sx, sy)
// with its top-left corner at (x, y).
struct Step {
  Kind kind;
  int mode, param;
  int x, y, w, h;
  int picture = 0;
  unsigned colour = 0;
  int sx = 0, sy = 0;
};

Step Box(int mode, int param, int x, int y, int w, int h, unsigned colour) { return {kFill, mode, param, x, y, w, h, 0, colour}; }
Step Blit(int mode, int param, int picture, int x, int y) { return {kBlit, mode, param, x, y, 0, 0, picture}; }
Step Opaque(int picture, int x, int y) { return {kOpaque, kBlendNone, 0, x, y, 0, 0, picture}; }
Step Part(int picture, int x, int y, int sx, int sy, int w, int h) { return {kPart, kBlendNone, 0, x, y, w, h, picture, 0, sx, sy}; }

// The formulas, rounded to nearest.
int Div255(int x) { return (2 * x + 255) / 510; }
int Over(int s, int t, int a) { return Div255(s * a + t * (255 - a)); }
int Added(int s, int t, int a) { return std::min(255, t + Div255(s * a)); }

// The picture the steps should make, from black, as 0xRRGGBB.
class Model {
 public:
  Model() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, 0) {}
  void Apply(const Step& s, const std::vector<Picture>& pictures) {
    if (s.kind == kFill) {
      for (int y = std::max(s.y, 0); y < std::min(s.y + s.h, kHeight); ++y)
        for (int x = std::max(s.x, 0); x < std::min(s.x + s.w, kWidth); ++x)
          Blend(x, y, {int(s.colour >> 16 & 255), int(s.colour >> 8 & 255), int(s.colour & 255)}, 255, s.mode, s.param);
      return;
    }
    const Picture& p = pictures[s.picture];
    int sx = s.kind == kPart ? s.sx : 0, sy = s.kind == kPart ? s.sy : 0;
    int w = s.kind == kPart ? s.w : p.width, h = s.kind == kPart ? s.h : p.height;
    for (int v = std::max(sy, 0); v < std::min(sy + h, p.height); ++v)
      for (int u = std::max(sx, 0); u < std::min(sx + w, p.width); ++u) {
        int x = s.x + u - sx, y = s.y + v - sy;
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
        zktest::Rgb colour{p.At(u, v, 0), p.At(u, v, 1), p.At(u, v, 2)};
        Blend(x, y, colour, s.kind == kOpaque ? 255 : p.At(u, v, 3), s.mode, s.param);
      }
  }
  std::uint32_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kWidth + x]; }

 private:
  void Blend(int x, int y, zktest::Rgb s, int alpha, int mode, int param) {
    std::uint32_t& pixel = pixels_[static_cast<std::size_t>(y) * kWidth + x];
    int t[3] = {int(pixel >> 16 & 255), int(pixel >> 8 & 255), int(pixel & 255)}, c[3] = {s.r, s.g, s.b};
    int a = mode == kBlendNone ? alpha : Div255(alpha * param);
    for (int i = 0; i < 3; ++i) t[i] = mode == kBlendAdd ? Added(c[i], t[i], a) : Over(c[i], t[i], a);
    pixel = static_cast<std::uint32_t>(t[0] << 16 | t[1] << 8 | t[2]);
  }
  std::vector<std::uint32_t> pixels_;
};

struct Scene {
  const char* what;
  std::vector<Step> steps;
};

class SoftwareRaster : public zktest::PlatformTest {
 protected:
  SoftwareRaster() : PlatformTest("software") {}
  void SetUp() override {
    zktest::PlatformTest::SetUp();
    pictures_ = {Ground(800, 96), Frame(), Jewel(), Wide()};
    for (std::size_t i = 0; i < pictures_.size(); ++i) {
      Picture& p = pictures_[i];
      p.handle = LoadPicture("p" + std::to_string(i) + ".png", zktest::RgbaPng(p.width, p.height, p.rgba));
    }
  }
  // Draws the scene after a wipe, as the game draws a frame.
  void Draw(const Scene& scene) {
    WipeBackBuffer();
    for (const Step& s : scene.steps) {
      SelectBlend(s.mode, s.param);
      const Picture& p = pictures_[s.picture];
      switch (s.kind) {
        case kFill:
          FillBox(s.x, s.y, s.x + s.w, s.y + s.h, s.colour);
          break;
        case kBlit:
        case kOpaque:
          BlitImage(s.x, s.y, p.handle, s.kind == kBlit ? 1 : 0);
          break;
        case kPart:
          BlitImagePart(s.x, s.y, s.sx, s.sy, s.w, s.h, p.handle);
          break;
      }
    }
    SelectBlend(kBlendNone, 0);
  }
  // Every pixel on the display against the model of the scene; the first wrong one, if any.
  std::string FirstWrongPixel(const Scene& scene) {
    Model model;
    for (const Step& s : scene.steps) model.Apply(s, pictures_);
    std::vector<std::uint32_t> shown = zktest::ReadPixels(0, 0, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        std::uint32_t got = shown[static_cast<std::size_t>(y) * kWidth + x] & 0xFFFFFFu, want = model.At(x, y);
        if (got == want) continue;
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, not %06X", x, y, static_cast<unsigned>(got),
                      static_cast<unsigned>(want));
        return text;
      }
    return "";
  }
  std::vector<Picture> pictures_;
};

const unsigned kRed = 0xC02010, kGreen = 0x20C040, kWhite = 0xFFFFFF;

const Scene kScenes[] = {
    {"the ground over the wipe, band-aligned and not", {Opaque(kGround, 0, 64), Blit(kBlendNone, 0, kGround, 0, 200)}},
    {"a box under the ground is hidden, one beside it is not",
     {Box(kBlendNone, 0, 0, 0, 800, 600, kRed), Box(kBlendNone, 0, 100, 40, 300, 50, kGreen),
      Blit(kBlendNone, 0, kGround, 0, 32), Box(kBlendNone, 0, 100, 130, 300, 40, kGreen)}},
    {"the ground ends mid-band: the bands it cuts keep what lies below",
     {Box(kBlendNone, 0, 0, 0, 800, 600, kGreen), Blit(kBlendNone, 0, kGround, 0, 20),
      Blit(kBlendNone, 0, kGround, -3, 250)}},
    {"a frame's hole and its half-clear stripe show what lies below, to the pixel beside its side",
     {Box(kBlendNone, 0, 0, 0, 800, 600, kRed), Opaque(kGround, 0, 64), Blit(kBlendNone, 0, kJewel, 300, 150),
      Box(kBlendNone, 0, 0, 352, 33, 32, kGreen), Blit(kBlendNone, 0, kFrame, 200, 48), Blit(kBlendNone, 0, kFrame, 0, 320), Blit(kBlendNone, 0, kFrame, 450, 416)}},
    {"boxes a pixel wider than the cover on either side show there",
     {Box(kBlendNone, 0, 0, 0, 800, 600, kRed), Box(kBlendNone, 0, 99, 64, 50, 32, kGreen), Box(kBlendNone, 0, 300, 64, 101, 32, kGreen),
      Part(kGround, 100, 64, 0, 0, 300, 32)}},
    {"the frame's solid corner covers as a part; its hole does not",
     {Box(kBlendNone, 0, 0, 0, 800, 600, kRed), Part(kFrame, 64, 128, 0, 0, 64, 32), Part(kFrame, 64, 256, 0, 0, 40, 64),
      Part(kFrame, 300, 256, 50, 40, 200, 100), Part(kFrame, 700, 500, 300, 0, 200, 200)}},
    {"a box at alpha 255 covers, at 254 and additive it does not",
     {Box(kBlendNone, 0, 0, 0, 800, 600, kWhite), Blit(kBlendNone, 0, kJewel, 50, 10),
      Box(kBlendAlpha, 255, 0, 0, 800, 64, 0x102030), Blit(kBlendNone, 0, kJewel, 50, 70),
      Box(kBlendAlpha, 254, 0, 64, 800, 64, 0x102030), Blit(kBlendNone, 0, kJewel, 50, 140),
      Box(kBlendAdd, 255, 0, 128, 800, 64, 0x102030)}},
    {"a picture at alpha 255 covers like an opaque one, at 200 it does not",
     {Box(kBlendNone, 0, 0, 0, 800, 600, kRed), Blit(kBlendAlpha, 255, kGround, 0, 64), Blit(kBlendAlpha, 200, kGround, 0, 256),
      Blit(kBlendAdd, 255, kGround, 0, 416)}},
    {"jewels at odd places, cut by the picture's edges, under each blend",
     {Box(kBlendNone, 0, 0, 0, 800, 600, 0x334455), Blit(kBlendNone, 0, kJewel, -5, -7), Blit(kBlendNone, 0, kJewel, 101, 33),
      Blit(kBlendNone, 0, kJewel, 797, 590), Blit(kBlendAlpha, 160, kJewel, 403, 301), Blit(kBlendAdd, 100, kJewel, 411, 309),
      Blit(kBlendNone, 0, kJewel, 96, 96)}},
    {"a wide picture's long solid runs and long clear gaps, under each blend",
     {Opaque(kGround, 0, 0), Opaque(kGround, 0, 300), Blit(kBlendNone, 0, kWide, 13, 70), Blit(kBlendAlpha, 200, kWide, 250, 300),
      Blit(kBlendAdd, 90, kWide, -40, 580), Blit(kBlendNone, 0, kWide, 555, 331)}},
    {"a fade over a whole scene, a jewel after it",
     {Opaque(kGround, 0, 0), Opaque(kGround, 0, 96), Blit(kBlendNone, 0, kJewel, 64, 32), Blit(kBlendNone, 0, kFrame, 0, 0),
      Blit(kBlendNone, 0, kWide, 100, 100), Box(kBlendAlpha, 15, 0, 0, 800, 600, 0), Blit(kBlendNone, 0, kJewel, 400, 300)}},
};

TEST_F(SoftwareRaster, EveryPixelFollowsTheFormulasWhateverCoversIt) {
  for (const Scene& scene : kScenes) {
    Draw(scene);
    EXPECT_EQ(FirstWrongPixel(scene), "") << scene.what;
    ASSERT_EQ(PresentFrame(), 0);
  }
}

// The second frame changes a few tiles: they are drawn alone, their bands starting where the
// tiles do, with covers cut by the tiles' edges.
TEST_F(SoftwareRaster, AFrameDrawnInPartsFollowsTheFormulas) {
  auto scene = [](int jewelX, int frameY) {
    return Scene{"", {Box(kBlendNone, 0, 0, 0, 800, 600, kRed), Opaque(kGround, 0, 40), Blit(kBlendNone, 0, kJewel, jewelX, 70),
                      Blit(kBlendNone, 0, kFrame, 300, frameY), Box(kBlendAlpha, 100, 0, 0, 800, 600, 0x0000FF)}};
  };
  const Scene first = scene(100, 200), second = scene(170, 210);
  ASSERT_EQ(PumpWindowMessages(), 0);
  Draw(first);
  ASSERT_EQ(PresentFrame(), 0);
  ASSERT_EQ(PumpWindowMessages(), 0);
  Draw(second);
  ASSERT_EQ(PresentFrame(), 0);
  EXPECT_EQ(FirstWrongPixel(second), "");
}

}  // namespace
