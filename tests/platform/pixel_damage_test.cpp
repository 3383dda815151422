// A blit that takes another picture, or another part of one, in the same place the same way: the
// frame sends only the tiles where the pixels differ, and the display is still the whole redraw.
#include "frame_damage.h"
#include "frame_present.h"
#include "platform.h"
#include "platform_test_support.h"
#include "sdl_core.h"
#include "text_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 25, kRows = 19;  // the 32 x 32 tiles of 800 x 600

// Which tiles a frame sent, or which tiles boxes touch (within the picture).
using Tiles = std::vector<bool>;

void Touch(const SDL_Rect& box, Tiles* tiles) {
  for (int y = std::max(box.y, 0); y < std::min(box.y + box.h, 600); ++y)
    for (int x = std::max(box.x, 0); x < std::min(box.x + box.w, 800); ++x) (*tiles)[(y / 32) * kColumns + x / 32] = true;
}

Tiles TilesOf(const std::vector<SDL_Rect>& boxes) {
  Tiles tiles(kColumns * kRows, false);
  for (const SDL_Rect& box : boxes) Touch(box, &tiles);
  return tiles;
}

std::string Describe(const Tiles& tiles) {
  std::string out;
  for (int i = 0; i < kColumns * kRows; ++i)
    if (tiles[i]) out += "(" + std::to_string(i % kColumns) + "," + std::to_string(i / kColumns) + ") ";
  return out.empty() ? "none" : out;
}

void NoteSent(const sdlp::PresentedPicture& picture, void* context) {
  static_cast<std::vector<SDL_Rect>*>(context)->assign(picture.sent, picture.sent + picture.sentCount);
}

// The test picture: 66 x 34 pixels, no two alike in a row or column, solid with a few clear and
// half-clear ones. Placed at (223, 191) its first column and row are the last of their tiles and
// its last ones the first of theirs, so a box a pixel short on any side leaves a tile out.
constexpr int kW = 66, kH = 34, kX = 223, kY = 191;

struct Edit {
  int x, y;
};

std::vector<std::uint8_t> Pattern(const std::vector<Edit>& edits) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      int alpha = (x + 2 * y) % 7 == 0 ? 0 : (x + y) % 5 == 0 ? 128 : 255;
      for (int v : {x * 3 % 256, y * 7 % 256, (x + y) * 5 % 256, alpha}) rgba.push_back(static_cast<std::uint8_t>(v));
    }
  // An edited pixel turns solid white: the pattern has none.
  for (const Edit& e : edits)
    for (int c = 0; c < 4; ++c) rgba[(static_cast<std::size_t>(e.y) * kW + e.x) * 4 + c] = 255;
  return rgba;
}

// A picture made of pattern pictures side by side and one above another.
std::vector<std::uint8_t> Sheet(const std::vector<std::vector<Edit>>& top, const std::vector<std::vector<Edit>>& bottom) {
  const int columns = static_cast<int>(top.size()), width = columns * kW;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * 2 * kH * 4);
  for (int half = 0; half < 2; ++half)
    for (int i = 0; i < columns; ++i) {
      std::vector<std::uint8_t> part = Pattern((half == 0 ? top : bottom)[i]);
      for (int y = 0; y < kH; ++y)
        std::copy_n(part.begin() + static_cast<std::ptrdiff_t>(y) * kW * 4, kW * 4,
                    rgba.begin() + (static_cast<std::ptrdiff_t>(half * kH + y) * width + i * kW) * 4);
    }
  return rgba;
}

// One blit of a frame.
struct Blit {
  int picture;
  SDL_Rect source;  // within the picture
  int x, y;
  int blendMode = kBlendNone, blendParam = 255;
  bool opaque = false;  // BlitImage without alpha, of the whole picture
};

class PixelDamage : public zktest::ObservedPlatformTest {
 protected:
  PixelDamage() : ObservedPlatformTest(NoteSent, &sent) {}

