// Drawing into the back buffer: the blend state, picture blits (whole, part, fractional, turned),
// boxes and outlines, colours, the render target and the clear.
#include "platform.h"
#include "sdl_core.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sdlp {
namespace {

constexpr double kPi = 3.14159265358979323846;

Blend g_blend{kBlendNone, 255};

void PrepareBoxDrawing(SDL_Renderer* renderer, unsigned colour) {
  Uint8 red = static_cast<Uint8>(colour >> 16), green = static_cast<Uint8>(colour >> 8),
        blue = static_cast<Uint8>(colour);
  switch (g_blend.mode) {
    case kBlendAlpha:
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer, red, green, blue, static_cast<Uint8>(g_blend.param));
      break;
    case kBlendAdd:
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_ADD);
      SDL_SetRenderDrawColor(renderer, red, green, blue, static_cast<Uint8>(g_blend.param));
      break;
    default:  // boxes without blending are opaque
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer, red, green, blue, 255);
      break;
  }
}

// The picture of a handle, with the renderer to draw it with, or nullptr.
Image* DrawableImage(int handle, SDL_Renderer** renderer) {
  *renderer = Renderer();
  if (!*renderer) return nullptr;
  Image* image = LookupImage(handle);
  return image && image->data ? image : nullptr;
}

// The picture's texture prepared for the current blend state, or nullptr.
SDL_Texture* PreparedTexture(Image& image) {
  SDL_Texture* texture = image.data->Texture();
  if (texture) PrepareTexture(texture);
  return texture;
}

// Larger areas than this are drawn piece by piece (clear pieces left out, solid ones copied).
constexpr int kSplitArea = 64 * 64;

// The blend mode a piece of this class needs: without blending, solid pixels are copied as they
// are (the same result as blending them at full opacity, without the per-pixel work).
SDL_BlendMode PieceMode(AlphaMap::Class kind, SDL_BlendMode prepared) {
  return kind == AlphaMap::Solid && g_blend.mode == kBlendNone ? SDL_BLENDMODE_NONE : prepared;
}

SDL_BlendMode PreparedMode(SDL_Texture* texture) {
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(texture, &mode);
  return mode;
}

// Pictures drawn without blending go straight into the software renderer's surface when it can
// take them; false when the renderer has to draw.
bool DrawDirect(const Image& image, const SDL_Rect& source, int x, int y) {
  if (g_blend.mode != kBlendNone || image.data->spans.Empty()) return false;
  SDL_Surface* surface = DirectSurface();
  if (!surface) return false;
  BlendIntoSurface(*image.data, source, surface, x, y);
  return true;
}

// Draws the picture rectangle `source` with its top-left corner at (x, y) under the current blend
// state. Nothing that a clear area would leave unchanged is drawn.
int CopyRegion(SDL_Renderer* renderer, Image& image, const SDL_Rect& source, int x, int y) {
  const AlphaMap& alpha = image.data->alpha;
  AlphaMap::Class kind = alpha.Classify(source);
  if (kind == AlphaMap::Clear) return 0;
  if (DrawDirect(image, source, x, y)) return 0;
  SDL_Texture* texture = PreparedTexture(image);
  if (!texture) return -1;
  SDL_BlendMode prepared = PreparedMode(texture);
  if (kind == AlphaMap::Solid || source.w * source.h < kSplitArea) {
    SDL_SetTextureBlendMode(texture, PieceMode(kind, prepared));
    SDL_Rect target{x, y, source.w, source.h};
    return SDL_RenderCopy(renderer, texture, &source, &target) == 0 ? 0 : -1;
  }
  static std::vector<AlphaMap::Piece> scratch;  // reused: no allocation once it has grown
  const std::vector<AlphaMap::Piece>* pieces = &scratch;
  if (SDL_RectEquals(&source, &image.area)) {
    if (!image.piecesReady) {
      alpha.Split(image.area, &image.pieces);
      image.piecesReady = true;
    }
    pieces = &image.pieces;
  } else {
    alpha.Split(source, &scratch);
  }
  int result = 0;
  for (const AlphaMap::Piece& piece : *pieces) {
    SDL_SetTextureBlendMode(texture, PieceMode(piece.kind, prepared));
    SDL_Rect target{x + piece.source.x - source.x, y + piece.source.y - source.y, piece.source.w, piece.source.h};
    if (SDL_RenderCopy(renderer, texture, &piece.source, &target) != 0) result = -1;
  }
  SDL_SetTextureBlendMode(texture, prepared);
  return result;
}

