// libFuzzer target: the platform's picture path from the file's bytes on (PNG decoding, the alpha
// block map, the row spans and the software rasteriser's clipped blit). Never a crash or an
// out-of-range access; and what it gives agrees with the decoded pixels.
#include <SDL.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sdl_core.h"
#include "software_raster.h"

namespace {

// Pictures larger than this are decoded and blended but not checked pixel by pixel (time).
constexpr std::size_t kCheckedPixels = 1 << 18;

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_png: %s\n", what);
  std::abort();
}

std::uint8_t AlphaAt(const sdlp::PictureData& p, int x, int y) {
  return p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 4 + 3];
}

// Every row's runs: in order, inside the row, covering exactly its pixels that are not clear,
// each either all solid or all partly clear; From() starts at the right run.
void CheckSpans(const sdlp::PictureData& p) {
  for (int y = 0; y < p.height; ++y) {
    int covered = 0;
    for (const sdlp::SpanMap::Run* run = p.spans.From(y, 0); run != p.spans.RowEnd(y); ++run) {
      if (run->length == 0 || run->x < covered || run->x + run->length > p.width) Fail("span out of order");
      for (int x = covered; x < run->x; ++x)
        if (AlphaAt(p, x, y) != 0) Fail("a visible pixel outside every span");
      for (int x = run->x; x < run->x + run->length; ++x) {
        std::uint8_t a = AlphaAt(p, x, y);
        if (a == 0 || (a == 255) != run->solid) Fail("span holds a pixel of another kind");
      }
      covered = run->x + run->length;
    }
    for (int x = covered; x < p.width; ++x)
      if (AlphaAt(p, x, y) != 0) Fail("a visible pixel after the last span");
    for (int x = 0; x < p.width; x += 1 << sdlp::SpanMap::kColumnShift) {
      const sdlp::SpanMap::Run* run = p.spans.From(y, x);
      if (run != p.spans.RowEnd(y) && run->x + run->length <= x - (x & 31)) Fail("From() starts too early");
      if (run != p.spans.From(y, 0) && run[-1].x + run[-1].length > x - (x & 31)) Fail("From() passes a run it needs");
    }
  }
}

// Whole blocks decide the class: Clear and Solid are promises about every pixel of the rectangle.
void CheckClassify(const sdlp::PictureData& p, const SDL_Rect& source) {
  int x0 = std::max(source.x, 0), y0 = std::max(source.y, 0);
  int x1 = std::min(source.x + source.w, p.width), y1 = std::min(source.y + source.h, p.height);
  sdlp::AlphaMap::Class whole = p.alpha.Classify(source);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (whole == sdlp::AlphaMap::Clear && AlphaAt(p, x, y) != 0) Fail("a clear rectangle has a visible pixel");
      if (whole == sdlp::AlphaMap::Solid && AlphaAt(p, x, y) != 255) Fail("a solid rectangle is not solid");
    }
}

// Source over target, each channel rounded to nearest.
std::uint8_t Mix(int source, int target, int alpha) {
  return static_cast<std::uint8_t>((source * alpha + target * (255 - alpha) + 127) / 255);
}

