// The per-pixel arithmetic of texts: glyphs laid over their edge into a mask, and a mask coloured
// into a picture's pixels. Exact integer rounding, done by tables and multiplies: a counting-up
// score makes a new text every frame, and dividing per pixel cost more than SDL_ttf's rendering.
#pragma once

#include "text_cache.h"
#include "text_layout.h"

#include <cstddef>
#include <cstdint>

namespace sdlp {

// One mask row from the glyphs' and the edge's coverage (a byte a pixel): the glyphs cover columns [fillFrom, fillFrom + fillWidth) of the row, read from `fill` (nullptr when
// the row has none of them), the edge the whole row from `edge` (nullptr without an edge). Writes
// `width` pairs of coverage (the union of the two) and brightness (the glyphs' share of it, 255
// where nothing covers).
void ComposeMaskRow(const std::uint8_t* fill, int fillFrom, int fillWidth, const std::uint8_t* edge, int width,
                    std::uint8_t* out);

// to[x] |= from[x] for x < count: coverage of characters laid over one another.
void OrRow(const std::uint8_t* from, std::uint8_t* to, int count);

// `count` mask pairs coloured: BGRA pixels with the coverage as alpha and the colour (0xRRGGBB)
// scaled by the brightness, each channel rounded to nearest.
void ColourMask(const std::uint8_t* mask, std::size_t count, unsigned colour, std::uint32_t* out);

// The glyphs' coverage laid over their edge's, moved in by the edge size `inset`: the mask of
// ComposeMaskRow's pairs, the edge's size (the glyphs' without an edge: `edge` nullptr).
TextMask ComposeMask(const Coverage* edge, const Coverage& fill, int inset);

}  // namespace sdlp