// The same at a fractional position and any size, as one piece. Unscaled pictures land on the
// nearest whole pixel (as a pixel-centre sampler puts them) on every renderer: a jewel whose glide
// has come to rest a hair short of its cell, at 447.99997, is drawn at 448, not a pixel off.
int CopyRegionAt(SDL_Renderer* renderer, Image& image, const SDL_Rect& source, const SDL_FRect& where) {
  AlphaMap::Class kind = image.data->alpha.Classify(source);
  if (kind == AlphaMap::Clear) return 0;
  SDL_FRect target = where;
  bool unscaled = target.w == static_cast<float>(source.w) && target.h == static_cast<float>(source.h);
  if (unscaled) {
    target.x = std::floor(target.x + 0.5f);
    target.y = std::floor(target.y + 0.5f);
    if (DrawDirect(image, source, static_cast<int>(target.x), static_cast<int>(target.y))) return 0;
  }
  SDL_Texture* texture = PreparedTexture(image);
  if (!texture) return -1;
  SDL_SetTextureBlendMode(texture, PieceMode(kind, PreparedMode(texture)));
  return SDL_RenderCopyF(renderer, texture, &source, &target) == 0 ? 0 : -1;
}

// Clips a source rectangle given relative to the picture to the picture, moving the destination
// offset by what was cut from the left and top. False when nothing is left.
bool ClipSource(const Image& image, int srcX, int srcY, int width, int height, SDL_Rect* source, int* shiftX,
                int* shiftY) {
  int left = std::max(srcX, 0), top = std::max(srcY, 0);
  int right = std::min(srcX + width, image.area.w), bottom = std::min(srcY + height, image.area.h);
  if (right <= left || bottom <= top) return false;
  *source = SDL_Rect{image.area.x + left, image.area.y + top, right - left, bottom - top};
  *shiftX = left - srcX;
  *shiftY = top - srcY;
  return true;
}

int Rotated(float x, float y, double scale, double angle, int handle) {
  SDL_Renderer* renderer;
  Image* image = DrawableImage(handle, &renderer);
  if (!image) return -1;
  float width = static_cast<float>(image->area.w * scale), height = static_cast<float>(image->area.h * scale);
  SDL_FRect target{x - width / 2, y - height / 2, width, height};
  if (angle == 0.0) {
    // Unturned and unscaled at a whole-pixel corner (the loading screen's sprites): a plain blit.
    if (scale == 1.0 && target.x == std::floor(target.x) && target.y == std::floor(target.y))
      return CopyRegion(renderer, *image, image->area, static_cast<int>(target.x), static_cast<int>(target.y));
    return CopyRegionAt(renderer, *image, image->area, target);
  }
  if (image->data->alpha.Classify(image->area) == AlphaMap::Clear) return 0;
  SDL_Texture* texture = PreparedTexture(*image);
  if (!texture) return -1;
  double degrees = angle * (180.0 / kPi);  // both turn clockwise on the y-down picture
  return SDL_RenderCopyExF(renderer, texture, &image->area, &target, degrees, nullptr, SDL_FLIP_NONE) == 0 ? 0 : -1;
}

}  // namespace

Blend CurrentBlend() { return g_blend; }

void PrepareTexture(SDL_Texture* texture) {
  switch (g_blend.mode) {
    case kBlendAlpha:
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(g_blend.param));
      break;
    case kBlendAdd:
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_ADD);
      SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(g_blend.param));
      break;
    default:  // pictures without blending still show their own transparency
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureAlphaMod(texture, 255);
      break;
  }
}

}  // namespace sdlp

int SelectBlend(int mode, int param) {
  if (mode != kBlendNone && mode != kBlendAlpha && mode != kBlendAdd) return -1;
  sdlp::g_blend = sdlp::Blend{mode, std::clamp(param, 0, 255)};
  return 0;
}

unsigned PackRgb(int red, int green, int blue) {
  return static_cast<unsigned>(std::clamp(red, 0, 255)) << 16 | static_cast<unsigned>(std::clamp(green, 0, 255)) << 8 |
         static_cast<unsigned>(std::clamp(blue, 0, 255));
}

