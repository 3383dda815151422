// Resolves the game's gothic face through fontconfig. The Japanese language is part of the request:
// a match on the face name alone falls back to a Latin face on systems without that face.
#include "font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>

namespace sdlp {
namespace {

// Names in the order they are preferred; fontconfig ranks family names above the language.
const char* const kFamilies[] = {"ＭＳ ゴシック", "MS Gothic", "IPAGothic", "IPAゴシック"};
// Where fonts-ipafont-gothic puts the face, for a system whose fontconfig finds nothing at all.
const char kIpaGothicFile[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

bool Readable(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

FaceFile Resolve() {
  FaceFile face;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config) {
    FcPattern* pattern = FcPatternCreate();
    for (const char* family : kFamilies) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    FcLangSetDestroy(languages);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) {
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        face.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  if (face.path.empty() && Readable(kIpaGothicFile)) face.path = kIpaGothicFile;
  return face;
}

}  // namespace

FaceFile GothicFace() {
  static const FaceFile face = Resolve();
  return face;
}

}  // namespace sdlp
