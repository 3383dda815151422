// Texts laid out from their characters' renderings against SDL_ttf's rendering of the whole text,
// pixel for pixel, on the game's face at its sizes and edges; and what the layout must refuse.
#include "platform_test_support.h"
#include "text_format.h"
#include "text_layout.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct FontCase {
  const char* name;
  int size, outline;
};

class TextLayoutTest : public ::testing::TestWithParam<FontCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0);
    font_ = zktest::OpenGameFace(GetParam().size, GetParam().outline);
    ASSERT_NE(font_, nullptr);
  }
  void TearDown() override {
    if (font_) TTF_CloseFont(font_);
    TTF_Quit();
  }

  // The coverage of SDL_ttf's rendering of the whole text; width 0 when it cannot render it.
  sdlp::Coverage Whole(const std::u16string& text) { return zktest::WholeCoverage(font_, text); }
  // Shows the layout the whole rendering of `text`; whether it agreed.
  bool Teach(sdlp::TextLayout& layout, const std::u16string& text) {
    const sdlp::Coverage whole = Whole(text);
    return whole.width > 0 && layout.Learn(text, whole);
  }
  // Where the layout lays `text` out, it must be SDL_ttf's rendering; returns whether it did.
  bool LaysOutAsWhole(sdlp::TextLayout& layout, const std::u16string& text) {
    sdlp::Coverage laid;
    if (!layout.Lay(text, &laid)) return false;
    const sdlp::Coverage expected = Whole(text);
    if (expected.width == 0) {
      ADD_FAILURE() << "SDL_ttf cannot render " << Utf16ToUtf8(text);
      return false;
    }
    EXPECT_EQ(laid.width, expected.width) << Utf16ToUtf8(text);
    EXPECT_EQ(laid.height, expected.height) << Utf16ToUtf8(text);
    EXPECT_TRUE(laid.pixels == expected.pixels) << Utf16ToUtf8(text);
    return true;
  }

  TTF_Font* font_ = nullptr;
};

std::u16string Score(int value) { return FormatUtf16(u"スコア %08d", value); }

// The texts the game draws, as they stand or with a number in them.
const char16_t* const kGameTexts[] = {
    u"ステージ 1", u"シャッフル × 05", u"タイトル画面へ戻る", u"＋120", u"ハイスコアランキング",
    u"01位 スコア 00012345 (2026/12/20 03:31:59)", u"ゲームスタート", u"ランキング", u"終了", u"はい", u"いいえ",
};

TEST_P(TextLayoutTest, TextsOfLearntPairsLayOutAsSdlTtfRendersThem) {
  sdlp::TextLayout layout(font_, 0);
  // Every pair of digits ("47474747" holds 4, 7 and 7, 4), and the texts around numbers.
  bool agreed = true;
  for (int pair = 0; pair < 100; ++pair) agreed = Teach(layout, Score(pair * 1010101)) && agreed;
  for (const char16_t* text : kGameTexts) agreed = Teach(layout, text) && agreed;
  if (zktest::FaceIsIpaGothic()) {
    EXPECT_TRUE(agreed) << "IPAGothic's texts are its characters' renderings";
  }

  std::mt19937 random(20261220);
  std::vector<std::u16string> unseen;
  for (int i = 0; i < 60; ++i) unseen.push_back(Score(static_cast<int>(random() % 100000000u)));
  unseen.push_back(u"ステージ 6");
  unseen.push_back(u"シャッフル × 00");
  unseen.push_back(u"01位 スコア 00054325 (2026/12/20 03:31:59)");
  int laid = 0;
  for (const std::u16string& text : unseen) {
    const bool done = LaysOutAsWhole(layout, text);
    laid += done;
    if (!done) std::printf("not laid out: %s\n", Utf16ToUtf8(text).c_str());
  }
  if (zktest::FaceIsIpaGothic()) {
    EXPECT_EQ(laid, static_cast<int>(unseen.size()));
  }
}

TEST_P(TextLayoutTest, RefusesWhatNoWholeRenderingHasShownRight) {
  sdlp::TextLayout layout(font_, 0);
  sdlp::Coverage laid;
  const std::u16string text = Score(12345);
  EXPECT_FALSE(layout.Lay(text, &laid)) << "nothing learnt yet";

  // A rendering that differs from the layout by one pixel teaches nothing.
  sdlp::Coverage whole = Whole(text);
  ASSERT_GT(whole.width, 0);
  whole.pixels.back() ^= 1u;
  EXPECT_FALSE(layout.Learn(text, whole));
  EXPECT_FALSE(layout.Lay(text, &laid));
  whole.pixels.back() ^= 1u;
  const bool agreed = layout.Learn(text, whole);
  if (!zktest::FaceIsIpaGothic()) GTEST_SKIP() << "the rest needs a face whose texts are their characters";
  ASSERT_TRUE(agreed);
  EXPECT_TRUE(LaysOutAsWhole(layout, text));

  EXPECT_TRUE(LaysOutAsWhole(layout, u"コア 0001234")) << "every pair of it was in the learnt text";
  EXPECT_TRUE(LaysOutAsWhole(layout, u"5")) << "one character: its own rendering";
  EXPECT_FALSE(layout.Lay(Score(12340), &laid)) << "the pair 4, 0 never came";
  const char16_t lone[] = {u'ス', 0xD800, u'コ', 0};
  EXPECT_FALSE(layout.Lay(lone, &laid)) << "a lone surrogate";
}

// A face whose whole renderings keep disagreeing with their layouts is no longer compared: after
// that many disagreements in a row, a rendering that would agree teaches nothing.
TEST_P(TextLayoutTest, StopsComparingAfterDisagreementsInARow) {
  sdlp::TextLayout layout(font_, 0);
  const std::u16string text = Score(24680);
  sdlp::Coverage whole = Whole(text);
  ASSERT_GT(whole.width, 0);
  for (int i = 0; i < sdlp::TextLayout::kMaxDisagreements; ++i) {
    whole.pixels.front() ^= 1u;
    EXPECT_FALSE(layout.Learn(text, whole));
    whole.pixels.front() ^= 1u;
  }
  EXPECT_FALSE(layout.Learn(text, whole)) << "compared after giving up";
  sdlp::Coverage laid;
  EXPECT_FALSE(layout.Lay(text, &laid));
}

// A font learns only once it keeps making new texts: the first renderings teach nothing.
TEST_P(TextLayoutTest, LearnsOnlyAfterTheFirstRenderings) {
  sdlp::TextLayout layout(font_);
  const std::u16string text = Score(13579);
  const sdlp::Coverage whole = Whole(text);
  ASSERT_GT(whole.width, 0);
  for (int i = 0; i < sdlp::TextLayout::kLearnAfter; ++i) EXPECT_FALSE(layout.Learn(text, whole)) << i;
  sdlp::Coverage laid;
  EXPECT_FALSE(layout.Lay(text, &laid));
  const bool agreed = layout.Learn(text, whole);
  if (zktest::FaceIsIpaGothic()) {
    EXPECT_TRUE(agreed);
    EXPECT_TRUE(LaysOutAsWhole(layout, text));
  }
}

INSTANTIATE_TEST_SUITE_P(GameFonts, TextLayoutTest,
                         ::testing::Values(FontCase{"size36edge1", 36, 1}, FontCase{"size24edge1", 24, 1},
                                           FontCase{"size60edge3", 60, 3}, FontCase{"size36plain", 36, 0}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

}  // namespace
