// Picture loading: every PNG colour type through libpng, damaged files refused, at once and in
// the background.
#include "platform.h"
#include "platform_test_support.h"
#include "sdl_core.h"

#include <png.h>

namespace {

using zktest::Near;
using zktest::PixelAt;
using zktest::Rgb;

// Tests on this fixture run with the platform started and end with its shutdown. The decoder test
// at the end calls DecodePng directly and needs neither.
class Images : public zktest::PlatformTest {};

// The row holds bytes as PNG packs them: at 4 bits or 1 bit per pixel both pixels share one byte.
// The palette has three bytes per entry and transparency one alpha byte per entry; entries without
// an alpha byte are opaque.
struct PngCase {
  const char* what;
  int colourType, bitDepth;
  std::vector<std::uint8_t> row;  // one row of two pixels
  std::vector<std::uint8_t> palette, transparency;
  Rgb first, second;  // as drawn over blue (0, 0, 255)
};

// The expected colours come from the raw bytes. In the 4-bit palette row, 0x10 is index 1 then
// index 0, high half first, so green then red. In 1-bit grey, 0x80 is a set bit then a clear one,
// white then black. Grey 200 with alpha 128 over blue gives 200 * 128 / 255 = 100 in red and
// green, and 100 + 127 = 227 in blue. The 16-bit row spends two bytes on each channel.
TEST_F(Images, EveryColourTypeDecodes) {
  const Rgb blue{0, 0, 255};
  const PngCase cases[] = {
      {"RGBA", PNG_COLOR_TYPE_RGBA, 8, {10, 20, 30, 255, 200, 100, 50, 0}, {}, {}, {10, 20, 30}, blue},
      {"RGB", PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 200, 100, 50}, {}, {}, {10, 20, 30}, {200, 100, 50}},
      {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {255, 0, 0, 0, 255, 0}, {0}, blue, {0, 255, 0}},
      {"4-bit palette", PNG_COLOR_TYPE_PALETTE, 4, {0x10}, {255, 0, 0, 0, 255, 0}, {}, {0, 255, 0}, {255, 0, 0}},
      {"grey", PNG_COLOR_TYPE_GRAY, 8, {77, 255}, {}, {}, {77, 77, 77}, {255, 255, 255}},
      {"1-bit grey", PNG_COLOR_TYPE_GRAY, 1, {0x80}, {}, {}, {255, 255, 255}, {0, 0, 0}},
      {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 128, 0, 255}, {}, {}, {100, 100, 227}, {0, 0, 0}},
      {"16-bit RGBA", PNG_COLOR_TYPE_RGBA, 16, {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},
       {}, {}, {255, 0, 0}, blue},
  };
  // Each case draws on a row of its own, two apart, so no case can read pixels left by another.
  int y = 10;
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.what);
    int picture = LoadPicture(std::string(c.what) + ".png",
                              zktest::EncodePng(2, 1, c.colourType, c.bitDepth, c.row, c.palette, c.transparency));
    ASSERT_NE(picture, -1);
    EXPECT_EQ(HandleLoadState(picture), 0);
    // The blue goes down first because clear and half-clear pixels show what lies beneath them.
    FillBox(0, y, 10, y + 1, PackRgb(0, 0, 255));
    EXPECT_EQ(BlitImage(0, y, picture, 1), 0);
    // The tolerance of 2 allows for rounding in the blend, such as 100.4 stored as 100.
    EXPECT_TRUE(Near(PixelAt(0, y), c.first, 2));
    EXPECT_TRUE(Near(PixelAt(1, y), c.second, 2));
    y += 2;
  }
}

// A valid 16 x 16 picture whose compressed data spans many bytes.
std::vector<std::uint8_t> NoisyPng() {
  std::vector<std::uint8_t> rgba;
  unsigned seed = 12345;
  for (int i = 0; i < 16 * 16 * 4; ++i) {
    // Unsigned arithmetic wraps without error, and the fixed seed gives the same picture on every
    // run. Bits 16 to 23 are taken because the low bits of such a generator repeat after a few
    // steps.
    seed = seed * 1103515245u + 12345u;
    rgba.push_back(static_cast<std::uint8_t>(seed >> 16));
  }
  return zktest::RgbaPng(16, 16, rgba);
}

