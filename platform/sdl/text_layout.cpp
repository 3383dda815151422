// Laying texts out from their characters' cached renderings, and learning from SDL_ttf's whole
// renderings where that gives the same pixels; see text_layout.h.
#include "text_layout.h"

#include "text_format.h"
#include "text_pixels.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sdlp {
namespace {

// The first character takes the upper 32 bits, so order counts: 'A' then 'V' gives 0x4100000056,
// which is a different key from 'V' then 'A'.
std::uint64_t KeyOf(char32_t first, char32_t second) { return std::uint64_t{first} << 32 | second; }

// The code points of a UTF-16 text; false when it holds a lone surrogate.
bool CodePointsOf(std::u16string_view text, std::u32string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] >= 0xE000) return false;
      // Each half carries ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      // The ++i consumes the low half, which would otherwise be taken for a lone surrogate on the
      // next turn.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (unit >= 0xDC00 && unit < 0xE000) {
      return false;
    }
    out->push_back(unit);
  }
  return true;
}

// UTF-8 of one or two code points, through the UTF-16 conversion every text takes.
std::string Utf8Of(std::u32string_view codePoints) {
  std::u16string units;
  for (char32_t c : codePoints) {
    if (c >= 0x10000) {
      // The reverse of CodePointsOf: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
      // D83D and lower ten bits 0x200 give DE00.
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return Utf16ToUtf8(units);
}

// The pitch counts bytes and may include padding after the pixels, so the row is found through a
// byte pointer before the cast to 32-bit pixels.
const std::uint32_t* RowOf(const SDL_Surface& surface, int y) {
  return reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(surface.pixels) +
                                                static_cast<std::ptrdiff_t>(y) * surface.pitch);
}

}  // namespace

SDL_Surface* RenderBlended(TTF_Font* font, const std::string& utf8) {
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surface || surface->format->format == SDL_PIXELFORMAT_ARGB8888) return surface;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  // Freed whether or not the conversion worked, so the caller owns just the surface returned, or
  // gets nullptr.
  SDL_FreeSurface(surface);
  return converted;
}

// Reads each pixel as 32 bits, so the surface must be ARGB8888 as RenderBlended returns it. The
// rows are packed without the surface's padding, which lets Learn compare two coverages as plain
// vectors.
Coverage CoverageOf(const SDL_Surface& surface) {
  Coverage coverage;
  coverage.width = surface.w;
  coverage.height = surface.h;
  coverage.pixels.resize(static_cast<std::size_t>(surface.w) * static_cast<std::size_t>(surface.h));
  for (int y = 0; y < surface.h; ++y) {
    const std::uint32_t* row = RowOf(surface, y);
    std::uint8_t* out = coverage.pixels.data() + static_cast<std::size_t>(y) * surface.w;
    for (int x = 0; x < surface.w; ++x) out[x] = static_cast<std::uint8_t>(row[x] >> 24);
  }
  return coverage;
}

const TextLayout::Character* TextLayout::CharacterOf(char32_t c, bool learn) {
  auto found = characters_.find(c);
  if (found != characters_.end()) return &found->second;
  if (!learn || characters_.size() >= kMaxCharacters) return nullptr;
  // The entry is made before rendering, so a character that fails stays in the map with `rendered`
  // false and is not tried again. Callers must therefore check `rendered` as well as nullptr.
  Character& character = characters_[c];
  const char32_t one[1] = {c};
  if (SDL_Surface* surface = RenderBlended(font_, Utf8Of(std::u32string_view(one, 1)))) {
    character.coverage = CoverageOf(*surface);
    character.rendered = surface->w > 0 && surface->h > 0;
    SDL_FreeSurface(surface);
  }
  return &character;
}

