// FreeType lettering: finds IPA Gothic through fontconfig, rasterises a line of text at several
// samples per pixel and turns it into a signed distance field.
#include "lettering.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "distance_field.h"

namespace datagen {

namespace {

// Compared letter for letter with each family name of the matched font in FindGothicFont, so it
// must equal the font's own spelling.
constexpr const char* kFamily = "IPAGothic";
constexpr const char* kMissingFont =
    "the Japanese gothic font IPAGothic was not found (Debian package fonts-ipafont-gothic, "
    "file /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf); install it to build the game data";

// The file a path leads to, links followed (fontconfig may answer with a link); empty if none.
std::string RealPath(const std::string& path) {
  // The error_code form does not throw. canonical fails on a path that does not exist, which gives
  // FindGothicFont its empty "not there" result.
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  return ec ? std::string() : real.string();
}

struct Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes first, because closing the library also frees the faces it still holds. The null
  // checks let a half-opened Face from OpenGothicFace be dropped as well.
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// Null until OpenGothicFace succeeds, then kept until the program exits. LayOutText changes the
// size and glyph slot of this one face, so two threads must not lay out text at once.
std::unique_ptr<Face>& TheFace() {
  static std::unique_ptr<Face> face;
  return face;
}

// The lead byte gives the number of following bytes and the top bits; each following byte adds six
// more. E3 81 82 starts as 3, becomes 3 * 64 + 1 = 193, then 193 * 64 + 2 = 12354, which is
// U+3042.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = c;
    // Tested from the highest lead byte down, since a four-byte lead would also pass the lower
    // limits.
    if (c >= 0xF0)
      extra = 3, cp = c & 0x07;
    else if (c >= 0xE0)
      extra = 2, cp = c & 0x0F;
    else if (c >= 0xC0)
      extra = 1, cp = c & 0x1F;
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

}  // namespace

std::string FindGothicFont(std::string* error) {
  std::string file;
  // A private configuration, destroyed again, so the lookup leaves nothing behind.
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) {
      // fontconfig always answers with something; only IPAGothic itself gives our lettering.
      bool isGothic = false;
      FcChar8* family = nullptr;
      // A font may carry several family names, for instance one per language, so all are looked
      // at.
      for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (std::string(reinterpret_cast<const char*>(family)) == kFamily) isGothic = true;
      }
      FcChar8* path = nullptr;
      // The path string belongs to the match, so it is copied out before the match is destroyed.
      if (isGothic && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = RealPath(reinterpret_cast<const char*>(path));
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  // Reached when fontconfig could not load or answered with another font.
  if (file.empty()) file = RealPath("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf");
  if (file.empty() && error) *error = kMissingFont;
  return file;
}

bool OpenGothicFace(std::string* error) {
  if (TheFace()) return true;
  const std::string file = FindGothicFont(error);
  if (file.empty()) return false;
  auto face = std::make_unique<Face>();
  // On failure the local Face cleans up after itself and TheFace() stays null, so a later call
  // tries again.
  if (FT_Init_FreeType(&face->library) != 0 || FT_New_Face(face->library, file.c_str(), 0, &face->face) != 0) {
    if (error) *error = "FreeType cannot open " + file;
    return false;
  }
  TheFace() = std::move(face);
  return true;
}

float TextField::At(Vec2 p) const {
  // floor, not a plain cast: at ss = 4, x = -0.1 gives sample -1 and is rejected, where a cast
  // would give 0.
  const int ix = static_cast<int>(std::floor(p.x * static_cast<float>(ss)));
  const int iy = static_cast<int>(std::floor(p.y * static_cast<float>(ss)));
  const int w = width * ss, h = height * ss;
  if (ix < 0 || iy < 0 || ix >= w || iy >= h) return 1000.0f;
  return distance[static_cast<size_t>(iy) * w + ix];
}

Vec2 TextField::Gradient(Vec2 p) const {
  // One sample to each side. The differences are not divided by the step, as Normalise keeps only
  // the direction.
  const float e = 1.0f / static_cast<float>(ss);
  return Normalise({At({p.x + e, p.y}) - At({p.x - e, p.y}), At({p.x, p.y + e}) - At({p.x, p.y - e})});
}

// Gives 0 when there are no letters; on a tie the earlier letter wins.
int TextField::LetterAt(float x) const {
  int best = 0;
  float bestDistance = 1e9f;
  for (size_t i = 0; i < letterLeft.size(); ++i) {
    const float d = std::fabs(x - (letterLeft[i] + letterRight[i]) * 0.5f);
    if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
  }
  return best;
}

TextField LayOutText(const std::string& text, float pixelSize, float tracking, float bold, int pad, int ss) {
  TextField field;
  std::string error;
  if (!OpenGothicFace(&error)) return field;  // the caller checked the face at start-up
  FT_Face face = TheFace()->face;
  // Sizes are in 1/64 units, and at 72 dpi a point is a pixel: size 24 at ss = 4 becomes 24 * 4 *
  // 64 = 6144.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * static_cast<float>(ss) * 64.0f)), 72, 72);
  const FT_Pos strength = static_cast<FT_Pos>(std::lround(bold * static_cast<float>(ss) * 64.0f));

  struct Placed {
    std::vector<std::uint8_t> coverage;
    int width, rows, left, top;
    long pen;  // 26.6, hi-res
  };
  std::vector<Placed> glyphs;
  long pen = 0;
  for (char32_t cp : DecodeUtf8(text)) {
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    // Without embedded bitmaps the glyph arrives as an outline, which the thickening below needs.
    // A glyph that fails is skipped along with its advance, so letter indices count only the
    // glyphs placed.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    if (strength > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline_Embolden(&slot->outline, strength);
      FT_Outline_Translate(&slot->outline, strength / 2, 0);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
    Placed g{{},
             static_cast<int>(slot->bitmap.width),
             static_cast<int>(slot->bitmap.rows),
             slot->bitmap_left,
             slot->bitmap_top,
             pen};
    // The next load reuses the glyph slot, so the pixels are copied out; pitch, the row stride,
    // may differ from the width.
    g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y) {
      for (int x = 0; x < g.width; ++x)
        g.coverage[static_cast<size_t>(y) * g.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    }
    glyphs.push_back(std::move(g));
    pen += slot->advance.x + strength + static_cast<long>(std::lround(tracking * static_cast<float>(ss) * 64.0f));
  }
  const long trackingHi = static_cast<long>(std::lround(tracking * static_cast<float>(ss) * 64.0f));
  const long inkAdvance = glyphs.empty() ? 0 : pen - trackingHi;
  const long ascender = face->size->metrics.ascender, descender = face->size->metrics.descender;

  field.ss = ss;
  // Rounded up to whole output pixels: 6500 / 64 = 101 samples, at ss = 4 (101 + 3) / 4 = 26
  // pixels, plus the padding. The descender is negative, so subtracting it below adds to the
  // height.
  field.width = static_cast<int>((inkAdvance / 64 + ss - 1) / ss) + 2 * pad;
  field.height = static_cast<int>(((ascender - descender) / 64 + ss - 1) / ss) + 2 * pad;
  const int w = field.width * ss, h = field.height * ss;
  const int baseline = pad * ss + static_cast<int>(ascender / 64);
  field.baseline = static_cast<float>(baseline) / static_cast<float>(ss);
  std::vector<std::uint8_t> inside(static_cast<size_t>(w) * h, 0);
  for (const Placed& g : glyphs) {
    // bitmap_top counts upwards from the baseline while rows run downwards, hence the subtraction.
    const int ox = pad * ss + static_cast<int>(g.pen / 64) + g.left, oy = baseline - g.top;
    for (int y = 0; y < g.rows; ++y) {
      for (int x = 0; x < g.width; ++x) {
        const int tx = ox + x, ty = oy + y;
        if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
        // Half coverage or more counts as ink. Samples are only ever set, so overlapping letters
        // merge.
        if (g.coverage[static_cast<size_t>(y) * g.width + x] >= 128) inside[static_cast<size_t>(ty) * w + tx] = 1;
      }
    }
    const float k = 1.0f / static_cast<float>(ss);
    field.letterLeft.push_back(static_cast<float>(ox) * k);
    field.letterRight.push_back(static_cast<float>(ox + g.width) * k);
    field.letterTop.push_back(static_cast<float>(oy) * k);
    field.letterBottom.push_back(static_cast<float>(oy + g.rows) * k);
  }
  field.distance = SignedDistance(inside, w, h);
  // From samples to output pixels: 6 samples at ss = 4 are 1.5 pixels.
  for (float& d : field.distance) d /= static_cast<float>(ss);
  return field;
}

}  // namespace datagen
