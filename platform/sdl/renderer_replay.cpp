// A frame's commands replayed through SDL_Renderer: boxes as filled rectangles, pictures as
// texture copies under the command's blend, turned ones through SDL's own rotation.
#include "renderer_replay.h"

#include "platform.h"

namespace sdlp {
namespace {

constexpr double kPi = 3.14159265358979323846;

void PrepareBoxDrawing(SDL_Renderer* renderer, std::uint32_t colour, const Blend& blend) {
  Uint8 red = static_cast<Uint8>(colour >> 16), green = static_cast<Uint8>(colour >> 8),
        blue = static_cast<Uint8>(colour);
  switch (blend.mode) {
    case kBlendAlpha:
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer, red, green, blue, static_cast<Uint8>(blend.param));
      break;
    case kBlendAdd:
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_ADD);
      SDL_SetRenderDrawColor(renderer, red, green, blue, static_cast<Uint8>(blend.param));
      break;
    default:  // boxes without blending are opaque
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer, red, green, blue, 255);
      break;
  }
}

// Pictures without blending still show their own transparency.
void PrepareTexture(SDL_Texture* texture, const Blend& blend) {
  SDL_SetTextureBlendMode(texture, blend.mode == kBlendAdd ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, blend.mode == kBlendNone ? 255 : static_cast<Uint8>(blend.param));
}

int Replay(SDL_Renderer* renderer, const FrameList& list, const Command& command) {
  const Blend blend{command.blendMode, command.blendParam};
  switch (command.op) {
    case Op::Wipe:
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      return SDL_RenderClear(renderer);
    case Op::Fill:
      PrepareBoxDrawing(renderer, command.colour, blend);
      return SDL_RenderFillRect(renderer, &command.box);
    case Op::Blit:
    case Op::BlitOpaque: {
      SDL_Texture* texture = command.picture->Texture();
      if (!texture) return -1;
      if (command.op == Op::BlitOpaque) {
        // Drawn as not transparent it replaces what lies below, alpha and all.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
      } else {
        PrepareTexture(texture, blend);
      }
      return SDL_RenderCopy(renderer, texture, &command.source, &command.box);
    }
    case Op::Transform: {
      SDL_Texture* texture = command.picture->Texture();
      if (!texture) return -1;
      PrepareTexture(texture, blend);
      const Turn& turn = list.TurnOf(command);
      if (turn.angle == 0) return SDL_RenderCopyF(renderer, texture, &command.source, &turn.target);
      double degrees = turn.angle * (180.0 / kPi);  // both turn clockwise on the y-down picture
      return SDL_RenderCopyExF(renderer, texture, &command.source, &turn.target, degrees, nullptr, SDL_FLIP_NONE);
    }
  }
  return 0;
}

}  // namespace

int ReplayThroughRenderer(const FrameList& list, std::size_t from) {
  SDL_Renderer* renderer = Renderer();
  if (!renderer) return -1;
  int result = 0;
  for (std::size_t i = from; i < list.Size(); ++i) {
    if (Replay(renderer, list, list.Commands()[i]) != 0) result = -1;
  }
  return result;
}

}  // namespace sdlp
