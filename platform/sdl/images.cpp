// Pictures: PNG decoding through libpng, the picture's pixels kept once (one texture on a hardware
// renderer, uploaded on the main thread), and sub-pictures that share them.
#include "platform.h"
#include "sdl_core.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace sdlp {
namespace {

// Larger pictures than this are refused before any pixel memory is taken.
constexpr png_uint_32 kMaxSide = 8192;

// libpng stops reading once it has the pixels, so a file cut off after its image data would pass:
// a complete file has its end chunk (trailing bytes after it are tolerated).
bool EndsComplete(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  if (size < 8 + sizeof kEnd) return false;
  for (std::size_t at = size - sizeof kEnd + 1; at-- > 8;) {
    if (std::memcmp(data + at, kEnd, sizeof kEnd) == 0) return true;
  }
  return false;
}

// Makes the texture of picture data from its pixels.
SDL_Texture* MakeTexture(PictureData& data, SDL_Renderer* renderer) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, data.width, data.height);
  if (!texture) return nullptr;
  if (SDL_UpdateTexture(texture, nullptr, data.pixels.data(), data.width * 4) != 0) {
    SDL_DestroyTexture(texture);
    return nullptr;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  data.texture = texture;
  data.owner = renderer;
  return texture;
}

// The main-thread step of a load: a hardware renderer gets its texture now and the pixels go;
// the software renderer keeps the pixels to blend from.
bool UploadImage(Image& image) {
  SDL_Renderer* renderer = Renderer();
  PictureData& data = *image.data;
  if (!renderer || data.width <= 0 || data.height <= 0) return false;
  if (SoftwareRenderer()) return true;
  if (!MakeTexture(data, renderer)) return false;
  PixelBytes().swap(data.pixels);
  data.spans = SpanMap();
  return true;
}

std::unique_ptr<Resource> DecodeImageFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadPackedFile(path, &bytes)) return nullptr;
  auto data = std::make_shared<PictureData>();
  if (!DecodePng(bytes.data(), bytes.size(), &data->pixels, &data->width, &data->height)) return nullptr;
  data->alpha.Build(data->pixels.data(), data->width, data->height);
  // Only the software renderer blends from the pixels (set at start-up, before any worker runs).
  if (SoftwareRenderer()) data->spans.Build(data->pixels.data(), data->width, data->height);
  auto image = std::make_unique<Image>();
  image->area = SDL_Rect{0, 0, data->width, data->height};
  image->data = std::move(data);
  return image;
}

}  // namespace

void AlphaMap::Build(const std::uint8_t* bgra, int width, int height) {
  width_ = width;
  height_ = height;
  blocksX_ = (width + kBlock - 1) / kBlock;
  blocksY_ = (height + kBlock - 1) / kBlock;
  std::vector<std::uint8_t> clear(static_cast<std::size_t>(blocksX_) * blocksY_, 1),
      solid(static_cast<std::size_t>(blocksX_) * blocksY_, 1);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bgra + static_cast<std::size_t>(y) * width * 4;
    std::size_t blockRow = static_cast<std::size_t>(y / kBlock) * blocksX_;
    for (int x = 0; x < width; ++x) {
      std::uint8_t a = row[x * 4 + 3];
      if (a != 0) clear[blockRow + x / kBlock] = 0;
      if (a != 255) solid[blockRow + x / kBlock] = 0;
    }
  }
  std::size_t stride = static_cast<std::size_t>(blocksX_) + 1;
  notClear_.assign(stride * (blocksY_ + 1), 0);
  notSolid_.assign(stride * (blocksY_ + 1), 0);
  for (int by = 0; by < blocksY_; ++by) {
    for (int bx = 0; bx < blocksX_; ++bx) {
      std::size_t block = static_cast<std::size_t>(by) * blocksX_ + bx;
      std::size_t at = (by + 1) * stride + bx + 1;
      notClear_[at] = !clear[block] + notClear_[at - 1] + notClear_[at - stride] - notClear_[at - stride - 1];
      notSolid_[at] = !solid[block] + notSolid_[at - 1] + notSolid_[at - stride] - notSolid_[at - stride - 1];
    }
  }
}

int AlphaMap::Count(const std::vector<int>& table, int bx0, int by0, int bx1, int by1) const {
  std::size_t stride = static_cast<std::size_t>(blocksX_) + 1;
  return table[(by1 + 1) * stride + bx1 + 1] - table[by0 * stride + bx1 + 1] - table[(by1 + 1) * stride + bx0] +
         table[by0 * stride + bx0];
}

AlphaMap::Class AlphaMap::Classify(const SDL_Rect& source) const {
  int x0 = std::max(source.x, 0), y0 = std::max(source.y, 0);
  int x1 = std::min(source.x + source.w, width_), y1 = std::min(source.y + source.h, height_);
  if (x1 <= x0 || y1 <= y0 || notClear_.empty()) return Mixed;
  int bx0 = x0 / kBlock, by0 = y0 / kBlock, bx1 = (x1 - 1) / kBlock, by1 = (y1 - 1) / kBlock;
  if (Count(notClear_, bx0, by0, bx1, by1) == 0) return Clear;
  return Count(notSolid_, bx0, by0, bx1, by1) == 0 ? Solid : Mixed;
}

PictureData::~PictureData() {
  // A renderer destroys its textures itself when it goes; after that the pointer is stale.
  if (texture && owner && owner == Renderer()) SDL_DestroyTexture(texture);
}

SDL_Texture* PictureData::Texture() {
  SDL_Renderer* renderer = Renderer();
  if (texture && owner == renderer) return texture;
  texture = nullptr;
  if (!renderer || pixels.empty()) return nullptr;
  return MakeTexture(*this, renderer);
}

bool DecodePng(const std::uint8_t* data, std::size_t size, PixelBytes* bgra, int* width, int* height) {
  bgra->clear();
  if (!data || !EndsComplete(data, size)) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  try {
    bgra->resize(PNG_IMAGE_SIZE(image));
  } catch (...) {
    png_image_free(&image);
    return false;
  }
  bool ok = png_image_finish_read(&image, nullptr, bgra->data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!ok) {
    bgra->clear();
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

}  // namespace sdlp

int LoadImageToHandle(const char* path, int /*notDivided*/) {
  if (!path) return -1;
  std::string name = path;
  return sdlp::StartLoad(
      sdlp::Kind::Image, [name] { return sdlp::DecodeImageFile(name); },
      [](sdlp::Resource& resource) { return sdlp::UploadImage(static_cast<sdlp::Image&>(resource)); });
}

int MakeSubImage(int x, int y, int width, int height, int image) {
  sdlp::Image* base = sdlp::LookupImage(image);
  if (!base || !base->data) return -1;
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x > base->area.w - width || y > base->area.h - height)
    return -1;
  auto sub = std::make_unique<sdlp::Image>();
  sub->data = base->data;
  sub->area = SDL_Rect{base->area.x + x, base->area.y + y, width, height};
  return sdlp::Register(sdlp::Kind::Image, std::move(sub));
}
