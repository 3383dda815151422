// Exact Euclidean signed distance of a binary mask (for outlines, shadows and bevels of lettering).
#pragma once

#include <cstdint>
#include <vector>

namespace datagen {

// For a w x h mask (non-zero = inside) the signed distance of each pixel centre to the shape's
// edge, in pixels: negative inside, positive outside.
std::vector<float> SignedDistance(const std::vector<std::uint8_t>& inside, int w, int h);

}  // namespace datagen