TextLayout::Pair* TextLayout::PairOf(char32_t first, char32_t second, bool learn) {
  const std::uint64_t key = KeyOf(first, second);
  auto found = pairs_.find(key);
  // A learning caller also gets pairs not yet seen right, since Learn needs their steps to build
  // the layout it compares.
  if (found != pairs_.end()) return learn || found->second.seen ? &found->second : nullptr;
  if (!learn || pairs_.size() >= kMaxPairs) return nullptr;
  // The pair's width less the second's: where the second's rendering starts in the pair's.
  const Character* after = CharacterOf(second, true);
  const char32_t both[2] = {first, second};
  int width = 0, height = 0;
  if (!after || !after->rendered ||
      TTF_SizeUTF8(font_, Utf8Of(std::u32string_view(both, 2)).c_str(), &width, &height) != 0)
    return nullptr;
  // Stored only once the measurement has succeeded, so a pair in the map has a measured step. For
  // a pair 24 pixels wide whose second character is 14 wide, the step is 10; any kerning is
  // already in that width.
  Pair& pair = pairs_[key];
  pair.step = width - after->coverage.width;
  return &pair;
}

// Adds up the steps: with steps of 11 and 12 the characters land at columns 0, 11 and 23. After a
// failure `placed_` may hold only the start of the text, so it counts only when this returns true.
bool TextLayout::PlaceAll(std::u32string_view text, bool learn) {
  if (text.empty()) return false;
  placed_.clear();
  int x = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Character* character = CharacterOf(text[i], learn);
    if (!character || !character->rendered) return false;
    if (i > 0) {
      const Pair* pair = PairOf(text[i - 1], text[i], learn);
      if (!pair) return false;
      x += pair->step;
    }
    // A negative column would make Compose write before the start of a row.
    if (x < 0) return false;
    placed_.push_back(Placed{text[i], x, &character->coverage});
  }
  return true;
}

bool TextLayout::Compose(std::u32string_view text, bool learn, Coverage* out) {
  if (!PlaceAll(text, learn)) return false;
  int height = 0;
  for (const Placed& place : placed_) height = std::max(height, place.coverage->height);
  // The last character alone sets the right end: at column 23 and 14 wide, it makes the text 37
  // wide.
  out->width = placed_.back().left + placed_.back().coverage->width;
  out->height = height;
  out->pixels.assign(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(height), 0);
  for (const Placed& place : placed_) {
    const Coverage& glyph = *place.coverage;
    // An earlier character may reach past that end: one at column 11 and 30 wide is cut to 37 - 11
    // = 26 columns, or its row would spill into the next.
    const int columns = std::min(glyph.width, out->width - place.left);
    for (int y = 0; y < glyph.height; ++y)
      OrRow(glyph.pixels.data() + static_cast<std::size_t>(y) * glyph.width,
            out->pixels.data() + static_cast<std::size_t>(y) * out->width + place.left, columns);
  }
  return true;
}

// Passing false for `learn` means nothing is rendered or measured here, and a text with an unknown
// character or an unseen pair leaves `out` untouched.
bool TextLayout::Lay(std::u16string_view text, Coverage* out) {
  return CodePointsOf(text, &codePoints_) && Compose(codePoints_, false, out);
}

// An empty text fails in PlaceAll, so a true result means at least one character;
// TextPieces::Arrange relies on that when it takes the front of the list.
bool TextLayout::Place(std::u16string_view text, std::vector<Placed>* out) {
  if (!CodePointsOf(text, &codePoints_) || !PlaceAll(codePoints_, false)) return false;
  out->assign(placed_.begin(), placed_.end());
  return true;
}

bool TextLayout::Learn(std::u16string_view text, const Coverage& whole) {
  if (unlearnt_ > 0) {
    --unlearnt_;
    return false;
  }
  // The count is reset only by an agreement further down, so once the limit is reached this font
  // stops learning for good. Pairs already seen right still serve Lay and Place.
  if (disagreements_ >= kMaxDisagreements) return false;
  Coverage laid;
  if (!CodePointsOf(text, &codePoints_) || !Compose(codePoints_, true, &laid)) return false;
  // Only a finished layout that differs counts as a disagreement; a text that could not be
  // composed returned above without touching the count.
  if (laid.width != whole.width || laid.height != whole.height || laid.pixels != whole.pixels) {
    ++disagreements_;
    return false;
  }
  disagreements_ = 0;
  // The lookup cannot miss, because Compose has just fetched or made every neighbouring pair. A
  // text "abc" marks "ab" and "bc"; a single character marks none.
  for (std::size_t i = 1; i < codePoints_.size(); ++i)
    pairs_.find(KeyOf(codePoints_[i - 1], codePoints_[i]))->second.seen = true;
  return true;
}

}  // namespace sdlp
