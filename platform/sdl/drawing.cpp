// The drawing operations: the blend state, picture blits (whole, part, fractional, turned), boxes
// and outlines, colours, the render target and the clear, each recorded into the frame's command
// list (frame_commands) for PresentFrame to draw.
#include "frame_commands.h"
#include "platform.h"

#include <algorithm>
#include <cmath>

namespace sdlp {
namespace {

Blend g_blend{kBlendNone, 255};

// The picture of a handle, or nullptr; drawing needs a started platform.
Image* DrawableImage(int handle) {
  if (!Renderer()) return nullptr;
  Image* image = LookupImage(handle);
  return image && image->data ? image : nullptr;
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

// The whole pixel an unscaled picture at a fractional position lands on: the nearest (as a
// pixel-centre sampler puts it), so a jewel whose glide has come to rest a hair short of its
// cell, at 447.99997, is drawn at 448, not a pixel off. False for positions no picture reaches.
bool NearestPixel(float position, int* pixel) {
  float shifted = position + 0.5f;
  if (!(std::abs(shifted) < 1e9f)) return false;
  // floor(shifted): the truncation, one less below zero where it rounded up.
  int truncated = static_cast<int>(shifted);
  *pixel = truncated - (static_cast<float>(truncated) > shifted ? 1 : 0);
  return true;
}

// A picture rectangle at a fractional position and size: unscaled it is a plain blit at the
// nearest pixel, else scaled (and turned by angle). Inlined into the board's blits.
[[gnu::always_inline]] inline void RecordAt(const Image& image, const SDL_Rect& source, const SDL_FRect& target,
                                             double angle) {
  bool unscaled = target.w == static_cast<float>(source.w) && target.h == static_cast<float>(source.h);
  if (angle == 0.0 && unscaled) {
    int x, y;
    if (NearestPixel(target.x, &x) && NearestPixel(target.y, &y)) RecordBlit(image.data, source, x, y, false);
    return;
  }
  RecordTransform(image.data, source, target, angle);
}

int Rotated(float x, float y, double scale, double angle, int handle) {
  Image* image = DrawableImage(handle);
  if (!image) return -1;
  float width = static_cast<float>(image->area.w * scale), height = static_cast<float>(image->area.h * scale);
  RecordAt(*image, image->area, SDL_FRect{x - width / 2, y - height / 2, width, height}, angle);
  return 0;
}

}  // namespace

Blend CurrentBlend() { return g_blend; }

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
  sdlp::Image* picture = sdlp::DrawableImage(image);
  if (!picture) return -1;
  sdlp::RecordBlit(picture->data, picture->area, x, y, !transparent && sdlp::g_blend.mode == kBlendNone);
  return 0;
}

int BlitImagePart(int x, int y, int srcX, int srcY, int width, int height, int image) {
  sdlp::Image* picture = sdlp::DrawableImage(image);
  if (!picture) return -1;
  SDL_Rect source;
  int shiftX, shiftY;
  if (sdlp::ClipSource(*picture, srcX, srcY, width, height, &source, &shiftX, &shiftY))
    sdlp::RecordBlit(picture->data, source, x + shiftX, y + shiftY, false);
  return 0;
}

int BlitImagePartAtFloat(float x, float y, int srcX, int srcY, int width, int height, int image) {
  sdlp::Image* picture = sdlp::DrawableImage(image);
  if (!picture) return -1;
  SDL_Rect source;
  int shiftX, shiftY;
  if (sdlp::ClipSource(*picture, srcX, srcY, width, height, &source, &shiftX, &shiftY)) {
    SDL_FRect target{x + static_cast<float>(shiftX), y + static_cast<float>(shiftY), static_cast<float>(source.w),
                     static_cast<float>(source.h)};
    sdlp::RecordAt(*picture, source, target, 0.0);
  }
  return 0;
}

int BlitImageRotated(int x, int y, double scale, double angle, int image) {
  return sdlp::Rotated(static_cast<float>(x), static_cast<float>(y), scale, angle, image);
}

int BlitImageRotatedAtFloat(float x, float y, double scale, double angle, int image) {
  return sdlp::Rotated(x, y, scale, angle, image);
}

int FillBox(int x1, int y1, int x2, int y2, unsigned colour) {
  if (!sdlp::Renderer()) return -1;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return 0;
  sdlp::RecordFill(SDL_Rect{x1, y1, x2 - x1, y2 - y1}, colour);
  return 0;
}

int OutlineBox(int x1, int y1, int x2, int y2, unsigned colour) {
  if (!sdlp::Renderer()) return -1;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  int width = x2 - x1, height = y2 - y1;
  if (width == 0 || height == 0) return 0;
  // Four strips that never overlap, so a blended outline is blended once per pixel.
  sdlp::RecordFill(SDL_Rect{x1, y1, width, 1}, colour);
  if (height > 1) sdlp::RecordFill(SDL_Rect{x1, y2 - 1, width, 1}, colour);
  if (height > 2) {
    sdlp::RecordFill(SDL_Rect{x1, y1 + 1, 1, height - 2}, colour);
    if (width > 1) sdlp::RecordFill(SDL_Rect{x2 - 1, y1 + 1, 1, height - 2}, colour);
  }
  return 0;
}

int SelectRenderTarget(int target) {
  // The back buffer is the only target there is.
  return sdlp::Renderer() && target == kBackBuffer ? 0 : -1;
}

int WipeBackBuffer() {
  if (!sdlp::Renderer()) return -1;
  sdlp::RecordWipe();
  return 0;
}
