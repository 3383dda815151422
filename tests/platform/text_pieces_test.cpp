// Texts cut into their characters' pictures and seams against the same texts coloured whole, pixel
// for pixel, on the game's face at its sizes and edges; and what must go whole instead.
#include "platform_test_support.h"
#include "text_format.h"
#include "text_layout.h"
#include "text_pieces.h"
#include "text_pixels.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct FontCase {
  const char* name;
  int size, edge;
};

class TextPiecesTest : public ::testing::TestWithParam<FontCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0);
    for (int i = 0; i < 2; ++i) {
      fonts_[i] = zktest::OpenGameFace(GetParam().size, i == 0 ? 0 : GetParam().edge);
      ASSERT_NE(fonts_[i], nullptr);
    }
    fill_ = std::make_unique<sdlp::TextLayout>(fonts_[0], 0);
    edge_ = std::make_unique<sdlp::TextLayout>(fonts_[1], 0);
    pieces_ = std::make_unique<sdlp::TextPieces>(fill_.get(), edge_.get(), GetParam().edge);
  }
  void TearDown() override {
    pieces_.reset();
    fill_.reset();
    edge_.reset();
    for (TTF_Font* font : fonts_)
      if (font) TTF_CloseFont(font);
    TTF_Quit();
  }

  void Teach(const std::u16string& text) {
    fill_->Learn(text, zktest::WholeCoverage(fonts_[0], text));
    edge_->Learn(text, zktest::WholeCoverage(fonts_[1], text));
  }
  // The text coloured whole, as the text cache colours it: BGRA rows.
  std::vector<std::uint32_t> ColouredWhole(const std::u16string& text, unsigned colour, int* width, int* height) {
    const sdlp::Coverage glyphs = zktest::WholeCoverage(fonts_[0], text);
    const sdlp::Coverage rim = zktest::WholeCoverage(fonts_[1], text);
    const sdlp::TextMask mask = sdlp::ComposeMask(&rim, glyphs, GetParam().edge);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(mask.width) * mask.height);
    sdlp::ColourMask(mask.pixels.data(), pixels.size(), colour, pixels.data());
    *width = mask.width;
    *height = mask.height;
    return pixels;
  }
  // Where the text goes in pieces, they must not overlap, and laid side by side they must be the
  // whole text's pixels wherever it covers anything, leaving nothing elsewhere. Returns whether
  // it went in pieces.
  bool PiecesAreWhole(const std::u16string& text, unsigned colour) {
    std::vector<sdlp::TextPiece> pieces;
    int width = 0;
    if (!pieces_->Pieces(text, colour, &pieces, &width)) return false;
    int wholeWidth = 0, height = 0;
    const std::vector<std::uint32_t> whole = ColouredWhole(text, colour, &wholeWidth, &height);
    EXPECT_EQ(width, wholeWidth) << Utf16ToUtf8(text);
    if (width != wholeWidth) return true;
    std::vector<std::uint32_t> laid(whole.size(), 0);
    std::vector<bool> taken(static_cast<std::size_t>(width), false);
    for (const sdlp::TextPiece& piece : pieces) {
      const sdlp::PictureData& picture = **piece.picture;
      EXPECT_EQ(piece.source.y, 0);
      EXPECT_EQ(piece.source.h, height);
      for (int x = 0; x < piece.source.w; ++x) {
        const int column = piece.x + x;
        if (column < 0 || column >= width || taken[column]) {
          ADD_FAILURE() << Utf16ToUtf8(text) << ": column " << column << " drawn twice or outside";
          return true;
        }
        taken[column] = true;
        for (int y = 0; y < height; ++y) {
          std::memcpy(&laid[static_cast<std::size_t>(y) * width + column],
                      picture.pixels.data() + (static_cast<std::size_t>(y) * picture.width + piece.source.x + x) * 4u, 4);
        }
      }
    }
    int wrong = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      // A clear pixel blends as nothing: left out, it may hold anything clear.
      const bool clear = (whole[i] >> 24) == 0;
      wrong += clear ? (laid[i] >> 24) != 0 : laid[i] != whole[i];
    }
    EXPECT_EQ(wrong, 0) << Utf16ToUtf8(text) << " in " << std::hex << colour;
    return true;
  }

  TTF_Font* fonts_[2] = {nullptr, nullptr};
  std::unique_ptr<sdlp::TextLayout> fill_, edge_;
  std::unique_ptr<sdlp::TextPieces> pieces_;
};

std::u16string Score(int value) { return FormatUtf16(u"スコア %08d", value); }

TEST_P(TextPiecesTest, PiecesOfLaidOutTextsAreTheTextColouredWhole) {
  for (int pair = 0; pair < 100; ++pair) Teach(Score(pair * 1010101));
  Teach(u"＋120");
  Teach(u"ステージ 1");
  if (!zktest::FaceIsIpaGothic()) GTEST_SKIP() << "needs a face whose texts are their characters";
  std::mt19937 random(20261220);
  std::vector<std::u16string> texts = {u"＋1201", u"ステージ 12", u"0", u"ス"};
  for (int i = 0; i < 40; ++i) texts.push_back(Score(static_cast<int>(random() % 100000000u)));
  for (unsigned colour : {0xFFFFFFu, 0x3F3F3Fu, 0xFFBF3Fu}) {
    for (const std::u16string& text : texts) EXPECT_TRUE(PiecesAreWhole(text, colour)) << Utf16ToUtf8(text);
  }
}

TEST_P(TextPiecesTest, WhatCannotGoInPiecesGoesWhole) {
  std::vector<sdlp::TextPiece> pieces;
  int width = 0;
  EXPECT_FALSE(pieces_->Pieces(Score(12345), 0xFFFFFF, &pieces, &width)) << "nothing learnt yet";
  Teach(Score(12345));
  if (!zktest::FaceIsIpaGothic()) GTEST_SKIP() << "the rest needs a face whose texts are their characters";
  EXPECT_TRUE(PiecesAreWhole(Score(12345), 0xFFFFFF));
  EXPECT_FALSE(pieces_->Pieces(Score(12340), 0xFFFFFF, &pieces, &width)) << "the pair 4, 0 never came";

  // Only the glyphs' layout has seen the pair: the two layouts must agree.
  const std::u16string text = Score(54321);
  fill_->Learn(text, zktest::WholeCoverage(fonts_[0], text));
  EXPECT_FALSE(pieces_->Pieces(text, 0xFFFFFF, &pieces, &width));

  // The pictures kept are bounded: a text in ever new colours goes whole once they are full.
  int coloured = 0;
  for (unsigned colour = 0; colour < sdlp::TextPieces::kMaxPictures + 1; ++colour) {
    if (!pieces_->Pieces(Score(12345), colour, &pieces, &width)) break;
    ++coloured;
  }
  EXPECT_LT(coloured, static_cast<int>(sdlp::TextPieces::kMaxPictures));
  EXPECT_GT(coloured, 0);
  EXPECT_TRUE(pieces_->Pieces(Score(12345), 0, &pieces, &width)) << "the pictures it has stay in use";
}

INSTANTIATE_TEST_SUITE_P(GameFonts, TextPiecesTest,
                         ::testing::Values(FontCase{"size24", 24, 1}, FontCase{"size36", 36, 1},
                                           FontCase{"size60", 60, 3}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

}  // namespace
