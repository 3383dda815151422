// Lettering through FreeType with the Japanese gothic face: a line of text becomes a signed
// distance field that the pictures shade into outlined, gradient-filled letters.
#pragma once

#include <string>
#include <vector>

#include "geometry.h"

namespace datagen {

// The IPA Gothic font file (fonts-ipafont-gothic), found through fontconfig; empty with a message
// in *error when it is not installed.
std::string FindGothicFont(std::string* error);

// Opens the gothic face once for the whole run; false (with a message) when it cannot be used.
bool OpenGothicFace(std::string* error);

struct TextField {
  int width = 0, height = 0;      // output pixels
  int ss = 1;                     // samples per output pixel along each axis
  float baseline = 0;             // y of the baseline, output pixels
  std::vector<float> distance;    // (width * ss) x (height * ss) samples, in output pixels
  std::vector<float> letterLeft;  // x of each letter's ink box, output pixels
  std::vector<float> letterRight;
  std::vector<float> letterTop;
  std::vector<float> letterBottom;

  // Signed distance at an output position (nearest sample); far outside beyond the field.
  float At(Vec2 p) const;
  // Index of the letter whose box centre lies nearest in x.
  int LetterAt(float x) const;
  // Unit gradient of the distance (points away from the letters).
  Vec2 Gradient(Vec2 p) const;
};

// Lays out `text` (UTF-8) in the gothic face at `pixelSize`, `tracking` extra pixels between
// letters, each letter thickened by `bold` pixels, with `pad` pixels of room on every side.
TextField LayOutText(const std::string& text, float pixelSize, float tracking, float bold, int pad, int ss = 4);

}  // namespace datagen