  // Over a background, under a translucent box that lies across the blit's place, beside a box
  // that never changes.
  void Frame(const Blit& blit) {
    ASSERT_EQ(PumpWindowMessages(), 0);
    WipeBackBuffer();
    SelectBlend(kBlendNone, 255);
    FillBox(0, 0, 800, 600, PackRgb(40, 60, 90));
    SelectBlend(blit.blendMode, blit.blendParam);
    if (blit.opaque) BlitImage(blit.x, blit.y, blit.picture, 0);
    else BlitImagePart(blit.x, blit.y, blit.source.x, blit.source.y, blit.source.w, blit.source.h, blit.picture);
    SelectBlend(kBlendAlpha, 128);
    FillBox(245, 200, 270, 260, PackRgb(255, 200, 0));
    SelectBlend(kBlendNone, 255);
    FillBox(500, 400, 540, 440, PackRgb(0, 255, 0));
    ASSERT_EQ(PresentFrame(), 0);
  }

  std::vector<SDL_Rect> sent;
};

struct DamageCase {
  const char* what;
  Blit before, after;
  std::vector<SDL_Rect> damaged;  // the boxes whose tiles the second frame sends, no more
};

TEST_F(PixelDamage, ABlitOfOtherPixelsInTheSamePlaceSendsTheTilesWhereTheyDiffer) {
  auto load = [&](const char* name, const std::vector<Edit>& edits) {
    return LoadPicture(name, zktest::RgbaPng(kW, kH, Pattern(edits)));
  };
  const int base = load("base.png", {});
  const int copy = load("copy.png", {});
  const int inside = load("inside.png", {{30, 15}});
  const int firstCorner = load("first.png", {{0, 0}});
  const int lastCorner = load("last.png", {{kW - 1, kH - 1}});
  const int otherCorners = load("others.png", {{0, kH - 1}, {kW - 1, 0}});
  const int furtherLeft = load("left.png", {{40, 2}, {5, 30}});
  const int furtherRight = load("right.png", {{5, 2}, {40, 30}});
  const int furtherDown = load("down.png", {{5, 0}, {40, 0}, {20, kH - 1}});
  const int cut = load("cut.png", {{10, 5}});
  const int cutAway = load("away.png", {{9, 4}, {8, 20}, {30, 3}});
  const int cutLast = load("cutlast.png", {{19, 9}, {20, 5}});
  // The pattern at the top left and bottom right; beside it, (30, 15) edited; below it, (0, kH - 1).
  const std::vector<Edit> none, besideEdit{{30, 15}}, belowEdit{{0, kH - 1}};
  const int sheet = LoadPicture("sheet.png", zktest::RgbaPng(2 * kW, 2 * kH, Sheet({none, besideEdit}, {belowEdit, none})));
  const SDL_Rect whole{0, 0, kW, kH};
  const SDL_Rect place{kX, kY, kW, kH};
  auto at = [&](int picture) { return Blit{picture, whole, kX, kY}; };
  auto part = [&](int x, int y) { return Blit{sheet, SDL_Rect{x, y, kW, kH}, kX, kY}; };
  auto dot = [](int x, int y) { return SDL_Rect{x, y, 1, 1}; };

  const DamageCase cases[] = {
      {"the same pixels in another picture", at(base), at(copy), {}},
      {"one pixel inside", at(base), at(inside), {dot(kX + 30, kY + 15)}},
      {"the first column and row", at(base), at(firstCorner), {dot(kX, kY)}},
      {"the last column and row", at(base), at(lastCorner), {dot(kX + kW - 1, kY + kH - 1)}},
      {"the first column on the last row, the last column on the first", at(base), at(otherCorners), {place}},
      {"a later row reaching further left", at(base), at(furtherLeft), {SDL_Rect{kX + 5, kY + 2, 36, 29}}},
      {"a later row reaching further right", at(base), at(furtherRight), {SDL_Rect{kX + 5, kY + 2, 36, 29}}},
      {"a later row differing only inside the box so far", at(base), at(furtherDown), {SDL_Rect{kX + 5, kY, 36, kH}}},
      {"back to the first picture", at(inside), at(base), {dot(kX + 30, kY + 15)}},
      {"the source moves along the sheet", part(0, 0), part(kW, 0), {dot(kX + 30, kY + 15)}},
      {"the source moves down the sheet", part(0, 0), part(0, kH), {dot(kX, kY + kH - 1)}},
      {"the source moves onto the same pixels", part(0, 0), part(kW, kH), {}},
      {"both drawn opaque", Blit{base, whole, kX, kY, kBlendNone, 255, true},
       Blit{inside, whole, kX, kY, kBlendNone, 255, true}, {dot(kX + 30, kY + 15)}},
      {"both under the same blend", Blit{base, whole, kX, kY, kBlendAdd, 90},
       Blit{inside, whole, kX, kY, kBlendAdd, 90}, {dot(kX + 30, kY + 15)}},
      {"cut by the picture's left and top", Blit{base, whole, -10, -5}, Blit{cut, whole, -10, -5}, {dot(0, 0)}},
      {"differing only beyond the picture's left and top", Blit{base, whole, -10, -5}, Blit{cutAway, whole, -10, -5},
       {}},
      {"cut by the picture's right and bottom", Blit{base, whole, 780, 590}, Blit{cutLast, whole, 780, 590},
       {dot(799, 599)}},
      // Not the same place the same way: both boxes, as for any changed command.
      {"moved by a pixel", at(base), Blit{inside, whole, kX + 1, kY}, {place, SDL_Rect{kX + 1, kY, kW, kH}}},
      {"another blend", at(base), Blit{inside, whole, kX, kY, kBlendAlpha, 128}, {place}},
      {"another blend strength", Blit{base, whole, kX, kY, kBlendAlpha, 128},
       Blit{copy, whole, kX, kY, kBlendAlpha, 129}, {place}},
      {"drawn opaque instead", at(base), Blit{copy, whole, kX, kY, kBlendNone, 255, true}, {place}},
      {"a row shorter", at(base), Blit{copy, SDL_Rect{0, 0, kW, kH - 1}, kX, kY}, {place}},
      {"a column narrower", at(base), Blit{copy, SDL_Rect{0, 0, kW - 1, kH}, kX, kY}, {place}},
  };
  for (const DamageCase& c : cases) {
    Frame(c.before);
    Frame(c.before);
    ASSERT_TRUE(sent.empty()) << c.what << ": the frame before";
    Frame(c.after);
    const Tiles want = TilesOf(c.damaged), got = TilesOf(sent);
    EXPECT_EQ(got, want) << c.what << ": sent " << Describe(got) << ", want " << Describe(want);
    EXPECT_TRUE(zktest::ShowsWholeRedraw()) << c.what;
  }
}

