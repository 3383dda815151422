// Helpers for the SDL platform tests: a started platform on a chosen renderer, pixel readback,
// PNG files written with libpng, and a scratch folder per test.
#pragma once

#include "frame_present.h"
#include "text_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zktest {

struct Rgb {
  int r, g, b;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

// Channel-wise within `tolerance` (renderers round differently by one).
::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance = 1);

// The back buffer's colour at a picture pixel (window at 800 x 600, so picture = window pixels),
// with what the frame has drawn so far (drawing reaches the back buffer when a frame is presented).
Rgb PixelAt(int x, int y);

// The back buffer's pixels in an area (0xAARRGGBB, rows one after the other), read as PixelAt does.
std::vector<std::uint32_t> ReadPixels(int x, int y, int width, int height);

// Whether the picture on the display is the frame presented last drawn whole from its list, in
// every pixel's colour (the window 800 x 600); else where it first differs.
::testing::AssertionResult ShowsWholeRedraw();

// Makes, and changes into, an empty folder of this test's own.
std::string EnterScratchFolder();
void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

// A PNG written by libpng. `rows` holds height rows of packed samples as the colour type and bit
// depth lay them out; `palette` (RGB triples) and `transparency` only for the types that use them.
std::vector<std::uint8_t> EncodePng(int width, int height, int colourType, int bitDepth,
                                    const std::vector<std::uint8_t>& rows,
                                    const std::vector<std::uint8_t>& palette = {},
                                    const std::vector<std::uint8_t>& transparency = {});
// An 8-bit RGBA PNG from RGBA samples.
std::vector<std::uint8_t> RgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba);
// A width x height picture of one RGBA colour.
std::vector<std::uint8_t> SolidPng(int width, int height, Rgb colour, int alpha = 255);

// Starts the platform on the named SDL render driver ("" = the platform's own choice) and ends it
// after the test; the test runs in its own scratch folder.
class PlatformTest : public ::testing::Test {
 protected:
  explicit PlatformTest(std::string renderDriver = "") : renderDriver_(std::move(renderDriver)) {}
  void SetUp() override;
  void TearDown() override;
  // Writes a PNG into the scratch folder and loads it at once; fails the test on -1.
  int LoadPicture(const std::string& name, const std::vector<std::uint8_t>& png);

 private:
  std::string renderDriver_;
  bool started_ = false;
};

// A platform test on the software renderer whose presented frames go to an observer from SetUp
// to TearDown (the context may be a member of the derived test: it is used only in between).
class ObservedPlatformTest : public PlatformTest {
 protected:
  ObservedPlatformTest(sdlp::FrameObserver observer, void* context)
      : PlatformTest("software"), observer_(observer), context_(context) {}
  void SetUp() override {
    PlatformTest::SetUp();
    sdlp::ObservePresentedFrames(observer_, context_);
  }
  void TearDown() override {
    sdlp::ObservePresentedFrames(nullptr, nullptr);
    PlatformTest::TearDown();
  }

 private:
  sdlp::FrameObserver observer_;
  void* context_;
};

// Whether the game's face here is IPAGothic, whose metrics and rendering some tests spell out.
bool FaceIsIpaGothic();

// The game's face at a size, bold, outlined by `outline` pixels (0: none), as the text layer opens
// it; nullptr when it cannot. TTF_Init must have been called.
TTF_Font* OpenGameFace(int size, int outline);
// The coverage of SDL_ttf's whole rendering of a text; width 0 when it cannot render it.
sdlp::Coverage WholeCoverage(TTF_Font* font, const std::u16string& text);

}  // namespace zktest
