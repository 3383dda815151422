// Texts laid out from their characters' own renderings, wherever SDL_ttf's rendering of whole texts
// has been seen to be just that: a score counting up makes a new text every frame, and shaping and
// rendering it whole costs several times as much as laying out a few cached characters.
#pragma once

#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sdlp {

// A rendering's coverage, one byte a pixel (SDL_ttf's blended alpha), rows of `width` bytes.
struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// SDL_ttf draws a text as its characters' renderings ORed together at pen positions that depend
// on neighbouring pairs alone (kerning), for the faces the game uses. Nothing promises that of
// every face, so a pair is laid out this way only once a whole rendering that holds it has been
// compared, pixel for pixel, with its layout from the characters. One per font, main thread only.
class TextLayout {
 public:
  // Most fonts draw a few fixed labels, rendered once each; only one that keeps making new texts (a
  // score counting up) repays learning, so the first `learnAfter` whole renderings are not compared.
  static constexpr int kLearnAfter = 16;
  explicit TextLayout(TTF_Font* font, int learnAfter = kLearnAfter) : font_(font), unlearnt_(learnAfter) {}
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // Lays `text` out when every pair of neighbours in it has been seen right; false otherwise.
  bool Lay(std::u16string_view text, Coverage* out);
  // Where Lay would put each character's rendering: its code point, its left column, its coverage
  // (owned by the layout). False where Lay would fail.
  struct Placed {
    char32_t character;
    int left;
    const Coverage* coverage;
  };
  bool Place(std::u16string_view text, std::vector<Placed>* out);
  // Compares the coverage of SDL_ttf's rendering of the whole text (CoverageOf RenderBlended's)
  // with its layout from the characters: when they agree, the text's pairs count as seen right.
  // Returns whether they agreed (false, without comparing, for the first renderings offered; see
  // kLearnAfter).
  bool Learn(std::u16string_view text, const Coverage& whole);

  // Limits, so that texts of ever new characters cannot grow memory without end: past them, new
  // characters and pairs are rendered whole as before.
  static constexpr std::size_t kMaxCharacters = 1024;
  static constexpr std::size_t kMaxPairs = 8192;
  // Comparisons that disagree in a row, with none agreeing, before a face whose texts are not
  // their characters (contextual forms, say) is no longer compared: each costs a layout.
  static constexpr int kMaxDisagreements = 32;

 private:
  struct Character {
    bool rendered = false;  // false: SDL_ttf gave no rendering, and texts with it go whole
    Coverage coverage;
  };
  struct Pair {
    int step = 0;        // from the first character's rendering to the second's, in pixels
    bool seen = false;   // a whole rendering with this pair matched its layout
  };

  // `learn`: render the characters and measure the pairs not known yet. Otherwise nullptr for
  // those, and for pairs not seen right.
  const Character* CharacterOf(char32_t c, bool learn);
  Pair* PairOf(char32_t first, char32_t second, bool learn);
  // Where each character goes, into `placed_`; false where a character or pair is missing.
  bool PlaceAll(std::u32string_view text, bool learn);
  // The layout from the characters into `out`; false where a character or pair is missing.
  bool Compose(std::u32string_view text, bool learn, Coverage* out);

  TTF_Font* font_;
  std::unordered_map<char32_t, Character> characters_;  // nodes: pointers to them stay valid
  std::unordered_map<std::uint64_t, Pair> pairs_;
  // Compose's, kept from call to call: a hit allocates nothing.
  std::u32string codePoints_;
  std::vector<Placed> placed_;
  int disagreements_ = 0;  // Learn's, in a row; reset by every agreement
  int unlearnt_;           // whole renderings still to pass before Learn compares
};

// SDL_ttf's anti-aliased rendering in white, its coverage in the top byte of each ARGB8888 pixel
// (converted should another version give another format); nullptr on failure.
SDL_Surface* RenderBlended(TTF_Font* font, const std::string& utf8);
// The top bytes of an ARGB8888 surface's pixels.
Coverage CoverageOf(const SDL_Surface& surface);

}  // namespace sdlp