// The score as the game draws it ("%08d" after its label).
std::u16string ScoreText(int score) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08d", score);
  std::u16string text = u"スコア ";
  for (const char* d = digits; *d; ++d) text += static_cast<char16_t>(*d);
  return text;
}

struct ScoreCase {
  const char* what;
  int before, after;
  bool asWide;            // both texts' pictures are as wide (the last glyph decides)
  bool fontAnew = false;  // the font made again between the frames: the texts are new pictures
};

// A score counting up, drawn as the game does (a shadow, the text over it): of two texts as wide,
// only the tiles of the digits that changed go out; a text a pixel wider is a changed picture.
TEST_F(PixelDamage, AScoreCountingUpSendsTheTilesOfItsChangedDigits) {
  const ScoreCase cases[] = {
      {"the last digit", 1235, 1236, true},
      {"the last two digits", 1238, 1242, true},
      {"the same number from a font made anew", 1234, 1234, true, true},
      {"the last digit, the text a pixel wider", 1243, 1244, false},
  };
  int font = MakeGothicFont(36, -1);
  auto frame = [&](int score) {
    ASSERT_EQ(PumpWindowMessages(), 0);
    WipeBackBuffer();
    FillBox(0, 0, 800, 600, PackRgb(0, 0, 80));
    PrintText(476, 16, ScoreText(score).c_str(), PackRgb(0, 0, 0), font);
    PrintText(474, 14, ScoreText(score).c_str(), PackRgb(255, 255, 255), font);
    ASSERT_EQ(PresentFrame(), 0);
  };
  for (const ScoreCase& c : cases) {
    const std::u16string before = ScoreText(c.before), after = ScoreText(c.after);
    const int width = MeasureText(after.c_str(), static_cast<int>(after.size()), font);
    ASSERT_EQ(MeasureText(before.c_str(), static_cast<int>(before.size()), font) == width, c.asWide) << c.what;
    frame(c.before);
    frame(c.before);
    ASSERT_TRUE(sent.empty()) << c.what;
    const std::uint64_t coloured = sdlp::TextCacheStatus().coloured;
    if (c.fontAnew) {
      ResetAllFonts(0);
      font = MakeGothicFont(36, -1);
    }
    frame(c.after);
    EXPECT_EQ(sdlp::TextCacheStatus().coloured, coloured + 2) << c.what << ": both texts are new pictures";
    EXPECT_TRUE(zktest::ShowsWholeRedraw()) << c.what;
    const Tiles got = TilesOf(sent);
    std::size_t same = 0;
    while (same < after.size() && before[same] == after[same]) ++same;
    if (same == after.size()) {
      EXPECT_TRUE(sent.empty()) << c.what << ": sent " << Describe(got);
      continue;
    }
    if (!c.asWide) {
      EXPECT_TRUE(got[(14 / 32) * kColumns + 474 / 32]) << c.what << ": the whole text, sent " << Describe(got);
      continue;
    }
    // The changed digits' cells in both texts, with their edges; the texts are under 48 rows.
    const int kept = MeasureText(after.c_str(), static_cast<int>(same), font);
    const Tiles cells = TilesOf({SDL_Rect{474 + kept - 2, 12, width - kept + 6, 52}});
    EXPECT_FALSE(sent.empty()) << c.what;
    for (int i = 0; i < kColumns * kRows; ++i)
      EXPECT_FALSE(got[i] && !cells[i]) << c.what << ": tile (" << i % kColumns << "," << i / kColumns
                                        << ") lies outside the changed digits: sent " << Describe(got);
  }
}

