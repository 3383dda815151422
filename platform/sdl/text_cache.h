// The rasterised texts: per font and text a mask made once, and from it a picture per colour drawn,
// kept most-recently-used first and bounded, so a frame that redraws the same labels rasterises
// and colours nothing, and changing numbers (a score counting up) do not pile up.
#pragma once

#include "pixel_bytes.h"
#include "sdl_core.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sdlp {

// A text with its edge: for every pixel its coverage and its brightness (255 on the glyphs, 0 on
// the black edge, between on the anti-aliased rim), so any colour tints the glyphs alone.
struct TextMask {
  int width = 0;
  int height = 0;
  PixelBytes pixels;  // width * height pairs: coverage, brightness
};

// Limits: whichever is reached first evicts the least recently used texts.
constexpr std::size_t kTextCacheEntries = 256;
constexpr std::size_t kTextCacheBytes = 6u << 20;
constexpr std::size_t kColoursPerText = 4;  // the game draws a text in at most three

// The cached mask of a font's text, marked as just used; nullptr when absent.
const TextMask* FindCachedText(std::uint32_t font, std::u16string_view text);
// Stores a new mask, evicting older texts first. Valid until the next insertion or drop.
const TextMask* CacheText(std::uint32_t font, std::u16string_view text, TextMask mask);
// The picture of a cached text in a colour (0xRRGGBB), made on first use: its pixels with their
// coverage as alpha, drawn like any picture. nullptr when the text is not cached.
std::shared_ptr<PictureData> CachedTextPicture(std::uint32_t font, std::u16string_view text, unsigned colour);
void DropCachedTexts(std::uint32_t font);
void ClearTextCache();  // before the renderer goes: the pictures' textures are its own

struct TextCacheStats {
  std::size_t entries = 0;
  std::size_t bytes = 0;         // masks and coloured pictures held
  std::uint64_t rasterised = 0;  // masks made since the process started
  std::uint64_t coloured = 0;    // coloured pictures made since the process started
};
TextCacheStats TextCacheStatus();

}  // namespace sdlp
