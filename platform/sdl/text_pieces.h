// Texts drawn as blits of their characters' own coloured pictures and of the seams where two
// neighbours' pixels meet: a new text (a score counting up) then makes no pixels of its own, and a
// changed digit changes only the blits of its own columns.
#pragma once

#include "sdl_core.h"
#include "text_cache.h"
#include "text_layout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sdlp {

// One blit of a text: `source` of `picture`, its left column landing `x` columns right of the
// text's left, its top on the text's top.
struct TextPiece {
  const std::shared_ptr<PictureData>* picture;  // held by the TextPieces that made it
  SDL_Rect source;
  int x;
};

// A text's pixels are those of its mask (ComposeMask of the layouts' coverage) coloured; where
// only one character covers a column, they are that character's own. So a text whose characters'
// pixels meet at most two at a time is its characters' own pictures, cut where a neighbour
// reaches in, and between them the pictures of those seams, each made once for its two
// characters, their distance and the colour. One per font, main thread only.
class TextPieces {
 public:
  // `edge` nullptr for a font without an edge; `inset` the edge's size.
  TextPieces(TextLayout* fill, TextLayout* edge, int inset) : fill_(fill), edge_(edge), inset_(inset) {}
  TextPieces(const TextPieces&) = delete;
  TextPieces& operator=(const TextPieces&) = delete;

  // The pieces of `text` in `colour` (0xRRGGBB), left to right, with the text's width; false
  // where the text cannot be drawn so: a pair not laid out yet, the glyphs' layout and the edge's
  // apart, characters of other heights, three characters' pixels in one column, or the limit
  // below reached.
  bool Pieces(std::u16string_view text, unsigned colour, std::vector<TextPiece>* out, int* width);

  // Pictures kept, characters and seams in all colours: past it, texts are drawn whole.
  static constexpr std::size_t kMaxPictures = 2048;

 private:
  // A character alone: its mask, and the columns where it covers anything.
  struct Own {
    bool usable = false;  // false: its glyphs reach outside its edge, so its mask is not its share
    TextMask mask;
    int from = 0, to = 0;  // from == to: it covers nothing (a space)
  };
  struct SeamKey {
    char32_t first, second;
    int distance;  // from the first's left column to the second's
    unsigned colour;
    bool operator==(const SeamKey& other) const {
      return first == other.first && second == other.second && distance == other.distance && colour == other.colour;
    }
  };
  struct SeamHash {
    std::size_t operator()(const SeamKey& key) const;
  };

  // Places the text's characters into the lists below; false where it cannot go in pieces.
  bool Arrange(std::u16string_view text);
  const Own& OwnOf(const TextLayout::Placed& fill, const TextLayout::Placed* edge);
  const std::shared_ptr<PictureData>* CharacterPicture(char32_t character, const Own& own, unsigned colour);
  // The seam of placed characters `first` and `second`: columns [from, to) from the first's left.
  const std::shared_ptr<PictureData>* SeamOf(std::size_t first, std::size_t second, int from, int to, unsigned colour);
  bool Full() const { return characterPictures_.size() + seams_.size() >= kMaxPictures; }

  TextLayout* fill_;
  TextLayout* edge_;
  int inset_;
  std::unordered_map<char32_t, Own> own_;
  std::unordered_map<std::uint64_t, std::shared_ptr<PictureData>> characterPictures_;  // by character and colour
  std::unordered_map<SeamKey, std::shared_ptr<PictureData>, SeamHash> seams_;
  // Pieces' working lists, kept from call to call.
  std::vector<TextLayout::Placed> fillPlaced_, edgePlaced_;
  struct Column {
    int left, from, to;  // the character's left, and the text's columns it covers
    std::size_t index;   // in the placed lists
    const Own* own;
  };
  std::vector<Column> covering_;
  // The text arranged last, while the lists above hold it.
  std::u16string arrangedText_;
  bool arranged_ = false;
  int width_ = 0, height_ = 0;
};

}  // namespace sdlp