int BlitImage(int x, int y, int image, int transparent) {
  SDL_Renderer* renderer;
  sdlp::Image* picture = sdlp::DrawableImage(image, &renderer);
  if (!picture) return -1;
  if (!transparent && sdlp::g_blend.mode == kBlendNone) {
    // Drawn as not transparent it replaces what lies below, alpha and all.
    SDL_Texture* texture = picture->data->Texture();
    if (!texture) return -1;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_Rect target{x, y, picture->area.w, picture->area.h};
    return SDL_RenderCopy(renderer, texture, &picture->area, &target) == 0 ? 0 : -1;
  }
  return sdlp::CopyRegion(renderer, *picture, picture->area, x, y);
}

int BlitImagePart(int x, int y, int srcX, int srcY, int width, int height, int image) {
  SDL_Renderer* renderer;
  sdlp::Image* picture = sdlp::DrawableImage(image, &renderer);
  if (!picture) return -1;
  SDL_Rect source;
  int shiftX, shiftY;
  if (!sdlp::ClipSource(*picture, srcX, srcY, width, height, &source, &shiftX, &shiftY)) return 0;
  return sdlp::CopyRegion(renderer, *picture, source, x + shiftX, y + shiftY);
}

int BlitImagePartAtFloat(float x, float y, int srcX, int srcY, int width, int height, int image) {
  SDL_Renderer* renderer;
  sdlp::Image* picture = sdlp::DrawableImage(image, &renderer);
  if (!picture) return -1;
  SDL_Rect source;
  int shiftX, shiftY;
  if (!sdlp::ClipSource(*picture, srcX, srcY, width, height, &source, &shiftX, &shiftY)) return 0;
  SDL_FRect target{x + static_cast<float>(shiftX), y + static_cast<float>(shiftY), static_cast<float>(source.w),
                   static_cast<float>(source.h)};
  return sdlp::CopyRegionAt(renderer, *picture, source, target);
}

int BlitImageRotated(int x, int y, double scale, double angle, int image) {
  return sdlp::Rotated(static_cast<float>(x), static_cast<float>(y), scale, angle, image);
}

int BlitImageRotatedAtFloat(float x, float y, double scale, double angle, int image) {
  return sdlp::Rotated(x, y, scale, angle, image);
}

int FillBox(int x1, int y1, int x2, int y2, unsigned colour) {
  SDL_Renderer* renderer = sdlp::Renderer();
  if (!renderer) return -1;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return 0;
  sdlp::PrepareBoxDrawing(renderer, colour);
  SDL_Rect box{x1, y1, x2 - x1, y2 - y1};
  return SDL_RenderFillRect(renderer, &box) == 0 ? 0 : -1;
}

int OutlineBox(int x1, int y1, int x2, int y2, unsigned colour) {
  SDL_Renderer* renderer = sdlp::Renderer();
  if (!renderer) return -1;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  int width = x2 - x1, height = y2 - y1;
  if (width == 0 || height == 0) return 0;
  // Four strips that never overlap, so a blended outline is blended once per pixel.
  SDL_Rect strips[4];
  int count = 0;
  strips[count++] = SDL_Rect{x1, y1, width, 1};
  if (height > 1) strips[count++] = SDL_Rect{x1, y2 - 1, width, 1};
  if (height > 2) {
    strips[count++] = SDL_Rect{x1, y1 + 1, 1, height - 2};
    if (width > 1) strips[count++] = SDL_Rect{x2 - 1, y1 + 1, 1, height - 2};
  }
  sdlp::PrepareBoxDrawing(renderer, colour);
  return SDL_RenderFillRects(renderer, strips, count) == 0 ? 0 : -1;
}

int SelectRenderTarget(int target) {
  SDL_Renderer* renderer = sdlp::Renderer();
  if (!renderer || target != kBackBuffer) return -1;
  return SDL_SetRenderTarget(renderer, nullptr) == 0 ? 0 : -1;
}

int WipeBackBuffer() {
  SDL_Renderer* renderer = sdlp::Renderer();
  if (!renderer) return -1;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  return SDL_RenderClear(renderer) == 0 ? 0 : -1;
}