// Blends the rectangle at (x, y) onto a patterned canvas, clipped to `clip`: the covered pixels
// inside the clip as the reference blend gives them, every other pixel untouched.
void CheckBlend(const sdlp::PictureData& p, const SDL_Rect& source, int x, int y, const SDL_Rect& clip,
                bool checkPixels) {
  constexpr int kWidth = 96, kHeight = 80;
  static std::vector<std::uint32_t> pixels(kWidth * kHeight);
  const sdlp::Canvas canvas{pixels.data(), kWidth, kWidth, kHeight};
  auto pattern = [](int sx, int sy) { return 0xFF000000u | ((sx * 2654435761u ^ sy * 40503u) & 0xFFFFFFu); };
  for (int sy = 0; sy < kHeight; ++sy)
    for (int sx = 0; sx < kWidth; ++sx) canvas.Row(sy)[sx] = pattern(sx, sy);
  SDL_Rect area;
  const SDL_Rect whole{0, 0, kWidth, kHeight};
  if (!SDL_IntersectRect(&clip, &whole, &area)) return;
  sdlp::BlitSpans(p, source, x, y, sdlp::Blend{0, 255}, canvas, area);
  if (!checkPixels) return;
  for (int sy = 0; sy < kHeight; ++sy)
    for (int sx = 0; sx < kWidth; ++sx) {
      int px = source.x + (sx - x), py = source.y + (sy - y);
      bool inside = px >= std::max(source.x, 0) && px < std::min(source.x + source.w, p.width) &&
                    py >= std::max(source.y, 0) && py < std::min(source.y + source.h, p.height) &&
                    sx >= area.x && sx < area.x + area.w && sy >= area.y && sy < area.y + area.h;
      std::uint32_t before = pattern(sx, sy), after = canvas.Row(sy)[sx];
      if (!inside) {
        if (after != before) Fail("blend wrote outside its rectangle");
        continue;
      }
      const std::uint8_t* s = &p.pixels[(static_cast<std::size_t>(py) * p.width + px) * 4];  // B, G, R, A
      for (int c = 0; c < 3; ++c) {
        int want = Mix(s[c], (before >> (8 * c)) & 0xFF, s[3]);
        if (static_cast<int>((after >> (8 * c)) & 0xFF) != want) Fail("blended pixel differs from the reference");
      }
    }
}

// The same bytes with every whole chunk's CRC put right, so mutated chunk contents reach the
// decoder instead of stopping at a checksum the fuzzer cannot forge.
std::vector<std::uint8_t> WithChunkCrcsFixed(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  for (std::size_t at = 8; at + 12 <= size;) {
    std::size_t length = (std::size_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    if (length > size - at - 12) break;
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4)));
    for (int i = 0; i < 4; ++i) bytes[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += length + 12;
  }
  return bytes;
}

void DecodeAndUse(const std::uint8_t* data, std::size_t size) {
  sdlp::PixelBytes bgra = {1, 2, 3, 4};
  int width = -1, height = -1;
  if (!sdlp::DecodePng(data, size, &bgra, &width, &height)) {
    if (!bgra.empty()) Fail("a failed decode left pixels");
    return;
  }
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 ||
      bgra.size() != static_cast<std::size_t>(width) * height * 4)
    Fail("decoded size disagrees with the pixels");

  sdlp::PictureData picture;
  picture.width = width;
  picture.height = height;
  picture.pixels = std::move(bgra);
  picture.alpha.Build(picture.pixels.data(), width, height);
  picture.spans.Build(picture.pixels.data(), width, height);

  bool check = static_cast<std::size_t>(width) * height <= kCheckedPixels;
  if (check) CheckSpans(picture);
  // Rectangles as the game's sub-pictures and clipped blits make them, from the input's last bytes.
  const std::uint8_t* tail = data + size - std::min<std::size_t>(size, 8);
  const SDL_Rect rects[] = {
      {0, 0, width, height},
      {tail[0] % (width + 1), tail[1] % (height + 1), 1 + tail[2] % 40, 1 + tail[3] % 40},
      {-(tail[4] % 9), -(tail[5] % 9), width + 9, height + 9},
  };
  const int positions[][2] = {{0, 0}, {tail[6] % 100 - 20, tail[7] % 90 - 20}, {-30, 70}};
  // The whole canvas, and a part of it as a redraw of some tiles would clip.
  const SDL_Rect clips[] = {{0, 0, 96, 80}, {tail[1] % 64, tail[2] % 48, 1 + tail[3] % 50, 1 + tail[0] % 40}};
  for (const SDL_Rect& rect : rects) {
    if (check) CheckClassify(picture, rect);
    for (const auto& at : positions)
      for (const SDL_Rect& clip : clips) CheckBlend(picture, rect, at[0], at[1], clip, check);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodeAndUse(data, size);
  std::vector<std::uint8_t> fixed = WithChunkCrcsFixed(data, size);
  if (!std::equal(fixed.begin(), fixed.end(), data)) DecodeAndUse(fixed.data(), fixed.size());
  return 0;
}
