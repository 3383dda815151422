// A frame that repeats the presented one for a while and then leaves it: wherever it leaves (the
// first command, mid-list, the last, past the end), the presented picture is the new frame's and
// its list is the one a whole redraw draws; a frame that repeats it to the end sends nothing.
#include "frame_present.h"
#include "platform.h"
#include "platform_test_support.h"
#include "sdl_core.h"

#include <map>
#include <memory>
#include <vector>

namespace {

using zktest::Near;
using zktest::PixelAt;
using zktest::Rgb;

constexpr Rgb kBackground{0, 0, 96};

// One drawing call of a scene, 40 x 40 pixels around (x, y); no two of a scene overlap.
struct Item {
  enum Kind { Box, Picture, Turned, ClearPicture } kind;
  int x, y;
  Rgb colour;
  double angle = 0.0;  // Turned
};

struct Probe {
  int x, y;
  Rgb colour;
};

struct RepeatCase {
  const char* what;
  std::vector<Item> before, after;
  bool unchanged;  // the second frame sends nothing
  bool readMidFrame = false;  // the second frame reads its pixels back half-way
  std::vector<Probe> probes = {};  // more pixels of the second frame
};

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kYellow{255, 255, 0}, kWhite{255, 255, 255};

const std::vector<Item> kScene = {
    {Item::Box, 100, 100, kRed},       {Item::Picture, 300, 100, kGreen}, {Item::Turned, 500, 100, kYellow, 0.4},
    {Item::Picture, 100, 300, kWhite}, {Item::Box, 300, 300, kGreen},     {Item::Picture, 500, 300, kRed},
};

std::vector<Item> With(std::vector<Item> items, std::size_t at, Item item) {
  items[at] = item;
  return items;
}

std::vector<Item> Inserted(std::vector<Item> items, std::size_t at, Item item) {
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
  return items;
}

std::vector<Item> Without(std::vector<Item> items, std::size_t at) {
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
  return items;
}

void Note(const sdlp::PresentedPicture& picture, void* context) {
  *static_cast<int*>(context) = picture.sentCount;
}

class Repeating : public zktest::ObservedPlatformTest {
 protected:
  Repeating() : ObservedPlatformTest(Note, &sentCount) {}

  // A solid 40 x 40 picture of the colour (clear for alpha 0), loaded once.
  int PictureOf(Rgb colour, int alpha = 255) {
    int key = colour.r << 16 | colour.g << 8 | colour.b | (alpha == 0 ? 1 << 24 : 0);
    auto found = pictures.find(key);
    if (found != pictures.end()) return found->second;
    int handle = LoadPicture("p" + std::to_string(key) + ".png", zktest::SolidPng(40, 40, colour, alpha));
    pictures[key] = handle;
    return handle;
  }

  void Draw(const Item& item) {
    switch (item.kind) {
      case Item::Box:
        FillBox(item.x - 20, item.y - 20, item.x + 20, item.y + 20, PackRgb(item.colour.r, item.colour.g, item.colour.b));
        break;
      case Item::Picture:
        BlitImage(item.x - 20, item.y - 20, PictureOf(item.colour), 1);
        break;
      case Item::Turned:
        BlitImageRotated(item.x, item.y, 1.0, item.angle, PictureOf(item.colour));
        break;
      case Item::ClearPicture:
        BlitImage(item.x - 20, item.y - 20, PictureOf(item.colour, 0), 1);
        break;
    }
  }

  void Frame(const std::vector<Item>& items, bool readMidFrame = false) {
    ASSERT_EQ(PumpWindowMessages(), 0);
    WipeBackBuffer();
    FillBox(0, 0, 800, 600, PackRgb(kBackground.r, kBackground.g, kBackground.b));
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (readMidFrame && i == items.size() / 2) PixelAt(0, 0);
      Draw(items[i]);
    }
    ASSERT_EQ(PresentFrame(), 0);
  }

  // The picture shows every item of `items` and, where an item of `before` was and none of
  // `items` is, the background.
  void ExpectShows(const std::vector<Item>& items, const std::vector<Item>& before, const char* what) {
    for (const Item& old : before) {
      bool covered = false;
      for (const Item& item : items) covered = covered || (item.x == old.x && item.y == old.y);
      if (!covered) {
        EXPECT_TRUE(Near(PixelAt(old.x, old.y), kBackground)) << what << " at " << old.x << "," << old.y;
      }
    }
    for (const Item& item : items) {
      Rgb want = item.kind == Item::ClearPicture ? kBackground : item.colour;
      EXPECT_TRUE(Near(PixelAt(item.x, item.y), want)) << what << " at " << item.x << "," << item.y;
    }
    // The presented list, drawn whole, is the picture the display got.
    ASSERT_TRUE(zktest::ShowsWholeRedraw()) << what;
  }

  int sentCount = -1;
  std::map<int, int> pictures;
};

