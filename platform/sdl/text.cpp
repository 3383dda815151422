// Text over SDL_ttf: the gothic face in bold, anti-aliased, with a black edge, rasterised once per
// font and text into a cached mask, coloured into a picture per colour (see text_cache), and drawn
// as a blit of that picture into the frame's command list.
//
// Placement: a text drawn at (x, y) covers [x, x + width) x [y, y + height), the box of the text
// with its edge. The glyphs' own box sits inside it, inset by the edge size on every side (size 36,
// edge 1: "ステージ 1" covers 182 x 38, its glyphs 180 x 36 from (x + 1, y + 1)). MeasureText gives
// that same width, so 400 - width / 2 centres the text together with its edge.
#include "font_lookup.h"
#include "frame_commands.h"
#include "platform.h"
#include "text_cache.h"
#include "text_format.h"
#include "text_layout.h"
#include "text_pieces.h"
#include "text_pixels.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdarg>
#include <unordered_map>

namespace sdlp {
namespace {

constexpr int kMaxEdge = 16;

std::uint32_t g_nextFontSerial = 1;  // cache key of each font made; never reused
bool g_ttfStarted = false;

struct Font : Resource {
  TTF_Font* fill = nullptr;  // the glyphs
  TTF_Font* edge = nullptr;  // the same glyphs outlined by the edge size; nullptr without an edge
  int edgeSize = 0;
  std::uint32_t serial = 0;
  std::unique_ptr<TextLayout> fillLayout, edgeLayout;  // edgeLayout with `edge` alone
  std::unique_ptr<TextPieces> pieces;
  // The pieces of the texts drawn so, by text and colour (DrawPieces' keys): a label drawn every
  // frame finds its pieces at once. Emptied when full: a score counting up fills it.
  std::unordered_map<std::u16string, std::vector<TextPiece>> piecesByText;
  std::u16string pieceKey;  // DrawPieces', kept from call to call: a hit allocates nothing

  ~Font() override {
    DropCachedTexts(serial);
    if (TTF_WasInit()) {
      if (fill) TTF_CloseFont(fill);
      if (edge) TTF_CloseFont(edge);
    }
  }
};

Font* FindFont(int handle) { return static_cast<Font*>(Lookup(handle, Kind::Font)); }

// Opens the face so that its line height is `size` pixels (the game's sizes are character heights;
// for most Japanese faces, IPAGothic among them, that is the point size at 72 dpi).
TTF_Font* OpenSized(const FaceFile& face, int size) {
  TTF_Font* font = TTF_OpenFontIndex(face.path.c_str(), size, face.index);
  if (!font) return nullptr;
  int height = TTF_FontHeight(font);
  if (height > 0 && height != size) {
    int points = std::max(1, (size * size + height / 2) / height);
    TTF_SetFontSize(font, points);
    while (points > 1 && TTF_FontHeight(font) > size) TTF_SetFontSize(font, --points);
  }
  TTF_SetFontStyle(font, TTF_STYLE_BOLD);  // thickness 9, the heaviest
  return font;
}

// Rasterises a text of a font; an empty mask (width 0) on failure. Laid out from its characters
// where that is known to give SDL_ttf's pixels, else rendered whole by SDL_ttf, which then teaches
// the layouts.
TextMask Rasterise(Font& font, std::u16string_view text) {
  Coverage fill, edge;
  if (font.fillLayout->Lay(text, &fill) && (!font.edge || font.edgeLayout->Lay(text, &edge)))
    return ComposeMask(font.edge ? &edge : nullptr, fill, font.edgeSize);
  std::string utf8 = Utf16ToUtf8(text.data(), static_cast<int>(text.size()));
  SDL_Surface* fillSurface = RenderBlended(font.fill, utf8);
  if (!fillSurface) return TextMask{};
  SDL_Surface* edgeSurface = font.edge ? RenderBlended(font.edge, utf8) : nullptr;
  TextMask mask;
  if (edgeSurface || !font.edge) {
    fill = CoverageOf(*fillSurface);
    if (edgeSurface) edge = CoverageOf(*edgeSurface);
    mask = ComposeMask(edgeSurface ? &edge : nullptr, fill, font.edgeSize);
    font.fillLayout->Learn(text, fill);
    if (edgeSurface) font.edgeLayout->Learn(text, edge);
  }
  if (edgeSurface) SDL_FreeSurface(edgeSurface);
  SDL_FreeSurface(fillSurface);
  return mask;
}

// The cached mask of a text, rasterised on first use. nullptr on failure.
const TextMask* MaskOf(Font& font, std::u16string_view text) {
  if (const TextMask* cached = FindCachedText(font.serial, text)) return cached;
  TextMask mask = Rasterise(font, text);
  if (mask.width <= 0) return nullptr;
  return CacheText(font.serial, text, std::move(mask));
}

// Width of a text with its edge: that of the very mask that PrintText draws.
int WidthOf(int handle, std::u16string_view text) {
  Font* font = FindFont(handle);
  if (!font) return -1;
  if (text.empty()) return 0;
  const TextMask* mask = MaskOf(*font, text);
  return mask ? mask->width : -1;
}

constexpr std::size_t kPiecedTexts = 64;

// Draws a text not cached whole as blits of its characters' pictures, where it can.
bool DrawPieces(Font& font, int x, int y, std::u16string_view text, unsigned colour) {
  colour &= 0xFFFFFFu;
  font.pieceKey.assign(text);
  font.pieceKey += static_cast<char16_t>(colour & 0xFFFFu);
  font.pieceKey += static_cast<char16_t>(colour >> 16);
  auto found = font.piecesByText.find(font.pieceKey);
  if (found == font.piecesByText.end()) {
    std::vector<TextPiece> pieces;
    int width = 0;
    if (!font.pieces->Pieces(text, colour, &pieces, &width)) return false;
    if (font.piecesByText.size() >= kPiecedTexts) font.piecesByText.clear();
    found = font.piecesByText.emplace(font.pieceKey, std::move(pieces)).first;
  }
  for (const TextPiece& piece : found->second) RecordBlit(*piece.picture, piece.source, x + piece.x, y, false);
  return true;
}

int Draw(int x, int y, std::u16string_view text, unsigned colour, int handle) {
  Font* font = FindFont(handle);
  if (!font) return -1;
  if (text.empty()) return 0;
  if (!Renderer()) return -1;
  const bool cached = FindCachedText(font->serial, text) != nullptr;
  if (!cached && DrawPieces(*font, x, y, text, colour)) return 0;
  if (!cached && !MaskOf(*font, text)) return -1;
  std::shared_ptr<PictureData> picture = CachedTextPicture(font->serial, text, colour);
  if (!picture) return -1;
  RecordBlit(picture, SDL_Rect{0, 0, picture->width, picture->height}, x, y, false);
  return 0;
}

// The first `length` code units of a text, never past its terminator.
std::u16string_view Prefix(const char16_t* text, int length) {
  if (!text || length <= 0) return std::u16string_view();
  int units = 0;
  while (units < length && text[units] != 0) ++units;
  return std::u16string_view(text, static_cast<std::size_t>(units));
}

}  // namespace

void StopText() {
  for (int handle : HandlesOf(Kind::Font)) Release(handle);
  ClearTextCache();
  if (g_ttfStarted) {
    TTF_Quit();
    g_ttfStarted = false;
  }
}

}  // namespace sdlp

