// Fades drawn over a kept picture of the scene under them: every frame of a fade shows what a
// whole redraw of its list shows, whether the scene stands still, moves (a picture, or a turned one
// by a fraction of a pixel) or draws another picture in a released one's place; the kept picture
// is freed once the fade is over.
#include "platform.h"
#include "platform_test_support.h"
#include "veil_layer.h"

#include <string>
#include <vector>

namespace {

using zktest::Near;
using zktest::PixelAt;
using zktest::Rgb;

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0};

// One frame of a case: the scene (a background and a picture at pictureX), its veil (black, or
// white when added; strength 0 for none), and the cursor drawn over the veil at cursorX.
struct VeilFrame {
  int pictureX;
  int veilMode, veilStrength;
  int cursorX;
  bool newPicture = false;  // the picture is released before this frame and another loaded
  bool held;                // the kept picture is there after this frame
  float turnedX = 0.0f;     // a turned picture's centre under the veil (0: none)
};

struct VeilCase {
  const char* what;
  std::vector<VeilFrame> frames;
};

class Veiling : public zktest::PlatformTest {
 protected:
  Veiling() : PlatformTest("software") {}

  void Frame(const VeilFrame& frame) {
    ASSERT_EQ(PumpWindowMessages(), 0);
    WipeBackBuffer();
    FillBox(0, 0, 800, 600, PackRgb(0, 0, 96));
    BlitImage(frame.pictureX, 200, picture_, 1);
    if (frame.turnedX > 0.0f) BlitImageRotatedAtFloat(frame.turnedX, 400.0f, 1.0, 0.3, turned_);
    if (frame.veilStrength > 0) {
      SelectBlend(frame.veilMode, frame.veilStrength);
      unsigned colour = frame.veilMode == kBlendAdd ? PackRgb(255, 255, 255) : PackRgb(0, 0, 0);
      FillBox(0, 0, 800, 600, colour);
      SelectBlend(kBlendNone, 0);
    }
    BlitImage(frame.cursorX, 400, cursor_, 1);
    ASSERT_EQ(PresentFrame(), 0);
  }

  int picture_ = -1, cursor_ = -1, turned_ = -1, loaded_ = 0;
  Rgb pictureColour_ = kRed;

 public:
  void Run(const VeilCase& c) {
    sdlp::DropVeilLayer();
    pictureColour_ = kRed;
    picture_ = LoadPicture("picture0.png", zktest::SolidPng(40, 40, pictureColour_));
    cursor_ = LoadPicture("cursor.png", zktest::SolidPng(16, 16, kGreen, 200));
    turned_ = LoadPicture("turned.png", zktest::SolidPng(60, 20, kRed));
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const VeilFrame& frame = c.frames[i];
      const std::string what = std::string(c.what) + ", frame " + std::to_string(i);
      if (frame.newPicture) {
        ReleaseHandle(picture_);
        pictureColour_ = pictureColour_.r ? kGreen : kRed;
        picture_ = LoadPicture("picture" + std::to_string(++loaded_) + ".png", zktest::SolidPng(40, 40, pictureColour_));
      }
      Frame(frame);
      ASSERT_TRUE(zktest::ShowsWholeRedraw()) << what;
      if (frame.veilMode == kBlendAlpha && frame.veilStrength > 0) {
        // The picture shows through the black veil, darkened by its strength.
        const int keep = 255 - frame.veilStrength;
        Rgb want{pictureColour_.r * keep / 255, pictureColour_.g * keep / 255, pictureColour_.b * keep / 255};
        EXPECT_TRUE(Near(PixelAt(frame.pictureX + 20, 220), want)) << what;
      }
      EXPECT_EQ(sdlp::HoldsVeilLayer(), frame.held) << what;
    }
    ReleaseHandle(picture_);
    ReleaseHandle(cursor_);
    ReleaseHandle(turned_);
  }
};

TEST_F(Veiling, EveryFrameOfAFadeIsItsWholeRedraw) {
  const int A = kBlendAlpha, D = kBlendAdd;
  const VeilCase cases[] = {
      {"a fade-in over a still scene, then none",
       {{100, A, 250, 300, false, false},
        {100, A, 245, 300, false, true},
        {100, A, 240, 300, false, true},
        {100, A, 5, 300, false, true},
        {100, A, 0, 300, false, false}}},
      {"the cursor moves over the fade",
       {{100, A, 200, 300, false, false}, {100, A, 195, 320, false, true}, {100, A, 190, 700, false, true}}},
      {"the scene moves under the fade",
       {{100, A, 200, 300, false, false},
        {100, A, 195, 300, false, true},
        {160, A, 190, 300, false, false},
        {160, A, 185, 300, false, true}}},
      {"a picture released and another loaded under the fade",
       {{100, A, 200, 300, false, false},
        {100, A, 195, 300, false, true},
        {100, A, 190, 300, true, false},
        {100, A, 185, 300, false, true}}},
      // Turned, a picture's place is kept to a fraction of a pixel, which moves its edge pixels.
      {"a turned picture moves by a fraction of a pixel under the fade",
       {{100, A, 200, 300, false, false, 300.0f},
        {100, A, 195, 300, false, true, 300.0f},
        {100, A, 190, 300, false, false, 300.2f},
        {100, A, 185, 300, false, true, 300.2f},
        {100, A, 180, 300, false, false, 300.45f}}},
      {"an added white veil (a flash)", {{100, D, 100, 300, false, false}, {100, D, 80, 300, false, true}}},
      {"a veil that stays while the cursor moves (a dialog)",
       {{100, A, 128, 300, false, false}, {100, A, 128, 320, false, false}, {100, A, 128, 340, false, false}}},
      {"a fade whose veil goes and comes back",
       {{100, A, 200, 300, false, false},
        {100, A, 195, 300, false, true},
        {100, A, 0, 300, false, false},
        {100, A, 190, 300, false, false},
        {100, A, 185, 300, false, true}}},
  };
  for (const VeilCase& c : cases) {
    Run(c);
    if (HasFailure()) return;
  }
}

}  // namespace
