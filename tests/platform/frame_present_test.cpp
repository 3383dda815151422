// Presenting frames on the software renderer: what each frame sends to the display (nothing when
// unchanged, the changed tiles, everything after a window event), pictures and texts replaced
// between frames, and the damage grid's rectangles.
#include "frame_damage.h"
#include "frame_present.h"
#include "platform.h"
#include "platform_test_support.h"
#include "sdl_core.h"

#include <vector>

namespace {

using zktest::Near;
using zktest::PixelAt;

// The rectangles the last PresentFrame sent.
struct Sent {
  std::vector<SDL_Rect> rects;
  int frames = 0;
};

void Note(const sdlp::PresentedPicture& picture, void* context) {
  auto* sent = static_cast<Sent*>(context);
  sent->rects.assign(picture.sent, picture.sent + picture.sentCount);
  ++sent->frames;
}

bool IsWhole(const std::vector<SDL_Rect>& rects) {
  return rects.size() == 1 && rects[0].x == 0 && rects[0].y == 0 && rects[0].w == 800 && rects[0].h == 600;
}

class Presenting : public zktest::ObservedPlatformTest {
 protected:
  Presenting() : ObservedPlatformTest(Note, &sent) {}
  // One frame as the game draws it: wiped, then `draw`, then presented.
  template <typename Draw>
  void Frame(Draw draw) {
    ASSERT_EQ(PumpWindowMessages(), 0);
    WipeBackBuffer();
    draw();
    ASSERT_EQ(PresentFrame(), 0);
  }
  Sent sent;
};

TEST_F(Presenting, SendsNothingForAnUnchangedFrameAndOnlyTheChangedTiles) {
  int green = LoadPicture("green.png", zktest::SolidPng(16, 16, {0, 255, 0}));
  int font = MakeGothicFont(24, -1);
  auto scene = [&](int x) {
    return [=] {
      FillBox(0, 0, 800, 600, PackRgb(0, 0, 128));
      BlitImage(x, 100, green, 1);
      PrintText(300, 300, u"スコア", PackRgb(255, 255, 255), font);
    };
  };
  Frame(scene(100));
  EXPECT_TRUE(IsWhole(sent.rects)) << "the first frame goes out whole";
  Frame(scene(100));
  EXPECT_TRUE(sent.rects.empty()) << "an unchanged frame sends nothing";
  // The picture moved by 64 pixels: the tiles it left and the tiles it reached, nothing else.
  Frame(scene(164));
  ASSERT_FALSE(sent.rects.empty());
  int area = 0;
  for (const SDL_Rect& r : sent.rects) {
    area += r.w * r.h;
    EXPECT_TRUE(r.y <= 100 && r.y + r.h >= 116) << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
  EXPECT_LE(area, 4 * 32 * 32);
  EXPECT_TRUE(Near(PixelAt(170, 105), {0, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(105, 105), {0, 0, 128}));
}

TEST_F(Presenting, AWindowEventSendsTheWholePictureAgain) {
  auto scene = [] { FillBox(100, 100, 200, 200, PackRgb(255, 0, 0)); };
  Frame(scene);
  Frame(scene);
  ASSERT_TRUE(sent.rects.empty());
  for (Uint8 windowEvent : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(sdlp::MainWindow());
    event.window.event = windowEvent;
    SDL_PushEvent(&event);
    Frame(scene);
    EXPECT_TRUE(IsWhole(sent.rects)) << "window event " << static_cast<int>(windowEvent);
    Frame(scene);
    EXPECT_TRUE(sent.rects.empty()) << "after window event " << static_cast<int>(windowEvent);
  }
}

// A picture released and another loaded in its place (a new handle, most likely at the freed
// picture's address): the frame that draws it shows it.
TEST_F(Presenting, APictureReplacedBetweenFramesIsAChange) {
  const zktest::Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  for (int round = 0; round < 4; ++round) {
    int picture = LoadPicture("p" + std::to_string(round) + ".png", zktest::SolidPng(16, 16, colours[round]));
    Frame([&] { BlitImage(50, 50, picture, 1); });
    EXPECT_FALSE(sent.rects.empty()) << "round " << round;
    EXPECT_TRUE(Near(PixelAt(55, 55), colours[round])) << "round " << round;
    ReleaseHandle(picture);
  }
}

TEST_F(Presenting, ATextOfAFontMadeAnewIsAChange) {
  for (int size : {24, 36, 24}) {
    ResetAllFonts(0);
    int font = MakeGothicFont(size, -1);
    ASSERT_NE(font, -1);
    Frame([&] { PrintText(10, 10, u"━━", PackRgb(255, 255, 255), font); });
    EXPECT_FALSE(sent.rects.empty()) << "size " << size;
    // The line's middle row is white at either size; below the 24-pixel text's box it is black.
    EXPECT_TRUE(Near(PixelAt(20, 10 + (size + 2) / 2), {255, 255, 255})) << "size " << size;
    if (size == 24) {
      EXPECT_TRUE(Near(PixelAt(20, 40), {0, 0, 0}));
    }
  }
}

// A sub-picture released right after its blit, as the loading screen does, still draws.
TEST_F(Presenting, APictureReleasedAfterItsBlitStillDraws) {
  int picture = LoadPicture("blue.png", zktest::SolidPng(16, 16, {0, 0, 255}));
  Frame([&] {
    int part = MakeSubImage(0, 0, 8, 8, picture);
    BlitImage(20, 20, part, 1);
    ReleaseHandle(part);
    ReleaseHandle(picture);
  });
  EXPECT_TRUE(Near(PixelAt(22, 22), {0, 0, 255}));
}

struct RectsCase {
  const char* what;
  std::vector<SDL_Rect> marked;
  int rects;  // how many rectangles cover them
};

TEST(TileDamage, RectsCoverTheMarkedTilesExactlyOnce) {
  const RectsCase cases[] = {
      {"nothing", {}, 0},
      {"one pixel", {{40, 40, 1, 1}}, 1},
      {"a box across four tiles", {{20, 20, 40, 40}}, 1},
      {"two apart on one row", {{0, 0, 10, 10}, {200, 0, 10, 10}}, 2},
      {"an L", {{0, 0, 64, 32}, {0, 32, 32, 64}}, 2},
      {"a T", {{0, 0, 96, 32}, {32, 32, 32, 64}}, 2},
      {"steps", {{0, 0, 32, 32}, {32, 32, 32, 32}, {64, 64, 32, 32}}, 3},
      {"the last row and column, cut by the picture", {{790, 590, 100, 100}}, 1},
      {"everything", {{0, 0, 800, 600}}, 1},
  };
  for (const RectsCase& c : cases) {
    sdlp::TileDamage damage;
    damage.Reset(800, 600);
    std::vector<int> want(25 * 19, 0);
    for (const SDL_Rect& box : c.marked) {
      damage.Mark(box);
      for (int y = box.y; y < std::min(box.y + box.h, 600); ++y)
        for (int x = box.x; x < std::min(box.x + box.w, 800); ++x) want[(y / 32) * 25 + x / 32] = 1;
    }
    std::vector<SDL_Rect> rects;
    damage.Rects(&rects);
    EXPECT_EQ(static_cast<int>(rects.size()), c.rects) << c.what;
    std::vector<int> covered(800 * 600, 0);
    for (const SDL_Rect& r : rects) {
      ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 800 && r.y + r.h <= 600) << c.what;
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) ++covered[y * 800 + x];
    }
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x)
        ASSERT_EQ(covered[y * 800 + x], want[(y / 32) * 25 + x / 32]) << c.what << " at " << x << "," << y;
  }
}

}  // namespace