struct BadFile {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

// The damaged files, apart from the empty one and the text, are cut or altered from one good
// picture. The tests load that picture too, which shows that the damage is what gets a file
// refused.
std::vector<BadFile> BadFiles() {
  std::vector<std::uint8_t> good = NoisyPng();
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  // An IEND chunk is 4 bytes of length, 4 of type and 4 of checksum, with no data. All the pixels
  // are still there, so refusing this file takes a decoder that reads on to the end chunk.
  std::vector<std::uint8_t> noTail(good.begin(), good.end() - 12);  // the IEND chunk cut off
  std::vector<std::uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0x40;  // inside the image data: its checksum no longer matches
  std::vector<std::uint8_t> header(good.begin(), good.begin() + 8);
  std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  return {{"empty", {}},       {"not a PNG", text},        {"signature only", header},
          {"truncated", truncated}, {"without its end", noTail}, {"a flipped byte", flipped}};
}

TEST_F(Images, DamagedFilesAreRefusedAtOnce) {
  EXPECT_EQ(LoadImageToHandle("missing.png", 1), -1);
  EXPECT_EQ(LoadImageToHandle(nullptr, 1), -1);
  for (const BadFile& bad : BadFiles()) {
    SCOPED_TRACE(bad.what);
    // One name can serve every case because each load has finished before the call returns. The
    // background test needs a separate name for each file.
    zktest::WriteFile("bad.png", bad.bytes);
    EXPECT_EQ(LoadImageToHandle("bad.png", 1), -1);
  }
  zktest::WriteFile("good.png", NoisyPng());
  // A good file still loads after all the refusals, so a failure leaves nothing behind that blocks
  // later loads.
  EXPECT_NE(LoadImageToHandle("good.png", 1), -1);
}

TEST_F(Images, DamagedFilesLoadingInTheBackgroundEndInStateMinusOne) {
  std::vector<int> handles;
  int index = 0;
  for (const BadFile& bad : BadFiles()) zktest::WriteFile("bad" + std::to_string(index++) + ".png", bad.bytes);
  zktest::WriteFile("good.png", NoisyPng());
  // The switch matters when a load is started. Turning it off again below does not pull the queued
  // loads back into the foreground.
  SetAsyncLoading(1);
  for (int i = 0; i < index; ++i) handles.push_back(LoadImageToHandle(("bad" + std::to_string(i) + ".png").c_str(), 1));
  handles.push_back(LoadImageToHandle("missing.png", 1));
  int good = LoadImageToHandle("good.png", 1);
  SetAsyncLoading(0);
  for (int handle : handles) ASSERT_NE(handle, -1);  // queued: a handle at once
  ASSERT_NE(good, -1);
  // The limit of 2000 passes turns a load that never ends into a failed check instead of a hang.
  for (int pass = 0; pass < 2000 && PendingLoadCount() != 0; ++pass) {
    EXPECT_EQ(PumpWindowMessages(), 0);
    SDL_Delay(1);
  }
  EXPECT_EQ(PendingLoadCount(), 0);
  for (int handle : handles) EXPECT_EQ(HandleLoadState(handle), -1);
  EXPECT_EQ(HandleLoadState(good), 0);
  // A failed handle draws nothing and cuts nothing.
  EXPECT_EQ(BlitImage(0, 0, handles[0], 1), -1);
  EXPECT_EQ(MakeSubImage(0, 0, 1, 1, handles[0]), -1);
}

TEST_F(Images, OperationsOnALoadingPictureWaitForIt) {
  zktest::WriteFile("quad.png", zktest::SolidPng(64, 64, {0, 255, 0}));
  SetAsyncLoading(1);
  int picture = LoadImageToHandle("quad.png", 1);
  // A second handle to the same file is a load of its own. The cut below finishes the first, so
  // the blit needs another that may still be loading.
  int drawn = LoadImageToHandle("quad.png", 1);
  SetAsyncLoading(0);
  ASSERT_NE(picture, -1);
  // 60 + 4 = 64, so the cut takes the last four columns and rows of the picture.
  int sub = MakeSubImage(60, 60, 4, 4, picture);  // waits, then cuts
  ASSERT_NE(sub, -1);
  EXPECT_EQ(HandleLoadState(picture), 0);
  EXPECT_EQ(BlitImage(10, 10, drawn, 1), 0);  // waits, then draws
  // Drawn at 10, the 64-pixel picture ends at 10 + 63 = 73, so this is its last pixel.
  EXPECT_TRUE(Near(PixelAt(73, 73), {0, 255, 0}));
  BlitImage(200, 200, sub, 1);
  EXPECT_TRUE(Near(PixelAt(203, 203), {0, 255, 0}));
  // The cut covers 200 to 203. Column 204 staying black shows that it is no wider than asked.
  EXPECT_TRUE(Near(PixelAt(204, 203), {0, 0, 0}));
}

TEST_F(Images, ReleasingByKindKeepsOnlyWhatTheFilterKeeps) {
  zktest::WriteFile("a.png", zktest::SolidPng(4, 4, {255, 0, 0}));
  int a = LoadImageToHandle("a.png", 1);
  int b = LoadImageToHandle("a.png", 1);
  int sub = MakeSubImage(0, 0, 2, 2, a);
  SetAsyncLoading(1);
  int queued = LoadImageToHandle("a.png", 1);
  SetAsyncLoading(0);
  // The filter is passed as a plain function, so its lambda cannot capture b; a static can be
  // named without capture. It is assigned on a separate line because a static's initialiser runs
  // just once, even if the test is repeated.
  static int kept;
  kept = b;
  EXPECT_EQ(ReleaseHandlesOfKind(kHandleKindImage, [](int handle) { return handle == kept ? 1 : 0; }), 0);
  EXPECT_EQ(HandleLoadState(a), -1);
  // A cut piece is an image handle in its own right, so the filter decides on it separately from
  // its source.
  EXPECT_EQ(HandleLoadState(sub), -1);
  EXPECT_EQ(HandleLoadState(queued), -1);
  EXPECT_EQ(HandleLoadState(b), 0);
  EXPECT_EQ(PendingLoadCount(), 0);
  // The platform keeps no pictures of its own.
  EXPECT_EQ(ReleaseHandlesOfKind(kHandleKindImage, KeepPlatformImages), 0);
  EXPECT_EQ(HandleLoadState(b), -1);
  EXPECT_EQ(ReleaseHandlesOfKind(kHandleKindShadowMap, nullptr), 0);
}

TEST_F(Images, ShuttingDownWithLoadsQueuedIsClean) {
  zktest::WriteFile("big.png", NoisyPng());
  zktest::WriteFile("frame.png", zktest::SolidPng(800, 600, {1, 2, 3}, 200));
  SetAsyncLoading(1);
  for (int i = 0; i < 40; ++i) {
    EXPECT_NE(LoadImageToHandle(i % 2 ? "big.png" : "frame.png", 1), -1);
  }
  SetAsyncLoading(0);
  // Without this check the test could pass with every load already done, and the shutdown would
  // have nothing to interrupt.
  EXPECT_GT(PendingLoadCount(), 0);
  // The fixture's tear-down shuts the platform down now, with loads queued and running.
}

TEST_F(Images, OversizedPicturesAreRefused) {
  // A header that claims 100000 x 1 pixels: refused before any pixel memory is taken.
  std::vector<std::uint8_t> row(100000 * 3, 0);
  zktest::WriteFile("wide.png", zktest::EncodePng(100000, 1, PNG_COLOR_TYPE_RGB, 8, row));
  EXPECT_EQ(LoadImageToHandle("wide.png", 1), -1);
}

TEST(PngDecoder, GivesBgraRows) {
  std::vector<std::uint8_t> png = zktest::RgbaPng(1, 1, {10, 20, 30, 40});
  sdlp::PixelBytes pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(sdlp::DecodePng(png.data(), png.size(), &pixels, &width, &height));
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);
  // Red and blue change places and alpha stays last. The colours are not multiplied by alpha: 30
  // stays 30 although alpha is 40.
  EXPECT_EQ(pixels, (sdlp::PixelBytes{30, 20, 10, 40}));
  // The vector still holds the four bytes of the decode above, so finding it empty shows that a
  // failed decode clears its output.
  EXPECT_FALSE(sdlp::DecodePng(nullptr, 0, &pixels, &width, &height));
  EXPECT_TRUE(pixels.empty());
}

}  // namespace
