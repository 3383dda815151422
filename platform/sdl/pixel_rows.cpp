// The row kernels of pixel_rows.h, plain C++ for now (one pixel at a time).
#include "pixel_rows.h"

#include <algorithm>

namespace sdlp {
namespace {

inline std::uint32_t Channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

inline std::uint32_t Mix(std::uint32_t source, std::uint32_t target, std::uint32_t alpha) {
  std::uint32_t result = target & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    result |= Div255(Channel(source, shift) * alpha + Channel(target, shift) * (255 - alpha)) << shift;
  return result;
}

inline std::uint32_t Add(std::uint32_t source, std::uint32_t target, std::uint32_t alpha) {
  std::uint32_t result = target & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    result |= std::min<std::uint32_t>(255, Channel(target, shift) + Div255(Channel(source, shift) * alpha)) << shift;
  return result;
}

}  // namespace

void OverRow(std::uint32_t* to, const std::uint32_t* from, int count) {
  for (int i = 0; i < count; ++i) to[i] = Mix(from[i], to[i], from[i] >> 24);
}

void OverRowFaded(std::uint32_t* to, const std::uint32_t* from, int count, int alpha) {
  for (int i = 0; i < count; ++i) to[i] = Mix(from[i], to[i], Div255((from[i] >> 24) * static_cast<std::uint32_t>(alpha)));
}

void AddRow(std::uint32_t* to, const std::uint32_t* from, int count, int alpha) {
  for (int i = 0; i < count; ++i) to[i] = Add(from[i], to[i], Div255((from[i] >> 24) * static_cast<std::uint32_t>(alpha)));
}

void FillRow(std::uint32_t* to, int count, std::uint32_t colour) {
  for (int i = 0; i < count; ++i) to[i] = (to[i] & 0xFF000000u) | (colour & 0xFFFFFFu);
}

void FillOverRow(std::uint32_t* to, int count, std::uint32_t colour, int alpha) {
  for (int i = 0; i < count; ++i) to[i] = Mix(colour, to[i], static_cast<std::uint32_t>(alpha));
}

void FillAddRow(std::uint32_t* to, int count, std::uint32_t colour, int alpha) {
  for (int i = 0; i < count; ++i) to[i] = Add(colour, to[i], static_cast<std::uint32_t>(alpha));
}

const char* PixelRowPath() { return "plain"; }
void ForcePlainPixelRows(bool) {}

}  // namespace sdlp
