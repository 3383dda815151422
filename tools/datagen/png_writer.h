// Encodes a picture as a PNG file image (RGBA, 8 bits per channel) through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace datagen {

// The PNG bytes of the picture; the same picture always gives the same bytes (fixed compression,
// no time or text chunks). The game's pictures use the strongest compression; the large review
// pictures pass a lighter level to save time. Empty on an encoder failure, with the reason in
// *error.
std::vector<std::uint8_t> EncodePng(const Image& img, std::string* error, int level = 9);

}  // namespace datagen