TEST_F(Repeating, AFrameThatLeavesThePresentedOneAnywhereShowsItself) {
  const RepeatCase cases[] = {
      {"the same frame", kScene, kScene, true},
      {"the first item moves", kScene, With(kScene, 0, {Item::Box, 100, 500, kRed}), false},
      {"a box changes colour mid-list", kScene, With(kScene, 4, {Item::Box, 300, 300, kWhite}), false},
      {"a blit takes another picture mid-list", kScene, With(kScene, 3, {Item::Picture, 100, 300, kYellow}), false},
      {"the turned picture turns further", kScene, With(kScene, 2, {Item::Turned, 500, 100, kYellow, 0.9}), false},
      // Turned the other way, its box is the same: only its corners tell.
      {"the turned picture turns back", kScene, With(kScene, 2, {Item::Turned, 500, 100, kYellow, -0.4}), false,
       false, {{524, 110, kYellow}, {524, 90, kBackground}}},
      {"the last item goes", kScene, Without(kScene, 5), false},
      {"an item more at the end", kScene, Inserted(kScene, 6, {Item::Box, 700, 500, kYellow}), false},
      {"an item more mid-list", kScene, Inserted(kScene, 3, {Item::Picture, 700, 500, kGreen}), false},
      {"a clear picture mid-list changes nothing", kScene, Inserted(kScene, 2, {Item::ClearPicture, 700, 500, kRed}),
       true},
      {"read back half-way, the same frame", kScene, kScene, false, true},
      {"read back half-way, then a change", kScene, With(kScene, 5, {Item::Picture, 500, 300, kGreen}), false, true},
  };
  for (const RepeatCase& c : cases) {
    Frame(c.before);
    Frame(c.before);
    ASSERT_EQ(sentCount, 0) << c.what << ": the frame before";
    Frame(c.after, c.readMidFrame);
    if (c.unchanged) EXPECT_EQ(sentCount, 0) << c.what;
    else EXPECT_GT(sentCount, 0) << c.what;
    ExpectShows(c.after, c.before, c.what);
    for (const Probe& probe : c.probes)
      EXPECT_TRUE(Near(PixelAt(probe.x, probe.y), probe.colour)) << c.what << " at " << probe.x << "," << probe.y;
    // Repeated once more, the new frame is the one to repeat.
    Frame(c.after);
    EXPECT_EQ(sentCount, 0) << c.what << ": repeated";
    ExpectShows(c.after, c.before, c.what);
  }
}

// A picture released after its frame and another loaded for the next: the repeat ends at its
// blit, even though the call is the same but for the handle.
TEST_F(Repeating, APictureLoadedAnewInPlaceOfAReleasedOneIsDrawn) {
  const Rgb colours[] = {kRed, kGreen, kYellow};
  int picture = -1;
  for (int round = 0; round < 3; ++round) {
    int next = LoadPicture("r" + std::to_string(round) + ".png", zktest::SolidPng(40, 40, colours[round]));
    if (picture != -1) ReleaseHandle(picture);
    picture = next;
    ASSERT_EQ(PumpWindowMessages(), 0);
    WipeBackBuffer();
    FillBox(0, 0, 800, 600, PackRgb(kBackground.r, kBackground.g, kBackground.b));
    BlitImage(200, 200, picture, 1);
    FillBox(400, 400, 440, 440, PackRgb(255, 255, 255));
    ASSERT_EQ(PresentFrame(), 0);
    EXPECT_GT(sentCount, 0) << "round " << round;
    EXPECT_TRUE(Near(PixelAt(220, 220), colours[round])) << "round " << round;
    EXPECT_TRUE(Near(PixelAt(420, 420), kWhite)) << "round " << round;
  }
}

// A frame that repeats the start of the presented one keeps the pictures of that start alone: a
// released picture that the new frame no longer draws goes with the frame that drew it.
TEST_F(Repeating, AReleasedPictureGoesOnceNoPresentedFrameDrawsIt) {
  int kept = PictureOf(kGreen);
  int other = PictureOf(kYellow);
  for (int round = 0; round < 3; ++round) {
    int released = LoadPicture("gone" + std::to_string(round) + ".png", zktest::SolidPng(40, 40, kRed));
    std::weak_ptr<sdlp::PictureData> pixels = sdlp::LookupImage(released)->data;
    auto frame = [&](int last) {
      ASSERT_EQ(PumpWindowMessages(), 0);
      WipeBackBuffer();
      BlitImage(100, 100, kept, 1);
      BlitImage(200, 100, last, 1);
      ASSERT_EQ(PresentFrame(), 0);
    };
    frame(released);
    ReleaseHandle(released);
    EXPECT_FALSE(pixels.expired()) << "round " << round << ": the presented frame draws it";
    frame(other);
    EXPECT_TRUE(pixels.expired()) << "round " << round;
    EXPECT_TRUE(Near(PixelAt(220, 120), kYellow)) << "round " << round;
    frame(other);
    EXPECT_TRUE(Near(PixelAt(120, 120), kGreen)) << "round " << round;
  }
}

}  // namespace
