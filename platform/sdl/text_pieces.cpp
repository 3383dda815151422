// Texts cut into their characters' own pictures and the seams between them; see text_pieces.h.
#include "text_pieces.h"

#include "text_pixels.h"

#include <algorithm>

namespace sdlp {
namespace {

// Columns [from, to) of a mask in a colour: a picture that blits like the whole text's own there.
std::shared_ptr<PictureData> ColourColumns(const TextMask& mask, int from, int to, unsigned colour) {
  // The columns are those of the mask, but the picture starts at its own column 0, so callers must
  // subtract `from` when they place it.
  auto picture = std::make_shared<PictureData>();
  picture->width = to - from;
  picture->height = mask.height;
  picture->pixels.resize(static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(mask.height) * 4u);
  for (int y = 0; y < mask.height; ++y) {
    // The mask holds two bytes a pixel: in a mask 10 wide, row 2 from column 3 starts at byte (20
    // + 3) * 2 = 46. The picture's pointer steps in whole 32-bit pixels, so it needs no such
    // factor.
    ColourMask(mask.pixels.data() + (static_cast<std::size_t>(y) * mask.width + from) * 2u,
               static_cast<std::size_t>(picture->width), colour,
               reinterpret_cast<std::uint32_t*>(picture->pixels.data()) + static_cast<std::size_t>(y) * picture->width);
  }
  // Made once and drawn in every text that holds it: worth classifying and cutting into runs.
  picture->alpha.Build(picture->pixels.data(), picture->width, picture->height);
  if (SoftwareRenderer()) picture->spans.Build(picture->pixels.data(), picture->width, picture->height);
  return picture;
}

// Two characters' coverage ORed, the second `distance` columns right of the first.
Coverage PairOf(const Coverage& first, const Coverage& second, int distance) {
  Coverage pair;
  // The first may reach beyond the second: 14 columns wide against a second of 5 at distance 6,
  // the pair is 14 wide, not 11. Unlike Compose, nothing is cut at the last character's end.
  pair.width = std::max(first.width, distance + second.width);
  pair.height = std::max(first.height, second.height);
  pair.pixels.assign(static_cast<std::size_t>(pair.width) * static_cast<std::size_t>(pair.height), 0);
  for (const auto& [coverage, left] : {std::pair<const Coverage*, int>{&first, 0}, {&second, distance}}) {
    for (int y = 0; y < coverage->height; ++y)
      OrRow(coverage->pixels.data() + static_cast<std::size_t>(y) * coverage->width,
            pair.pixels.data() + static_cast<std::size_t>(y) * pair.width + left, coverage->width);
  }
  return pair;
}

}  // namespace

// The hash only picks the bucket, and SeamKey's comparison checks all four fields, so a collision
// costs time and never gives a wrong seam. The closing shift folds high bits into the low ones.
std::size_t TextPieces::SeamHash::operator()(const SeamKey& key) const {
  std::uint64_t h = std::uint64_t{key.first} * 0x9E3779B97F4A7C15ull;
  h ^= (std::uint64_t{key.second} << 21 | static_cast<std::uint32_t>(key.distance)) * 0xC2B2AE3D27D4EB4Full;
  h ^= std::uint64_t{key.colour} * 0x165667B19E3779F9ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Kept by character alone, which holds because each layout keeps one rendering per character.
// Unusable characters are kept too, so they are not examined again. The reference stays valid as
// the map grows, and the columns in `covering_` point to it.
const TextPieces::Own& TextPieces::OwnOf(const TextLayout::Placed& fill, const TextLayout::Placed* edge) {
  auto found = own_.find(fill.character);
  if (found != own_.end()) return found->second;
  Own& own = own_[fill.character];
  const Coverage& glyphs = *fill.coverage;
  const Coverage* rim = edge ? edge->coverage : nullptr;
  // In a text, a character's glyphs are cut only at the text's end; alone, at its edge's end.
  own.usable = !rim || glyphs.width + inset_ <= rim->width;
  if (!own.usable) return own;
  own.mask = ComposeMask(rim, glyphs, inset_);
  // Starting from an empty, inverted range lets the first covered pixel set both ends: coverage in
  // columns 2 to 8 gives from 2, to 9.
  own.from = own.mask.width;
  own.to = 0;
  for (int y = 0; y < own.mask.height; ++y) {
    const std::uint8_t* row = own.mask.pixels.data() + static_cast<std::size_t>(y) * own.mask.width * 2u;
    for (int x = 0; x < own.mask.width; ++x) {
      if (row[2 * x] == 0) continue;
      own.from = std::min(own.from, x);
      own.to = std::max(own.to, x + 1);
    }
  }
  // A mask without coverage still has the inverted range here; Arrange recognises a blank by equal
  // ends.
  if (own.to <= own.from) own.from = own.to = 0;
  return own;
}

const std::shared_ptr<PictureData>* TextPieces::CharacterPicture(char32_t character, const Own& own, unsigned colour) {
  // The colour must fit in 24 bits or it would run into the character's; Pieces masks it first.
  // 'A' in FF0000 gives 0x41FF0000.
  const std::uint64_t key = std::uint64_t{character} << 24 | colour;
  auto found = characterPictures_.find(key);
  if (found != characterPictures_.end()) return &found->second;
  // Checked after the lookup, so pictures already made are still served once the limit is reached.
  if (Full()) return nullptr;
  std::shared_ptr<PictureData>& picture = characterPictures_[key];
  picture = ColourColumns(own.mask, 0, own.mask.width, colour);
  return &picture;
}

const std::shared_ptr<PictureData>* TextPieces::SeamOf(std::size_t first, std::size_t second, int from, int to,
                                                       unsigned colour) {
  // The columns `from` and `to` are not in the key because they follow from it: the seam begins at
  // the distance plus the second's first covered column, and ends at the first's last. A caller
  // passing other columns could get a picture cut for different ones.
  const SeamKey key{fillPlaced_[first].character, fillPlaced_[second].character,
                    fillPlaced_[second].left - fillPlaced_[first].left, colour};
  auto found = seams_.find(key);
  if (found != seams_.end()) return &found->second;
  if (Full()) return nullptr;
  const Coverage glyphs = PairOf(*fillPlaced_[first].coverage, *fillPlaced_[second].coverage, key.distance);
  TextMask mask;
  if (edge_) {
    // The glyphs' distance serves the edges too, since Arrange has refused texts whose two layouts
    // place a character at different columns.
    const Coverage rim = PairOf(*edgePlaced_[first].coverage, *edgePlaced_[second].coverage, key.distance);
    mask = ComposeMask(&rim, glyphs, inset_);
  } else {
    mask = ComposeMask(nullptr, glyphs, inset_);
  }
  std::shared_ptr<PictureData>& seam = seams_[key];
  seam = ColourColumns(mask, from, to, colour);
  return &seam;
}

bool TextPieces::Arrange(std::u16string_view text) {
  if (!fill_->Place(text, &fillPlaced_)) return false;
  if (edge_ && (!edge_->Place(text, &edgePlaced_) || edgePlaced_.size() != fillPlaced_.size())) return false;
  // The mask's columns are the edge's (the glyphs' without an edge).
  const std::vector<TextLayout::Placed>& lead = edge_ ? edgePlaced_ : fillPlaced_;
  const int height = lead.front().coverage->height, glyphHeight = fillPlaced_.front().coverage->height;
  covering_.clear();
  for (std::size_t i = 0; i < lead.size(); ++i) {
    if (lead[i].left != fillPlaced_[i].left || lead[i].coverage->height != height ||
        fillPlaced_[i].coverage->height != glyphHeight)
      return false;
    const Own& own = OwnOf(fillPlaced_[i], edge_ ? &edgePlaced_[i] : nullptr);
    if (!own.usable) return false;
    // A space adds no column, but its step is already in the lefts of the characters after it.
    if (own.from == own.to) continue;
    const Column column{lead[i].left, lead[i].left + own.from, lead[i].left + own.to, i, &own};
    // Each character reaches no further back than the one before, and never past the one before
    // that: a column holds at most two.
    const std::size_t n = covering_.size();
    // Example for the second test: after [0, 10) and [8, 18), a third column starting at 9 would
    // meet both in column 9, so the text is refused; starting at 10 it passes.
    if (n > 0 && (column.from < covering_[n - 1].from || column.to < covering_[n - 1].to)) return false;
    if (n > 1 && column.from < covering_[n - 2].to) return false;
    covering_.push_back(column);
  }
  height_ = height;
  // Taken from the last character placed, not the last column, so a trailing space still counts in
  // the width.
  width_ = lead.back().left + lead.back().coverage->width;
  return true;
}

bool TextPieces::Pieces(std::u16string_view text, unsigned colour, std::vector<TextPiece>* out, int* width) {
  colour &= 0xFFFFFFu;
  // The game draws a text twice running, its shadow and itself: arranged once for both.
  if (!arranged_ || text != arrangedText_) {
    arranged_ = Arrange(text);
    if (!arranged_) return false;
    arrangedText_.assign(text);
  }
  const int height = height_;
  *width = width_;
  out->clear();
  for (std::size_t k = 0; k < covering_.size(); ++k) {
    const Column& c = covering_[k];
    const Column* next = k + 1 < covering_.size() ? &covering_[k + 1] : nullptr;
    // Each character keeps the columns no neighbour shares: [0, 10) and [8, 18) give the first 0
    // to 8, the seam 8 to 10 and the second 10 to 18.
    const int from = k > 0 ? std::max(c.from, covering_[k - 1].to) : c.from;
    const int to = next ? std::min(c.to, next->from) : c.to;
    // Nothing is left for a character whose neighbours' seams meet: [5, 12) between [0, 10) and
    // [10, 20) shows only in its two seams.
    if (from < to) {
      const std::shared_ptr<PictureData>* picture = CharacterPicture(fillPlaced_[c.index].character, *c.own, colour);
      // The limit can be reached midway, with earlier pieces already in `out`; the list is
      // complete only when true is returned.
      if (!picture) return false;
      // The source is counted from the character's own left, since its picture holds the whole
      // mask, while `x` is counted from the text's left.
      out->push_back(TextPiece{picture, SDL_Rect{from - c.left, 0, to - from, height}, from});
    }
    if (next && next->from < c.to) {
      const std::shared_ptr<PictureData>* seam =
          SeamOf(c.index, next->index, next->from - c.left, c.to - c.left, colour);
      if (!seam) return false;
      // The seam's picture is already cut to its columns, so its source starts at 0 and it lands
      // where the next character begins to cover.
      out->push_back(TextPiece{seam, SDL_Rect{0, 0, (*seam)->width, height}, next->from});
    }
  }
  return true;
}

}  // namespace sdlp