// On a hardware renderer a picture's pixels go to its texture: with nothing to compare, the blit
// is a changed one, both boxes marked.
TEST(MarkChanges, ABlitOfAPictureWithoutItsPixelsMarksBothBoxes) {
  auto picture = [](bool pixels) {
    auto data = std::make_shared<sdlp::PictureData>();
    data->width = 40;
    data->height = 40;
    if (pixels) data->pixels.assign(40 * 40 * 4, 7);
    return data;
  };
  auto blit = [](const std::shared_ptr<sdlp::PictureData>& data) {
    sdlp::Command command;
    command.op = sdlp::Op::Blit;
    command.picture = data.get();
    command.source = SDL_Rect{0, 0, 40, 40};
    command.box = command.bounds = SDL_Rect{100, 100, 40, 40};
    return command;
  };
  for (bool oldHasPixels : {false, true}) {
    auto old = picture(oldHasPixels), now = picture(!oldHasPixels);
    sdlp::FrameList before, after;
    before.Add(blit(old), old);
    after.Add(blit(now), now);
    sdlp::TileDamage damage;
    damage.Reset(800, 600);
    sdlp::MarkChanges(before, after, &damage);
    std::vector<SDL_Rect> rects;
    damage.Rects(&rects);
    EXPECT_EQ(TilesOf(rects), TilesOf({SDL_Rect{100, 100, 40, 40}})) << "the old picture has pixels: " << oldHasPixels;
  }
}

}  // namespace
