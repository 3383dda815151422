// Text on the SDL platform: the face found, sizes, measured width against the drawn pixels, the
// black edge and the colour under each blend mode, formatted texts, and the text cache.
#include "font_lookup.h"
#include "frame_present.h"
#include "platform.h"
#include "platform_test_support.h"
#include "sdl_shared.h"
#include "text_cache.h"
#include "text_format.h"
#include "text_layout.h"

#include <SDL_ttf.h>

#include <string>
#include <vector>

namespace {

using zktest::Near;
using zktest::PixelAt;
using zktest::FaceIsIpaGothic;
using zktest::Rgb;

// Bounds of the pixels that differ from the background inside a region of the back buffer.
struct Ink {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;  // inclusive
  bool Empty() const { return right < left; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

Ink InkIn(int x, int y, int width, int height, Rgb background) {
  std::vector<Uint32> pixels(static_cast<std::size_t>(width) * height);
  SDL_Rect area{x, y, width, height};
  Ink ink;
  sdlp::DrawPendingFrame();
  if (SDL_RenderReadPixels(sdlp::Renderer(), &area, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0) {
    ADD_FAILURE() << SDL_GetError();
    return ink;
  }
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      Uint32 p = pixels[static_cast<std::size_t>(row) * width + column];
      Rgb c{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
      if (c.r == background.r && c.g == background.g && c.b == background.b) continue;
      ink.left = std::min(ink.left, x + column);
      ink.right = std::max(ink.right, x + column);
      ink.top = std::min(ink.top, y + row);
      ink.bottom = std::max(ink.bottom, y + row);
    }
  }
  return ink;
}

void FillBackground(Rgb colour) {
  SelectBlend(kBlendNone, 0);
  FillBox(0, 0, 800, 600, PackRgb(colour.r, colour.g, colour.b));
}

class TextTest : public zktest::PlatformTest {
 public:
  void SetUp() override {
    zktest::PlatformTest::SetUp();
    font36 = MakeGothicFont(36, -1);
    font24 = MakeGothicFont(24, -1);
    font60 = MakeGothicFont(60, 3);
    plain36 = MakeGothicFont(36, 0);
    ASSERT_NE(font36, -1);
    ASSERT_NE(font24, -1);
    ASSERT_NE(font60, -1);
    ASSERT_NE(plain36, -1);
  }
  int font36 = -1, font24 = -1, font60 = -1, plain36 = -1;
};

TEST(GothicFace, ResolvesToAJapaneseFace) {
  sdlp::FaceFile face = sdlp::GothicFace();
  ASSERT_FALSE(face.path.empty());
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* font = TTF_OpenFontIndex(face.path.c_str(), 36, face.index);
  ASSERT_NE(font, nullptr) << face.path;
  for (Uint32 character : {0x30B9u, 0x30B4u, 0x4F4Du, 0xFF0Bu, 0x0041u})  // ス ゴ 位 ＋ A
    EXPECT_TRUE(TTF_GlyphIsProvided32(font, character)) << std::hex << character << " in " << face.path;
  TTF_CloseFont(font);
  TTF_Quit();
}

// IPAGothic's metrics as the game's layout was made for them: 1-pixel edge adds 2 to each side
// pair, 3-pixel edge 6; katakana are a full em wide, ASCII half.
TEST_F(TextTest, WidthsIncludeTheEdge) {
  if (!FaceIsIpaGothic()) GTEST_SKIP() << "the widths below are IPAGothic's";
  struct Case {
    int TextTest::*font;
    const char16_t* text;
    int width;
  } cases[] = {
      {&TextTest::font36, u"ステージ 1", 182},
      {&TextTest::plain36, u"ステージ 1", 180},
      {&TextTest::font24, u"ステージ 1", 122},
      {&TextTest::font60, u"ステージ 1", 306},
      {&TextTest::font36, u"スコア 00000000", 273},  // the last digit's bold ink adds one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeasureText(c.text, TextLength(c.text), this->*c.font), c.width) << Utf16ToUtf8(c.text);
  }
}

// The centring the game does (400 - w / 2) relies on the measured width being the drawn one. The
// box-drawing glyphs below reach their glyph box on every side, and the edge reaches the text's
// box, so over grey the ink is exactly the box.
TEST_F(TextTest, MeasuredWidthIsTheDrawnWidth) {
  const Rgb grey{100, 100, 100};
  const char16_t* text = u"┼──┼";
  for (int font : {font24, font36, font60, plain36}) {
    FillBackground(grey);
    int width = MeasureText(text, TextLength(text), font);
    ASSERT_GT(width, 0);
    ASSERT_EQ(PrintText(400 - width / 2, 100, text, PackRgb(255, 255, 255), font), 0);
    Ink ink = InkIn(0, 0, 800, 200, grey);
    ASSERT_FALSE(ink.Empty());
    EXPECT_EQ(ink.left, 400 - width / 2) << "font " << font;
    EXPECT_EQ(ink.Width(), width) << "font " << font;
  }
}

TEST_F(TextTest, GameTextsStayInsideTheirMeasuredBox) {
  const Rgb grey{100, 100, 100};
  const char16_t* texts[] = {u"ステージクリアー!!", u"読み込み中... 64％", u"タイトル画面へ戻る", u"もう一度挑戦しますか？？",
                             u"＋1200", u"Ver.1.13"};
  for (int font : {font24, font36, font60}) {
    for (const char16_t* text : texts) {
      FillBackground(grey);
      int width = MeasureText(text, TextLength(text), font);
      ASSERT_EQ(PrintText(20, 300, text, PackRgb(255, 255, 255), font), 0);
      Ink ink = InkIn(0, 200, 800, 200, grey);
      ASSERT_FALSE(ink.Empty()) << Utf16ToUtf8(text);
      EXPECT_GE(ink.left, 20) << Utf16ToUtf8(text);
      EXPECT_LT(ink.right, 20 + width) << Utf16ToUtf8(text);
      EXPECT_GE(ink.top, 300) << Utf16ToUtf8(text);
    }
  }
}

// A size is the character height: a full-height glyph's fill is that many rows tall, starting the
// edge size below the given corner, and its edge adds the edge size above and below.
TEST_F(TextTest, SizeIsTheCharacterHeight) {
  const Rgb grey{100, 100, 100};
  struct Case {
    int TextTest::*font;
    int edge;
    int size;
  } cases[] = {{&TextTest::plain36, 0, 36}, {&TextTest::font36, 1, 36}, {&TextTest::font60, 3, 60}};
  for (const Case& c : cases) {
    FillBackground(grey);
    ASSERT_EQ(PrintText(100, 100, u"┼", PackRgb(255, 255, 255), this->*c.font), 0);
    Ink all = InkIn(0, 0, 400, 300, grey);
    EXPECT_EQ(all.top, 100);
    EXPECT_EQ(all.Height(), c.size + 2 * c.edge);
    int fillTop = -1, fillBottom = -1;
    const int middle = all.left + all.Width() / 2;  // through the vertical stroke
    for (int y = 90; y < 200; ++y) {
      Rgb p = PixelAt(middle, y);
      if (p.r == 255 && p.g == 255 && p.b == 255) {
        if (fillTop < 0) fillTop = y;
        fillBottom = y;
      }
    }
    EXPECT_EQ(fillTop, 100 + c.edge) << "size " << c.size;
    EXPECT_EQ(fillBottom - fillTop + 1, c.size) << "size " << c.size;
  }
}

// A heavy horizontal line over grey: its fill takes the colour, a band of the edge's width around
// it stays black whatever the colour (dimmed or added like the rest), and the grey shows outside.
struct BlendCase {
  const char* name;
  int mode, param;
  Rgb inside, edge;  // expected over the (100, 100, 100) background for the colour (255, 191, 63)
  int tolerance;     // the software renderer truncates both the colour and the blend
};

class TextBlendTest : public TextTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(TextBlendTest, ColourInsideBlackEdgeAround) {
  const BlendCase& c = GetParam();
  const Rgb grey{100, 100, 100};
  for (int font : {font36, font60}) {
    const int edge = font == font60 ? 3 : 1;
    // Where the line and its edge lie, from a draw without blending (an added edge adds nothing).
    FillBackground(grey);
    ASSERT_EQ(PrintText(200, 200, u"━━", PackRgb(255, 191, 63), font), 0);
    Ink ink = InkIn(150, 150, 400, 200, grey);
    ASSERT_FALSE(ink.Empty());
    EXPECT_EQ(ink.left, 200);
    FillBackground(grey);
    SelectBlend(c.mode, c.param);
    ASSERT_EQ(PrintText(200, 200, u"━━", PackRgb(255, 191, 63), font), 0);
    SelectBlend(kBlendNone, 0);
    // Down the middle column: edge, fill, edge.
    const int x = (ink.left + ink.right) / 2;
    for (int i = 0; i < edge; ++i) {
      EXPECT_TRUE(Near(PixelAt(x, ink.top + i), c.edge)) << c.name << " edge above, row " << i << ", font " << font;
      EXPECT_TRUE(Near(PixelAt(x, ink.bottom - i), c.edge)) << c.name << " edge below, row " << i;
    }
    ASSERT_GE(ink.Height() - 2 * edge, 2);
    for (int y = ink.top + edge; y <= ink.bottom - edge; ++y)
      EXPECT_TRUE(Near(PixelAt(x, y), c.inside, c.tolerance)) << c.name << " fill row " << y - ink.top << ", font " << font;
    EXPECT_TRUE(Near(PixelAt(x, ink.top - 1), grey, 0)) << c.name << " outside";
    // Across the middle row: the edge at the line's left end, then the fill.
    const int y = (ink.top + ink.bottom) / 2;
    for (int i = 0; i < edge; ++i) EXPECT_TRUE(Near(PixelAt(ink.left + i, y), c.edge)) << c.name << " left end " << i;
    EXPECT_TRUE(Near(PixelAt(ink.left + edge, y), c.inside, c.tolerance)) << c.name << " first fill column";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TextBlendTest,
    ::testing::Values(BlendCase{"none", kBlendNone, 0, Rgb{255, 191, 63}, Rgb{0, 0, 0}, 0},
                      // alpha 192: colour * 192/255 + background * 63/255
                      BlendCase{"alpha", kBlendAlpha, 192, Rgb{217, 168, 72}, Rgb{25, 25, 25}, 2},
                      // additive 100: background + colour * 100/255; black adds nothing
                      BlendCase{"additive", kBlendAdd, 100, Rgb{200, 175, 125}, Rgb{100, 100, 100}, 2}),
    [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

// The game's shadow: grey text at alpha 192, here over white so the edge shows, at 192/255 too.
TEST_F(TextTest, ShadowUnderAlpha) {
  const Rgb white{255, 255, 255};
  FillBackground(white);
  SelectBlend(kBlendAlpha, 192);
  PrintText(100, 100, u"━", PackRgb(63, 63, 63), font36);
  SelectBlend(kBlendNone, 0);
  Ink ink = InkIn(50, 50, 200, 200, white);
  ASSERT_FALSE(ink.Empty());
  const int x = (ink.left + ink.right) / 2;
  // The edge: 0 * 192/255 + 255 * 63/255 = 63; the fill: 63 * 192/255 + 63 = 110.
  EXPECT_TRUE(Near(PixelAt(x, ink.top), Rgb{63, 63, 63}));
  EXPECT_TRUE(Near(PixelAt(x, (ink.top + ink.bottom) / 2), Rgb{110, 110, 110}));
}

TEST_F(TextTest, FormattedTextsMatchTheirPlainForm) {
  auto width = [&](const std::u16string& text) { return MeasureText(text.c_str(), static_cast<int>(text.size()), font24); };
  std::u16string row = u"01位 スコア 00123456 (2024/03/09 07:05:01)";
  EXPECT_EQ(MeasureFormattedText(font24, u"%02d位 スコア %08d (%04d/%02d/%02d %02d:%02d:%02d)", 1, 123456, 2024, 3, 9, 7, 5, 1),
            width(row));
  EXPECT_EQ(MeasureFormattedText(font24, u"読み込み中... %.0f％", 63.6), width(u"読み込み中... 64％"));
  EXPECT_EQ(MeasureFormattedText(font24, u"%s", u"Ver.1.13"), width(u"Ver.1.13"));
  EXPECT_EQ(MeasureFormattedText(font24, u"＋%d", 25), width(u"＋25"));

  // Drawn alike, pixel for pixel.
  WipeBackBuffer();
  PrintFormattedText(10, 100, PackRgb(255, 255, 255), font36, u"シャッフル × %02d", 7);
  PrintText(10, 300, u"シャッフル × 07", PackRgb(255, 255, 255), font36);
  std::vector<Uint32> first(700 * 40), second(700 * 40);
  SDL_Rect a{10, 100, 700, 40}, b{10, 300, 700, 40};
  sdlp::DrawPendingFrame();
  ASSERT_EQ(SDL_RenderReadPixels(sdlp::Renderer(), &a, SDL_PIXELFORMAT_ARGB8888, first.data(), 700 * 4), 0);
  ASSERT_EQ(SDL_RenderReadPixels(sdlp::Renderer(), &b, SDL_PIXELFORMAT_ARGB8888, second.data(), 700 * 4), 0);
  EXPECT_EQ(first, second);
}

TEST_F(TextTest, LengthsCountUtf16CodeUnits) {
  EXPECT_EQ(TextLength(u"スコア"), 3);
  EXPECT_EQ(TextLength(u"a\U0001F600"), 3);  // a surrogate pair is two units
  EXPECT_EQ(TextLength(u""), 0);
  EXPECT_EQ(TextLength(nullptr), 0);

  const char16_t* text = u"スコア 12";
  EXPECT_EQ(MeasureText(text, 3, font36), MeasureText(u"スコア", 3, font36));
  EXPECT_EQ(MeasureText(text, 100, font36), MeasureText(text, TextLength(text), font36));  // stops at the end
  EXPECT_EQ(MeasureText(text, 0, font36), 0);
  EXPECT_EQ(MeasureText(u"", 0, font36), 0);
  EXPECT_EQ(PrintText(0, 0, u"", PackRgb(255, 255, 255), font36), 0);
}

TEST_F(TextTest, InvalidFontsFail) {
  EXPECT_EQ(MeasureText(u"x", 1, 987654), -1);
  EXPECT_EQ(PrintText(0, 0, u"x", PackRgb(255, 255, 255), 987654), -1);
  EXPECT_EQ(MeasureFormattedText(-1, u"%d", 1), -1);
  EXPECT_EQ(PrintFormattedText(0, 0, PackRgb(255, 255, 255), -1, u"%d", 1), -1);
  EXPECT_EQ(MakeGothicFont(0, -1), -1);
}

TEST_F(TextTest, ResetAllFontsDropsFontsAndTheirTexts) {
  PrintText(0, 0, u"ステージ 1", PackRgb(255, 255, 255), font36);
  ASSERT_GT(sdlp::TextCacheStatus().entries, 0u);
  EXPECT_EQ(ResetAllFonts(0), 0);
  EXPECT_EQ(sdlp::TextCacheStatus().entries, 0u);
  EXPECT_EQ(HandleLoadState(font36), -1);
  EXPECT_EQ(MeasureText(u"x", 1, font36), -1);
  int again = MakeGothicFont(36, -1);
  ASSERT_NE(again, -1);
  EXPECT_GT(MeasureText(u"x", 1, again), 0);
}

// One frame of the play screen's labels: measured and drawn, shadow and text.
void DrawLabels(int font36, int font60, int score) {
  const char16_t* labels[] = {u"タイトル画面へ戻る", u"ステージクリアー!!"};
  for (int i = 0; i < 2; ++i) {
    int font = i == 0 ? font36 : font60;
    int w = MeasureText(labels[i], TextLength(labels[i]), font);
    PrintText(402 - w / 2, 102 + 100 * i, labels[i], PackRgb(63, 63, 63), font);
    w = MeasureText(labels[i], TextLength(labels[i]), font);
    PrintText(400 - w / 2, 100 + 100 * i, labels[i], PackRgb(255, 255, 255), font);
  }
  PrintFormattedText(476, 16, PackRgb(63, 63, 63), font36, u"スコア %08d", score);
  PrintFormattedText(474, 14, PackRgb(255, 255, 255), font36, u"スコア %08d", score);
}

TEST_F(TextTest, RedrawingTheSameTextsRasterisesNothing) {
  DrawLabels(font36, font60, 1200);
  const auto first = sdlp::TextCacheStatus();
  DrawLabels(font36, font60, 1200);
  DrawLabels(font36, font60, 1200);
  EXPECT_EQ(sdlp::TextCacheStatus().rasterised, first.rasterised);
  EXPECT_EQ(sdlp::TextCacheStatus().coloured, first.coloured);
  DrawLabels(font36, font60, 1201);  // only the new score, in its two colours
  EXPECT_EQ(sdlp::TextCacheStatus().rasterised, first.rasterised + 1);
  EXPECT_EQ(sdlp::TextCacheStatus().coloured, first.coloured + 2);
}

// One text in more colours than a text keeps coloured pictures for: every draw still shows its own colour.
TEST_F(TextTest, EachDrawShowsItsOwnColour) {
  const Rgb colours[] = {{255, 255, 255}, {63, 63, 63}, {255, 191, 63}, {252, 176, 63}, {160, 72, 48}, {0, 255, 192}};
  for (int round = 0; round < 2; ++round) {
    for (const Rgb& c : colours) {
      WipeBackBuffer();
      PrintText(100, 100, u"━", PackRgb(c.r, c.g, c.b), plain36);
      Ink ink = InkIn(50, 50, 200, 200, Rgb{0, 0, 0});
      ASSERT_FALSE(ink.Empty());
      EXPECT_TRUE(Near(PixelAt((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), c, 0)) << "round " << round;
    }
  }
}

// A score counting up makes a new text every frame: the cache stays within its bounds and keeps
// the labels drawn in every frame.
TEST_F(TextTest, CacheIsBoundedAndKeepsWhatIsInUse) {
  DrawLabels(font36, font60, 0);
  const auto start = sdlp::TextCacheStatus();
  const int frames = static_cast<int>(sdlp::kTextCacheEntries) + 100;
  for (int score = 1; score <= frames; ++score) {
    DrawLabels(font36, font60, score * 37);
    // Measured, every new number is cached whole; drawn, it may go in its characters' pieces.
    MeasureFormattedText(font36, u"スコア %08d", score * 37 + 1);
  }
  const auto end = sdlp::TextCacheStatus();
  EXPECT_GE(end.rasterised - start.rasterised, static_cast<std::uint64_t>(frames));
  EXPECT_LE(end.entries, sdlp::kTextCacheEntries);
  EXPECT_LE(end.bytes, sdlp::kTextCacheBytes);
}

}  // namespace

namespace {

std::vector<Uint32> PixelsOf(const SDL_Rect& area) {
  std::vector<Uint32> pixels(static_cast<std::size_t>(area.w) * area.h);
  sdlp::DrawPendingFrame();
  if (SDL_RenderReadPixels(sdlp::Renderer(), &area, SDL_PIXELFORMAT_ARGB8888, pixels.data(), area.w * 4) != 0)
    ADD_FAILURE() << SDL_GetError();
  return pixels;
}

// After this, the score's numbers are laid out from their characters, not rendered whole, and a
// new one is drawn in its characters' pieces.
void TeachScores(int font36, int font60) {
  for (int i = 0; i < sdlp::TextLayout::kLearnAfter; ++i) {  // past the renderings that teach nothing
    PrintFormattedText(0, 0, PackRgb(255, 255, 255), font36, u"ア%d", i);
    PrintFormattedText(0, 0, PackRgb(255, 255, 255), font60, u"ア%d", i);
  }
  for (int score = 0; score <= 99; ++score) {
    PrintFormattedText(474, 14, PackRgb(255, 255, 255), font36, u"スコア %08d", score * 1010101);
    PrintFormattedText(100, 300, PackRgb(255, 191, 63), font60, u"%d", score * 1010101);
    PresentFrame();
  }
}

// A text met for the first time (each number of a score counting up) is drawn without its runs,
// or in its characters' pieces once the font has learnt its pairs; one drawn again, whole with
// its runs: the same pixels, under every blend, over a background that varies.
TEST_F(TextTest, FirstAndLaterDrawsOfATextGiveTheSamePixels) {
  struct Case {
    const char* name;
    int mode, param;
  };
  const Case cases[] = {{"unblended", kBlendNone, 0}, {"alpha 192", kBlendAlpha, 192}, {"added 128", kBlendAdd, 128}};
  const SDL_Rect area{90, 90, 420, 80};
  int score = 123456;
  for (bool taught : {false, true}) {
    if (taught) TeachScores(font36, font60);
    for (const Case& c : cases) {
      std::vector<Uint32> drawn[3];
      ++score;
      for (std::vector<Uint32>& pixels : drawn) {
        WipeBackBuffer();
        SelectBlend(kBlendNone, 0);
        for (int x = 0; x < 800; x += 10) FillBox(x, 0, 10, 600, PackRgb(x % 256, 255 - x % 256, (x * 7) % 256));
        SelectBlend(c.mode, c.param);
        PrintFormattedText(100, 100, PackRgb(255, 191, 63), font36, u"スコア %08d", score);
        pixels = PixelsOf(area);
        PresentFrame();
      }
      EXPECT_EQ(drawn[0], drawn[1]) << c.name << (taught ? ", in pieces" : "") << ": first draw against the second";
      EXPECT_EQ(drawn[1], drawn[2]) << c.name;
    }
  }
}

// After a score has counted up, its next numbers are drawn in pieces: they must be the pixels of
// the same texts from a font that has learnt nothing.
TEST_F(TextTest, LaidOutTextsDrawAsTextsRenderedWhole) {
  TeachScores(font36, font60);
  const int fresh36 = MakeGothicFont(36, -1), fresh60 = MakeGothicFont(60, 3);
  ASSERT_NE(fresh36, -1);
  ASSERT_NE(fresh60, -1);
  const SDL_Rect area{90, 90, 600, 160};
  for (int score : {13579, 24680, 99999999}) {
    std::vector<Uint32> drawn[2];
    const int fonts[2][2] = {{font36, font60}, {fresh36, fresh60}};
    for (int i = 0; i < 2; ++i) {
      WipeBackBuffer();
      PrintFormattedText(100, 100, PackRgb(255, 191, 63), fonts[i][0], u"スコア %08d", score);
      PrintFormattedText(100, 150, PackRgb(255, 255, 255), fonts[i][1], u"%d", score);
      drawn[i] = PixelsOf(area);
      PresentFrame();
    }
    EXPECT_EQ(drawn[0], drawn[1]) << score;
  }
}

}  // namespace