int MakeGothicFont(int size, int edgeSize) {
  using namespace sdlp;
  if (size < 1) return -1;
  const int edge = edgeSize < 0 ? 1 : std::min(edgeSize, kMaxEdge);
  if (!TTF_WasInit()) {
    if (TTF_Init() != 0) return -1;
    g_ttfStarted = true;
  }
  const FaceFile face = GothicFace();
  if (face.path.empty()) return -1;
  auto font = std::make_unique<Font>();
  font->fill = OpenSized(face, size);
  if (!font->fill) return -1;
  font->fillLayout = std::make_unique<TextLayout>(font->fill);
  if (edge > 0) {
    font->edge = OpenSized(face, size);
    if (!font->edge) return -1;
    TTF_SetFontOutline(font->edge, edge);
    font->edgeLayout = std::make_unique<TextLayout>(font->edge);
  }
  font->edgeSize = edge;
  font->pieces = std::make_unique<TextPieces>(font->fillLayout.get(), font->edgeLayout.get(), edge);
  font->serial = g_nextFontSerial++;
  return Register(Kind::Font, std::move(font));
}

int TextLength(const char16_t* text) {
  if (!text) return 0;
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

int MeasureText(const char16_t* text, int length, int font) {
  return sdlp::WidthOf(font, sdlp::Prefix(text, length));
}

int MeasureFormattedText(int font, const char16_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::u16string text = pattern ? FormatUtf16V(pattern, args) : std::u16string();
  va_end(args);
  return sdlp::WidthOf(font, text);
}

int PrintText(int x, int y, const char16_t* text, unsigned colour, int font) {
  return sdlp::Draw(x, y, sdlp::Prefix(text, TextLength(text)), colour, font);
}

int PrintFormattedText(int x, int y, unsigned colour, int font, const char16_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::u16string text = pattern ? FormatUtf16V(pattern, args) : std::u16string();
  va_end(args);
  return sdlp::Draw(x, y, text, colour, font);
}

int ResetAllFonts(int /*reserved*/) {
  for (int handle : sdlp::HandlesOf(sdlp::Kind::Font)) sdlp::Release(handle);
  sdlp::ClearTextCache();
  return 0;
}
